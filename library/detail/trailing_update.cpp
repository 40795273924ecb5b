// SPDX-License-Identifier: MIT
// Norvalin internal: the factorisations' trailing update (trailing_update.h).
#include "trailing_update.h"

#include <algorithm>
#include <cstddef>

#include "arrays.h"
#include "variants.h"

namespace Norvalin {
namespace kernels {

// Subtracts a factorised panel's product from the matrix to its right and below, in tiles, through
// three buffers that are sized once for n and overwritten by each call. A call first copies the
// left factor whole, then for each tile of columns packs the right factor and works down the rows.
// The symmetric case packs from that copy, so the copy must come first. Calls running at the same
// time need separate scratches.
UpdateScratch::UpdateScratch(int n) {
    // The comparison comes before the cast, since a negative difference would become a huge size.
    const std::size_t trailing = n > kPanel ? static_cast<std::size_t>(n - kPanel) : 0;
    if (trailing == 0) {
        return;
    }
    // For n = 100, trailing is 36: left_ holds 36 x 64 doubles, right_ 64 x 36 and product_ 36 x
    // 36.
    const std::size_t width = std::min<std::size_t>(kUpdateColumns, trailing);
    const std::size_t height = std::min<std::size_t>(kUpdateRows, trailing);
    left_.reset(new double[trailing * kPanel]);
    right_.reset(new double[kPanel * width]);
    product_.reset(new double[height * width]);
}

void trailing_update(double* a, int n, int lda, int j0, int depth, bool symmetric,
                     UpdateScratch& scratch) {
    const int first = j0 + depth;
    double* left = scratch.left();
    for (int i = first; i < n; ++i) {
        const double* from = row_of(a, i, lda) + j0;
        std::copy(from, from + depth, row_of(left, i - first, depth));
    }
    double* right = scratch.right();
    for (int c0 = first; c0 < n; c0 += kUpdateColumns) {
        const int width = std::min(kUpdateColumns, n - c0);
        if (symmetric) {
            // The right factor is the left one transposed: L21^T.
            for (int c = 0; c < width; ++c) {
                // c0 + c is a row of the matrix, while the copy's row 0 is row first.
                const double* from = row_of(left, c0 + c - first, depth);
                for (int k = 0; k < depth; ++k) {
                    right[static_cast<std::size_t>(k) * width + c] = from[k];
                }
            }
        } else {
            for (int k = 0; k < depth; ++k) {
                const double* from = row_of(a, j0 + k, lda) + c0;
                std::copy(from, from + width, row_of(right, k, width));
            }
        }
        int r0 = first;
        if (symmetric) {
            // The block on the diagonal loses only its lower triangle: the product, then
            // the subtraction of its part on and below the diagonal.
            multiply(scratch.product(), row_of(left, c0 - first, depth), right, width, depth,
                     width);
            for (int i = 0; i < width; ++i) {
                double* target = row_of(a, c0 + i, lda) + c0;
                const double* p = row_of(scratch.product(), i, width);
                // Elements right of the diagonal keep their values, although the product has them
                // too.
                for (int c = 0; c <= i; ++c) {
                    target[c] = target[c] - p[c];
                }
            }
            // With n = 200 and first = 64, the tile at c0 = 64 continues at row 128 with height
            // 72; the last, at c0 = 192, has no rows left.
            r0 = c0 + width;
        }
        for (; r0 < n; r0 += kUpdateRows) {
            const int height = std::min(kUpdateRows, n - r0);
            subtract_product(row_of(a, r0, lda) + c0, static_cast<std::size_t>(lda),
                             row_of(left, r0 - first, depth), static_cast<std::size_t>(depth),
                             right, static_cast<std::size_t>(width), height, depth, width,
                             scratch.product());
        }
    }
}

}  // namespace kernels
}  // namespace Norvalin

// SPDX-License-Identifier: MIT
// Norvalin internal: the blocked substitutions (back_substitution.h).
#include "back_substitution.h"

#include <algorithm>
#include <cstddef>
#include <memory>

#include "arrays.h"
#include "panel_loops.h"
#include "variants.h"

namespace Norvalin {
namespace kernels {

namespace {

/// The buffers of one substitution: a block of the triangle and one block product.
/// Allocated only when the triangle has more than one block.
struct Buffers {
    std::unique_ptr<double[]> block, product;
    Buffers(int n, int k) {
        if (n > kSubstitutionBlock) {
            const std::size_t rows = static_cast<std::size_t>(kSubstitutionBlock);
            block.reset(new double[rows * static_cast<std::size_t>(n - kSubstitutionBlock)]);
            product.reset(new double[rows * static_cast<std::size_t>(k)]);
        }
    }
};

/// x(i0 .. i1 - 1, :) = x(i0 .. i1 - 1, :) - t(i0 .. i1 - 1, j0 .. j1 - 1) x(j0 .. j1 - 1, :),
/// each sum from 0.0 in increasing j subtracted once, in the pass of subtract_product.
void subtract_block_product(const double* t, int lda, int i0, int i1, int j0, int j1, double* x,
                            int k, Buffers& buffers) {
    const int rows = i1 - i0;
    const int depth = j1 - j0;
    double* block = buffers.block.get();
    for (int i = 0; i < rows; ++i) {
        const double* from = row_of(t, i0 + i, lda) + j0;
        std::copy(from, from + depth, row_of(block, i, depth));
    }
    subtract_product(row_of(x, i0, k), static_cast<std::size_t>(k), block,
                     static_cast<std::size_t>(depth), row_of(x, j0, k), static_cast<std::size_t>(k),
                     rows, depth, k, buffers.product.get());
}

}  // namespace

void back_substitute(const double* r, int n, int lda, double* x, int k) {
    if (n <= 0 || k <= 0) {
        return;
    }
    Buffers buffers(n, k);
    const PanelLoops& loops = panel_loops();
    const int last = (n - 1) / kSubstitutionBlock * kSubstitutionBlock;
    for (int i0 = last; i0 >= 0; i0 -= kSubstitutionBlock) {
        const int i1 = std::min(n, i0 + kSubstitutionBlock);
        if (i1 < n) {
            subtract_block_product(r, lda, i0, i1, i1, n, x, k, buffers);
        }
        for (int i = i1 - 1; i >= i0; --i) {
            double* xi = row_of(x, i, k);
            const double* ri = row_of(r, i, lda);
            loops.subtract_rows(xi, ri, x, k, i + 1, i1);
            for (int c = 0; c < k; ++c) {
                xi[c] = xi[c] / ri[i];
            }
        }
    }
}

void forward_substitute(const double* l, int n, int lda, double* x, int k) {
    if (n <= 0 || k <= 0) {
        return;
    }
    Buffers buffers(n, k);
    const PanelLoops& loops = panel_loops();
    for (int i0 = 0; i0 < n; i0 += kSubstitutionBlock) {
        const int i1 = std::min(n, i0 + kSubstitutionBlock);
        if (i0 > 0) {
            subtract_block_product(l, lda, i0, i1, 0, i0, x, k, buffers);
        }
        for (int i = i0 + 1; i < i1; ++i) {
            loops.subtract_rows(row_of(x, i, k), row_of(l, i, lda), x, k, i0, i);
        }
    }
}

}  // namespace kernels
}  // namespace Norvalin

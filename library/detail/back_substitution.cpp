// SPDX-License-Identifier: MIT
// Norvalin internal: the blocked substitutions (back_substitution.h).
#include "back_substitution.h"

#include <algorithm>
#include <cstddef>
#include <memory>

#include "arrays.h"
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
/// the product summed from 0.0 in increasing j by multiply, then subtracted once.
void subtract_block_product(const double* t, int lda, int i0, int i1, int j0, int j1, double* x,
                            int k, Buffers& buffers) {
    const int rows = i1 - i0;
    const int depth = j1 - j0;
    double* block = buffers.block.get();
    for (int i = 0; i < rows; ++i) {
        const double* from = row_of(t, i0 + i, lda) + j0;
        std::copy(from, from + depth, row_of(block, i, depth));
    }
    double* p = buffers.product.get();
    multiply(p, block, row_of(x, j0, k), rows, depth, k);
    for (int i = 0; i < rows; ++i) {
        double* xi = row_of(x, i0 + i, k);
        const double* pi = row_of(p, i, k);
        for (int c = 0; c < k; ++c) {
            xi[c] = xi[c] - pi[c];
        }
    }
}

}  // namespace

void back_substitute(const double* r, int n, int lda, double* x, int k) {
    if (n <= 0 || k <= 0) {
        return;
    }
    Buffers buffers(n, k);
    const int last = (n - 1) / kSubstitutionBlock * kSubstitutionBlock;
    for (int i0 = last; i0 >= 0; i0 -= kSubstitutionBlock) {
        const int i1 = std::min(n, i0 + kSubstitutionBlock);
        if (i1 < n) {
            subtract_block_product(r, lda, i0, i1, i1, n, x, k, buffers);
        }
        for (int i = i1 - 1; i >= i0; --i) {
            double* xi = row_of(x, i, k);
            const double* ri = row_of(r, i, lda);
            for (int j = i + 1; j < i1; ++j) {
                const double* xj = row_of(x, j, k);
                for (int c = 0; c < k; ++c) {
                    xi[c] = xi[c] - ri[j] * xj[c];
                }
            }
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
    for (int i0 = 0; i0 < n; i0 += kSubstitutionBlock) {
        const int i1 = std::min(n, i0 + kSubstitutionBlock);
        if (i0 > 0) {
            subtract_block_product(l, lda, i0, i1, 0, i0, x, k, buffers);
        }
        for (int i = i0 + 1; i < i1; ++i) {
            double* xi = row_of(x, i, k);
            const double* li = row_of(l, i, lda);
            for (int j = i0; j < i; ++j) {
                const double* xj = row_of(x, j, k);
                for (int c = 0; c < k; ++c) {
                    xi[c] = xi[c] - li[j] * xj[c];
                }
            }
        }
    }
}

}  // namespace kernels
}  // namespace Norvalin

// SPDX-License-Identifier: MIT
// Norvalin internal: the loops of the narrow products (narrow_product.h) written in plain
// C++, free of any instruction set. The generic variant is made of them; the AVX2 one
// takes the rows and columns its vectors leave over. Not installed, not part of the
// public interface.
//
// Purpose
//   thin_rows<W, R>     R rows of out = R rows of a (lda apart) times b (n x W).
//   short_columns<R, S> adds S steps of k into columns j0 .. j1 - 1 of R rows of out.
//
// Arguments
//   out      thin: R x W, rows W apart; short: R rows, ldo apart. Shares no storage with
//            a or b.
//   a        thin: row 0 of the R rows, rows lda apart; short: a(0, k0), rows lda apart.
//   b        thin: n x W, tightly packed; short: b(k0, 0), rows ldb apart.
//   first    short: the steps start from +0.0 rather than from the sums stored in out.
//
// Refusal
//   None.
//
// Order of operations
//   Each element of out adds its products a(i, k) * b(k, j), each rounded, one at a time
//   in increasing k onto a sum that starts at +0.0 (thin_rows; short_columns when
//   `first`) or onto the partial sum stored in out. R and S only decide how many
//   independent sums run side by side.
#ifndef NORVALIN_DETAIL_NARROW_LOOPS_H
#define NORVALIN_DETAIL_NARROW_LOOPS_H

#include <cstddef>

#include "arrays.h"  // NORVALIN_ALWAYS_INLINE

namespace Norvalin {
namespace kernels {

template <int W, int R>
NORVALIN_ALWAYS_INLINE void thin_rows(double* __restrict out, const double* a, std::size_t lda,
                                      const double* b, int n) {
    double sum[R][W] = {};
    for (int k = 0; k < n; ++k) {
        const double* bk = b + static_cast<std::size_t>(k) * W;
        for (int r = 0; r < R; ++r) {
            const double x = a[r * lda + static_cast<std::size_t>(k)];
            for (int j = 0; j < W; ++j) {
                sum[r][j] = sum[r][j] + x * bk[j];
            }
        }
    }
    for (int r = 0; r < R; ++r) {
        for (int j = 0; j < W; ++j) {
            out[r * W + j] = sum[r][j];
        }
    }
}

template <int R, int S>
NORVALIN_ALWAYS_INLINE void short_columns(double* __restrict out, std::size_t ldo, const double* a,
                                          std::size_t lda, const double* __restrict b,
                                          std::size_t ldb, std::size_t j0, std::size_t j1,
                                          bool first) {
    double x[R][S];
    for (int r = 0; r < R; ++r) {
        for (int s = 0; s < S; ++s) {
            x[r][s] = a[r * lda + s];
        }
    }
    for (std::size_t j = j0; j < j1; ++j) {
        for (int r = 0; r < R; ++r) {
            double sum = first ? 0.0 : out[r * ldo + j];
            for (int s = 0; s < S; ++s) {
                sum = sum + x[r][s] * b[s * ldb + j];
            }
            out[r * ldo + j] = sum;
        }
    }
}

/// Steps of k that one pass of a short product adds, by its rows: fewer rows, more steps,
/// so that a pass holds about eight broadcast elements of a.
template <int R>
constexpr int short_steps() {
    return R == 1 ? 8 : R == 2 ? 4 : 2;
}

/// Rows of a thin product taken side by side, by its columns: about eight running sums.
template <int W>
constexpr int thin_group() {
    return W <= 2 ? 4 : W <= 4 ? 2 : 1;
}

}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_NARROW_LOOPS_H

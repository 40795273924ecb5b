// SPDX-License-Identifier: MIT
// Norvalin internal: the product of small matrices (small_product.h).
#include "small_product.h"

#include <algorithm>
#include <cstddef>

#include "arrays.h"  // NORVALIN_ALWAYS_INLINE

namespace Norvalin {
namespace kernels {

namespace {

#if defined(__GNUC__) || defined(__clang__)
/// Two doubles, one SSE2 or NEON register (pairs of scalars on targets without them).
typedef double Pair __attribute__((vector_size(16)));
#endif

/// result = a times b with the rows of b copied into rows of W elements (W >= p, the
/// columns beyond p 0.0): each row of result is W running sums side by side, one per
/// column, in W / 2 two-lane vectors; the sums of the columns beyond p are dropped.
template <int W>
NORVALIN_ALWAYS_INLINE void small_rows(double* result, const double* a, const double* b, int m,
                                       int n, int p) {
    alignas(16) double padded[kSmallDimension * W];
    for (int k = 0; k < n; ++k) {
        for (int j = 0; j < W; ++j) {
            padded[k * W + j] = j < p ? b[k * p + j] : 0.0;
        }
    }
    for (int i = 0; i < m; ++i) {
        alignas(16) double row[W];
#if defined(__GNUC__) || defined(__clang__)
        Pair sum[W / 2] = {};
        for (int k = 0; k < n; ++k) {
            const double x = a[i * n + k];
            const Pair xx = {x, x};
            for (int q = 0; q < W / 2; ++q) {
                Pair y;
                __builtin_memcpy(&y, padded + k * W + 2 * q, sizeof y);
                sum[q] = sum[q] + xx * y;
            }
        }
        __builtin_memcpy(row, sum, sizeof row);
#else
        for (int j = 0; j < W; ++j) {
            row[j] = 0.0;
        }
        for (int k = 0; k < n; ++k) {
            const double x = a[i * n + k];
            for (int j = 0; j < W; ++j) {
                row[j] = row[j] + x * padded[k * W + j];
            }
        }
#endif
        std::copy_n(row, p, result + i * p);
    }
}

}  // namespace

void small_product(double* out, const double* a, const double* b, int m, int n, int p) {
    if (m <= 0 || p <= 0) {
        return;
    }
    const std::size_t count = static_cast<std::size_t>(m) * static_cast<std::size_t>(p);
    if (n <= 0) {
        std::fill_n(out, count, 0.0);
        return;
    }
    double result[kSmallDimension * kSmallDimension];
    if (p <= 2) {
        small_rows<2>(result, a, b, m, n, p);
    } else if (p <= 4) {
        small_rows<4>(result, a, b, m, n, p);
    } else {
        small_rows<kSmallDimension>(result, a, b, m, n, p);
    }
    std::copy_n(result, count, out);
}

}  // namespace kernels
}  // namespace Norvalin

// SPDX-License-Identifier: MIT
// Norvalin internal: the small products of the generic variant (small_product.h), in
// two-lane vectors of the build's default target (SSE2, NEON; pairs of scalars elsewhere).
#include <algorithm>
#include <cstddef>

#include "small_product.h"

namespace Norvalin {
namespace kernels {

void small_product_generic(double* out, const double* a, const double* b, int m, int n, int p) {
    if (m <= 0 || p <= 0) {
        return;
    }
    const std::size_t count = static_cast<std::size_t>(m) * static_cast<std::size_t>(p);
    if (n <= 0) {
        std::fill_n(out, count, 0.0);
        return;
    }
    double result[kSmallDimension * kSmallDimension];
#if defined(__GNUC__) || defined(__clang__)
    typedef double Pair __attribute__((vector_size(16)));
    if (p <= 2) {
        small_rows<2, Pair>(result, a, b, m, n, p);
    } else if (p <= 4) {
        small_rows<4, Pair>(result, a, b, m, n, p);
    } else {
        small_rows<kSmallDimension, Pair>(result, a, b, m, n, p);
    }
#else
    // The textbook loop, for compilers without vector extensions.
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < p; ++j) {
            double sum = 0.0;
            for (int k = 0; k < n; ++k) {
                sum = sum + a[i * n + k] * b[k * p + j];
            }
            result[i * p + j] = sum;
        }
    }
#endif
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = result[i];
    }
}

}  // namespace kernels
}  // namespace Norvalin

// SPDX-License-Identifier: MIT
// Norvalin internal: the small products of the AVX2 variant (small_product.h), in
// four-lane vectors compiled for AVX2 without FMA.
#include <algorithm>
#include <cstddef>

#include "small_product.h"

// As in variant_avx2.cpp: GCC or clang on x86, unless the build defines NORVALIN_NO_AVX2.
#if !defined(NORVALIN_NO_AVX2) && (defined(__GNUC__) || defined(__clang__)) && \
    (defined(__x86_64__) || defined(__i386__))
#define NORVALIN_HAVE_AVX2_SMALL 1
#else
#define NORVALIN_HAVE_AVX2_SMALL 0
#endif

namespace Norvalin {
namespace kernels {

#if NORVALIN_HAVE_AVX2_SMALL

__attribute__((target("avx2"))) void small_product_avx2(double* out, const double* a,
                                                        const double* b, int m, int n, int p) {
    // Four doubles, one ymm register.
    typedef double Quad __attribute__((vector_size(32)));
    typedef double Pair __attribute__((vector_size(16)));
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
        small_rows<2, Pair>(result, a, b, m, n, p);
    } else if (p <= 4) {
        small_rows<4, Quad>(result, a, b, m, n, p);
    } else {
        small_rows<kSmallDimension, Quad>(result, a, b, m, n, p);
    }
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = result[i];
    }
}

#else

void small_product_avx2(double* out, const double* a, const double* b, int m, int n, int p) {
    small_product_generic(out, a, b, m, n, p);
}

#endif

}  // namespace kernels
}  // namespace Norvalin

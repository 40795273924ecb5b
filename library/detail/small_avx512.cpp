// SPDX-License-Identifier: MIT
// Norvalin internal: the small products of the AVX-512 variant (small_product.h),
// compiled for AVX-512F, multiplying then adding, never fused. A row of b, or of out, is
// one zmm register whose lanes beyond p are masked off: b is neither padded nor copied,
// and all of b and every row of out stay in registers, so that every element of a and b
// is read before the first element of out is written and no buffer is needed.
#include <algorithm>
#include <cstddef>

#include "small_product.h"

// As in variant_avx512.cpp: GCC or clang on x86, unless the build defines
// NORVALIN_NO_AVX512; only the functions of this file are compiled for AVX-512F.
#if !defined(NORVALIN_NO_AVX512) && (defined(__GNUC__) || defined(__clang__)) && \
    (defined(__x86_64__) || defined(__i386__))
#define NORVALIN_HAVE_AVX512_SMALL 1
#define NORVALIN_UNROLL _Pragma("GCC unroll 8")
#define NORVALIN_TARGET_AVX512 __attribute__((target("avx512f")))
#include <immintrin.h>
#else
#define NORVALIN_HAVE_AVX512_SMALL 0
#endif

namespace Norvalin {
namespace kernels {

#if NORVALIN_HAVE_AVX512_SMALL

namespace {

static_assert(kSmallDimension == 8, "a row of a small product is one zmm register");

/// out (m x p) = a (m x N) times b (N x p), p of 1 .. 8: N rows of b loaded under the
/// mask of p lanes, then the m rows of out one after another, each a chain of N
/// multiplications and additions from +0.0 in increasing k, all kept in registers until
/// the last row is done.
template <int N>
NORVALIN_TARGET_AVX512 NORVALIN_ALWAYS_INLINE void small_depth(double* out, const double* a,
                                                               const double* b, int m, int p) {
    const __mmask8 mask = static_cast<__mmask8>((1u << p) - 1u);
    __m512d rows[N];
    NORVALIN_UNROLL
    for (int k = 0; k < N; ++k) {
        rows[k] = _mm512_maskz_loadu_pd(mask, b + k * p);
    }
    __m512d sum[kSmallDimension];
    NORVALIN_UNROLL
    for (int i = 0; i < kSmallDimension; ++i) {
        sum[i] = _mm512_setzero_pd();
        if (i < m) {
            NORVALIN_UNROLL
            for (int k = 0; k < N; ++k) {
                sum[i] =
                    _mm512_add_pd(sum[i], _mm512_mul_pd(_mm512_set1_pd(a[i * N + k]), rows[k]));
            }
        }
    }
    NORVALIN_UNROLL
    for (int i = 0; i < kSmallDimension; ++i) {
        if (i < m) {
            _mm512_mask_storeu_pd(out + i * p, mask, sum[i]);
        }
    }
}

}  // namespace

NORVALIN_TARGET_AVX512 void small_product_avx512(double* out, const double* a, const double* b,
                                                 int m, int n, int p) {
    if (m <= 0 || p <= 0) {
        return;
    }
    switch (n) {
        case 1:
            return small_depth<1>(out, a, b, m, p);
        case 2:
            return small_depth<2>(out, a, b, m, p);
        case 3:
            return small_depth<3>(out, a, b, m, p);
        case 4:
            return small_depth<4>(out, a, b, m, p);
        case 5:
            return small_depth<5>(out, a, b, m, p);
        case 6:
            return small_depth<6>(out, a, b, m, p);
        case 7:
            return small_depth<7>(out, a, b, m, p);
        case 8:
            return small_depth<8>(out, a, b, m, p);
        default:  // n <= 0: no products, every element +0.0
            std::fill_n(out, static_cast<std::size_t>(m) * static_cast<std::size_t>(p), 0.0);
            return;
    }
}

#else

void small_product_avx512(double* out, const double* a, const double* b, int m, int n, int p) {
    small_product_generic(out, a, b, m, n, p);
}

#endif

}  // namespace kernels
}  // namespace Norvalin

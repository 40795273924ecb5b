// SPDX-License-Identifier: MIT
// Norvalin internal: the bidiagonal reduction's loops for AVX2 without FMA
// (bidiagonal_loops.h).
#include "bidiagonal_loops.h"

#if !defined(NORVALIN_NO_AVX2) && (defined(__GNUC__) || defined(__clang__)) && \
    (defined(__x86_64__) || defined(__i386__))
// Supplies the AVX2 forms of the two inner loops of the bidiagonal reduction. With GCC or clang on
// x86, unless switched off, they are compiled for AVX2 on their own, so the caller must check the
// processor before calling them. Elsewhere the same names forward to the generic loops, so callers
// need no conditional code. Multiplications and additions stay separate and follow the generic
// order, which keeps the rounding the same.
#define NORVALIN_HAVE_AVX2_BIDIAGONAL 1
#define NORVALIN_TARGET_AVX2 __attribute__((target("avx2")))
#include <immintrin.h>
#else
#define NORVALIN_HAVE_AVX2_BIDIAGONAL 0
#endif

namespace Norvalin {
namespace kernels {

#if NORVALIN_HAVE_AVX2_BIDIAGONAL

NORVALIN_TARGET_AVX2 void column_sums_avx2(double* acc, const double* a, std::size_t lda,
                                           const double* v, int rows, int c0, int c1) {
    int r = 0;
    for (; r + 4 <= rows; r += 4) {
        const double* r0 = a + static_cast<std::size_t>(r) * lda;
        const double* r1 = r0 + lda;
        const double* r2 = r1 + lda;
        const double* r3 = r2 + lda;
        const __m256d v0 = _mm256_set1_pd(v[r]), v1 = _mm256_set1_pd(v[r + 1]);
        const __m256d v2 = _mm256_set1_pd(v[r + 2]), v3 = _mm256_set1_pd(v[r + 3]);
        int c = c0;
        // Each column still receives rows r0 to r3 in turn. The loads are unaligned because c0 may
        // start anywhere.
        for (; c + 4 <= c1; c += 4) {
            __m256d s = _mm256_loadu_pd(acc + c);
            s = _mm256_add_pd(s, _mm256_mul_pd(_mm256_loadu_pd(r0 + c), v0));
            s = _mm256_add_pd(s, _mm256_mul_pd(_mm256_loadu_pd(r1 + c), v1));
            s = _mm256_add_pd(s, _mm256_mul_pd(_mm256_loadu_pd(r2 + c), v2));
            s = _mm256_add_pd(s, _mm256_mul_pd(_mm256_loadu_pd(r3 + c), v3));
            _mm256_storeu_pd(acc + c, s);
        }
        // For c0 = 1 and c1 = 8, columns 1 to 4 go through the vector loop and 5 to 7 through this
        // one.
        for (; c < c1; ++c) {
            acc[c] = (((acc[c] + r0[c] * v[r]) + r1[c] * v[r + 1]) + r2[c] * v[r + 2]) +
                     r3[c] * v[r + 3];
        }
    }
    for (; r < rows; ++r) {
        const double* row = a + static_cast<std::size_t>(r) * lda;
        for (int c = c0; c < c1; ++c) {
            acc[c] = acc[c] + row[c] * v[r];
        }
    }
}

NORVALIN_TARGET_AVX2 double lane_sum_avx2(const double* x, const double* y, int count) {
    // lo holds lanes 0 to 3 and hi lanes 4 to 7 of the generic sum.
    __m256d lo = _mm256_setzero_pd(), hi = _mm256_setzero_pd();
    int c = 0;
    for (; c + 8 <= count; c += 8) {
        lo = _mm256_add_pd(lo, _mm256_mul_pd(_mm256_loadu_pd(x + c), _mm256_loadu_pd(y + c)));
        hi = _mm256_add_pd(hi,
                           _mm256_mul_pd(_mm256_loadu_pd(x + c + 4), _mm256_loadu_pd(y + c + 4)));
    }
    // _mm256_store_pd requires 32-byte alignment.
    alignas(32) double l[8];
    _mm256_store_pd(l, lo);
    _mm256_store_pd(l + 4, hi);
    for (int j = 0; c + j < count; ++j) {
        l[j] = l[j] + x[c + j] * y[c + j];
    }
    // The additions must pair up as in lane_sum_generic, or the last bits would differ between
    // processors.
    return ((l[0] + l[1]) + (l[2] + l[3])) + ((l[4] + l[5]) + (l[6] + l[7]));
}

#else

void column_sums_avx2(double* acc, const double* a, std::size_t lda, const double* v, int rows,
                      int c0, int c1) {
    column_sums_generic(acc, a, lda, v, rows, c0, c1);
}

double lane_sum_avx2(const double* x, const double* y, int count) {
    return lane_sum_generic(x, y, count);
}

#endif

}  // namespace kernels
}  // namespace Norvalin

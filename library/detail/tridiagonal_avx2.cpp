// SPDX-License-Identifier: MIT
// Norvalin internal: the symmetric product of the tridiagonal reduction (tridiagonal.h)
// compiled for AVX2 without FMA: each row's four lanes are one ymm register, and two
// rows share each pass over y. Every sum keeps the order of the header, so the bits are
// those of symmetric_times_generic.
#include <algorithm>

#include "arrays.h"
#include "tridiagonal.h"

// As in variant_avx2.cpp: GCC or clang on x86, unless the build defines NORVALIN_NO_AVX2.
#if !defined(NORVALIN_NO_AVX2) && (defined(__GNUC__) || defined(__clang__)) && \
    (defined(__x86_64__) || defined(__i386__))
#define NORVALIN_HAVE_AVX2_SYMMETRIC 1
#define NORVALIN_TARGET_AVX2 __attribute__((target("avx2")))
#include <immintrin.h>
#else
#define NORVALIN_HAVE_AVX2_SYMMETRIC 0
#endif

namespace Norvalin {
namespace kernels {

#if NORVALIN_HAVE_AVX2_SYMMETRIC

namespace {

/// (lane 0 + lane 1) + (lane 2 + lane 3).
inline double lanes_sum(const double* lane) {
    return (lane[0] + lane[1]) + (lane[2] + lane[3]);
}

}  // namespace

NORVALIN_TARGET_AVX2 void symmetric_times_avx2(const double* b, int ldb, int k, const double* v,
                                               double* y) {
    std::fill(y, y + k, 0.0);
    int r = 0;
    for (; r + 1 < k; r += 2) {
        const double* row0 = row_of(b, r, ldb);
        const double* row1 = row_of(b, r + 1, ldb);
        const double v0 = v[r];
        const double v1 = v[r + 1];
        const __m256d b0 = _mm256_set1_pd(v0);
        const __m256d b1 = _mm256_set1_pd(v1);
        __m256d s0 = _mm256_setzero_pd();
        __m256d s1 = _mm256_setzero_pd();
        const int c4 = r & ~3;
        for (int c = 0; c < c4; c += 4) {
            const __m256d vv = _mm256_loadu_pd(v + c);
            const __m256d a0 = _mm256_loadu_pd(row0 + c);
            const __m256d a1 = _mm256_loadu_pd(row1 + c);
            s0 = _mm256_add_pd(s0, _mm256_mul_pd(a0, vv));
            s1 = _mm256_add_pd(s1, _mm256_mul_pd(a1, vv));
            __m256d yy = _mm256_loadu_pd(y + c);
            yy = _mm256_add_pd(yy, _mm256_mul_pd(a0, b0));
            yy = _mm256_add_pd(yy, _mm256_mul_pd(a1, b1));
            _mm256_storeu_pd(y + c, yy);
        }
        double l0[4];
        double l1[4];
        _mm256_storeu_pd(l0, s0);
        _mm256_storeu_pd(l1, s1);
        for (int c = c4; c < r; ++c) {
            l0[c & 3] = l0[c & 3] + row0[c] * v[c];
            l1[c & 3] = l1[c & 3] + row1[c] * v[c];
            y[c] = y[c] + row0[c] * v0;
            y[c] = y[c] + row1[c] * v1;
        }
        l0[r & 3] = l0[r & 3] + row0[r] * v0;
        y[r] = y[r] + lanes_sum(l0);
        l1[r & 3] = l1[r & 3] + row1[r] * v[r];
        y[r] = y[r] + row1[r] * v1;
        l1[(r + 1) & 3] = l1[(r + 1) & 3] + row1[r + 1] * v1;
        y[r + 1] = y[r + 1] + lanes_sum(l1);
    }
    if (r < k) {
        const double* row = row_of(b, r, ldb);
        const double vr = v[r];
        double lane[4] = {0.0, 0.0, 0.0, 0.0};
        for (int c = 0; c < r; ++c) {
            lane[c & 3] = lane[c & 3] + row[c] * v[c];
            y[c] = y[c] + row[c] * vr;
        }
        lane[r & 3] = lane[r & 3] + row[r] * vr;
        y[r] = y[r] + lanes_sum(lane);
    }
}

#else

void symmetric_times_avx2(const double* b, int ldb, int k, const double* v, double* y) {
    symmetric_times_generic(b, ldb, k, v, y);
}

#endif

}  // namespace kernels
}  // namespace Norvalin

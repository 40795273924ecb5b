// SPDX-License-Identifier: MIT
// Norvalin internal: the AVX2 variant (variants.h), compiled for AVX2 without FMA: the
// register tile of the blocked product in ymm registers, the scale loop, and the test
// whether this processor can run them.
#include <cstddef>

#include "blocked_product.h"
#include "blocked_update.h"
#include "elementwise.h"
#include "variants.h"

// The AVX2 variant needs GCC or clang on x86; elsewhere, and in a build that defines
// NORVALIN_NO_AVX2, its functions forward to the generic ones and it is never available.
#if !defined(NORVALIN_NO_AVX2) && (defined(__GNUC__) || defined(__clang__)) && \
    (defined(__x86_64__) || defined(__i386__))
#define NORVALIN_HAVE_AVX2_VARIANTS 1
#define NORVALIN_TARGET_AVX2 __attribute__((target("avx2")))
#include <immintrin.h>
#else
#define NORVALIN_HAVE_AVX2_VARIANTS 0
#define NORVALIN_TARGET_AVX2
#endif

namespace Norvalin {
namespace kernels {

#if NORVALIN_HAVE_AVX2_VARIANTS

namespace {

/// AVX2 register tile: Rows x 8 elements of out in 2 * Rows ymm registers; each step of
/// k broadcasts a(i, k) and multiplies, then adds, two vectors of the strip. Columns
/// beyond width are masked off in the loads and stores of out. a is read as Packed says
/// (a_element).
template <int Rows, bool Packed>
NORVALIN_TARGET_AVX2 NORVALIN_ALWAYS_INLINE void tile_avx2(double* out, std::size_t ldc,
                                                           const double* a, std::size_t lda,
                                                           const double* strip, int depth,
                                                           int width, bool first) {
    __m256d lo[Rows], hi[Rows];
    const __m256i lanes = _mm256_set_epi64x(3, 2, 1, 0);
    const __m256i mask_lo = _mm256_cmpgt_epi64(_mm256_set1_epi64x(width), lanes);
    const __m256i mask_hi = _mm256_cmpgt_epi64(_mm256_set1_epi64x(width - 4), lanes);
    const bool full = width == 8;
    for (int r = 0; r < Rows; ++r) {
        if (first) {
            lo[r] = _mm256_setzero_pd();
            hi[r] = _mm256_setzero_pd();
        } else if (full) {
            lo[r] = _mm256_loadu_pd(out + r * ldc);
            hi[r] = _mm256_loadu_pd(out + r * ldc + 4);
        } else {
            lo[r] = _mm256_maskload_pd(out + r * ldc, mask_lo);
            hi[r] = _mm256_maskload_pd(out + r * ldc + 4, mask_hi);
        }
    }
    for (int k = 0; k < depth; ++k) {
        const __m256d b_lo = _mm256_load_pd(strip + 8 * k);
        const __m256d b_hi = _mm256_load_pd(strip + 8 * k + 4);
        for (int r = 0; r < Rows; ++r) {
            const __m256d ar = _mm256_broadcast_sd(a_element<Packed>(a, lda, r, k));
            lo[r] = _mm256_add_pd(lo[r], _mm256_mul_pd(ar, b_lo));
            hi[r] = _mm256_add_pd(hi[r], _mm256_mul_pd(ar, b_hi));
        }
    }
    for (int r = 0; r < Rows; ++r) {
        if (full) {
            _mm256_storeu_pd(out + r * ldc, lo[r]);
            _mm256_storeu_pd(out + r * ldc + 4, hi[r]);
        } else {
            _mm256_maskstore_pd(out + r * ldc, mask_lo, lo[r]);
            _mm256_maskstore_pd(out + r * ldc + 4, mask_hi, hi[r]);
        }
    }
}

/// The AVX2 register tile of the update (blocked_update.h): as tile_avx2, starting from
/// the partial sums in work unless `first`, and ending with c = c - sum.
template <int Rows, bool Packed>
NORVALIN_TARGET_AVX2 NORVALIN_ALWAYS_INLINE void tile_avx2_subtract(
    double* c, std::size_t ldc, const double* work, std::size_t ldw, const double* a,
    std::size_t lda, const double* strip, int depth, int width, bool first) {
    __m256d lo[Rows], hi[Rows];
    const __m256i lanes = _mm256_set_epi64x(3, 2, 1, 0);
    const __m256i mask_lo = _mm256_cmpgt_epi64(_mm256_set1_epi64x(width), lanes);
    const __m256i mask_hi = _mm256_cmpgt_epi64(_mm256_set1_epi64x(width - 4), lanes);
    const bool full = width == 8;
    for (int r = 0; r < Rows; ++r) {
        if (first) {
            lo[r] = _mm256_setzero_pd();
            hi[r] = _mm256_setzero_pd();
        } else if (full) {
            lo[r] = _mm256_loadu_pd(work + r * ldw);
            hi[r] = _mm256_loadu_pd(work + r * ldw + 4);
        } else {
            lo[r] = _mm256_maskload_pd(work + r * ldw, mask_lo);
            hi[r] = _mm256_maskload_pd(work + r * ldw + 4, mask_hi);
        }
    }
    for (int k = 0; k < depth; ++k) {
        const __m256d b_lo = _mm256_load_pd(strip + 8 * k);
        const __m256d b_hi = _mm256_load_pd(strip + 8 * k + 4);
        for (int r = 0; r < Rows; ++r) {
            const __m256d ar = _mm256_broadcast_sd(a_element<Packed>(a, lda, r, k));
            lo[r] = _mm256_add_pd(lo[r], _mm256_mul_pd(ar, b_lo));
            hi[r] = _mm256_add_pd(hi[r], _mm256_mul_pd(ar, b_hi));
        }
    }
    for (int r = 0; r < Rows; ++r) {
        double* cr = c + r * ldc;
        if (full) {
            _mm256_storeu_pd(cr, _mm256_sub_pd(_mm256_loadu_pd(cr), lo[r]));
            _mm256_storeu_pd(cr + 4, _mm256_sub_pd(_mm256_loadu_pd(cr + 4), hi[r]));
        } else {
            _mm256_maskstore_pd(cr, mask_lo,
                                _mm256_sub_pd(_mm256_maskload_pd(cr, mask_lo), lo[r]));
            _mm256_maskstore_pd(cr + 4, mask_hi,
                                _mm256_sub_pd(_mm256_maskload_pd(cr + 4, mask_hi), hi[r]));
        }
    }
}

struct Avx2Tile {
    static constexpr int kWidth = 8;
    // Not forced inline: the blocked driver that calls it is compiled for the default
    // target until it is inlined into the AVX2 variant.
    template <int Rows, bool Packed>
    static NORVALIN_TARGET_AVX2 void run(double* out, std::size_t ldc, const double* a,
                                         std::size_t lda, const double* strip, int depth, int width,
                                         bool first) {
        tile_avx2<Rows, Packed>(out, ldc, a, lda, strip, depth, width, first);
    }
    template <int Rows, bool Packed>
    static NORVALIN_TARGET_AVX2 void run_subtract(double* c, std::size_t ldc, const double* work,
                                                  std::size_t ldw, const double* a,
                                                  std::size_t lda, const double* strip, int depth,
                                                  int width, bool first) {
        tile_avx2_subtract<Rows, Packed>(c, ldc, work, ldw, a, lda, strip, depth, width, first);
    }
};

}  // namespace

NORVALIN_TARGET_AVX2 void multiply_avx2_blocked(double* out, const double* a, const double* b,
                                                int m, int n, int p, int k_block) {
    multiply_blocked<Avx2Tile>(out, a, b, m, n, p, k_block);
}

NORVALIN_TARGET_AVX2 void multiply_avx2(double* out, const double* a, const double* b, int m, int n,
                                        int p) {
    multiply_blocked<Avx2Tile>(out, a, b, m, n, p, kMaxKBlock);
}

NORVALIN_TARGET_AVX2 void subtract_product_avx2(double* c, std::size_t ldc, const double* a,
                                                std::size_t lda, const double* b, std::size_t ldb,
                                                int m, int n, int p, int k_block, double* work) {
    subtract_blocked<Avx2Tile>(c, ldc, a, lda, b, ldb, m, n, p, k_block, work);
}

#else

void subtract_product_avx2(double* c, std::size_t ldc, const double* a, std::size_t lda,
                           const double* b, std::size_t ldb, int m, int n, int p, int k_block,
                           double* work) {
    subtract_product_generic(c, ldc, a, lda, b, ldb, m, n, p, k_block, work);
}

void multiply_avx2_blocked(double* out, const double* a, const double* b, int m, int n, int p,
                           int k_block) {
    multiply_generic_blocked(out, a, b, m, n, p, k_block);
}

void multiply_avx2(double* out, const double* a, const double* b, int m, int n, int p) {
    multiply_generic(out, a, b, m, n, p);
}

#endif

NORVALIN_TARGET_AVX2 void scale_avx2(double* v, long long count, double x) {
    scale_loop(v, count, x);
}

bool avx2_available() {
#if NORVALIN_HAVE_AVX2_VARIANTS
    // Checks the processor and that the OS saves the 256-bit registers.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}

}  // namespace kernels
}  // namespace Norvalin

// SPDX-License-Identifier: MIT
// Norvalin internal: the AVX-512 variant (variants.h), compiled for AVX-512F without
// fusing: the register tile of the blocked product in zmm registers, the scale loop, and
// the test whether this processor and its OS can run them.
#include <cstddef>

#include "blocked_product.h"
#include "blocked_update.h"
#include "elementwise.h"
#include "variants.h"

// The AVX-512 variant needs GCC or clang on x86; elsewhere, and in a build that defines
// NORVALIN_NO_AVX512, its functions forward to the generic ones and it is never
// available. Only the functions of this file are compiled for AVX-512F (a target
// attribute, not a flag of the file): no inline function of a header that the linker may
// pick for the whole program is compiled for it. AVX-512F has fused multiply-adds of its
// own; contraction is off for the library and the tile multiplies, then adds.
#if !defined(NORVALIN_NO_AVX512) && (defined(__GNUC__) || defined(__clang__)) && \
    (defined(__x86_64__) || defined(__i386__))
#define NORVALIN_HAVE_AVX512_VARIANTS 1
#define NORVALIN_TARGET_AVX512 __attribute__((target("avx512f")))
#include <immintrin.h>
#else
#define NORVALIN_HAVE_AVX512_VARIANTS 0
#define NORVALIN_TARGET_AVX512
#endif

namespace Norvalin {
namespace kernels {

#if NORVALIN_HAVE_AVX512_VARIANTS

namespace {

constexpr int kAvx512Width = 16;

/// The lanes of the first `width` columns (0 .. 8) of one zmm register.
NORVALIN_TARGET_AVX512 NORVALIN_ALWAYS_INLINE __mmask8 lanes_below(int width) {
    return static_cast<__mmask8>(width >= 8 ? 0xff : width <= 0 ? 0 : (1u << width) - 1u);
}

/// AVX-512 register tile: Rows x 16 elements of out in 2 * Rows zmm registers; each step
/// of k broadcasts a(i, k) and multiplies, then adds, two vectors of the strip. Columns
/// beyond width are masked off in the loads and stores of out. a is read as Packed says
/// (a_element).
template <int Rows, bool Packed>
NORVALIN_TARGET_AVX512 NORVALIN_ALWAYS_INLINE void tile_avx512(double* out, std::size_t ldc,
                                                               const double* a, std::size_t lda,
                                                               const double* strip, int depth,
                                                               int width, bool first) {
    __m512d lo[Rows], hi[Rows];
    const bool full = width == kAvx512Width;
    const __mmask8 mask_lo = lanes_below(width);
    const __mmask8 mask_hi = lanes_below(width - 8);
    for (int r = 0; r < Rows; ++r) {
        if (first) {
            lo[r] = _mm512_setzero_pd();
            hi[r] = _mm512_setzero_pd();
        } else if (full) {
            lo[r] = _mm512_loadu_pd(out + r * ldc);
            hi[r] = _mm512_loadu_pd(out + r * ldc + 8);
        } else {
            lo[r] = _mm512_maskz_loadu_pd(mask_lo, out + r * ldc);
            hi[r] = _mm512_maskz_loadu_pd(mask_hi, out + r * ldc + 8);
        }
    }
    for (int k = 0; k < depth; ++k) {
        const __m512d b_lo = _mm512_load_pd(strip + kAvx512Width * k);
        const __m512d b_hi = _mm512_load_pd(strip + kAvx512Width * k + 8);
        for (int r = 0; r < Rows; ++r) {
            const __m512d ar = _mm512_set1_pd(*a_element<Packed>(a, lda, r, k));
            lo[r] = _mm512_add_pd(lo[r], _mm512_mul_pd(ar, b_lo));
            hi[r] = _mm512_add_pd(hi[r], _mm512_mul_pd(ar, b_hi));
        }
    }
    for (int r = 0; r < Rows; ++r) {
        if (full) {
            _mm512_storeu_pd(out + r * ldc, lo[r]);
            _mm512_storeu_pd(out + r * ldc + 8, hi[r]);
        } else {
            _mm512_mask_storeu_pd(out + r * ldc, mask_lo, lo[r]);
            _mm512_mask_storeu_pd(out + r * ldc + 8, mask_hi, hi[r]);
        }
    }
}

/// The AVX-512 register tile of the update (blocked_update.h): as tile_avx512, starting
/// from the partial sums in work unless `first`, and ending with c = c - sum.
template <int Rows, bool Packed>
NORVALIN_TARGET_AVX512 NORVALIN_ALWAYS_INLINE void tile_avx512_subtract(
    double* c, std::size_t ldc, const double* work, std::size_t ldw, const double* a,
    std::size_t lda, const double* strip, int depth, int width, bool first) {
    __m512d lo[Rows], hi[Rows];
    const bool full = width == kAvx512Width;
    const __mmask8 mask_lo = lanes_below(width);
    const __mmask8 mask_hi = lanes_below(width - 8);
    for (int r = 0; r < Rows; ++r) {
        if (first) {
            lo[r] = _mm512_setzero_pd();
            hi[r] = _mm512_setzero_pd();
        } else if (full) {
            lo[r] = _mm512_loadu_pd(work + r * ldw);
            hi[r] = _mm512_loadu_pd(work + r * ldw + 8);
        } else {
            lo[r] = _mm512_maskz_loadu_pd(mask_lo, work + r * ldw);
            hi[r] = _mm512_maskz_loadu_pd(mask_hi, work + r * ldw + 8);
        }
    }
    for (int k = 0; k < depth; ++k) {
        const __m512d b_lo = _mm512_load_pd(strip + kAvx512Width * k);
        const __m512d b_hi = _mm512_load_pd(strip + kAvx512Width * k + 8);
        for (int r = 0; r < Rows; ++r) {
            const __m512d ar = _mm512_set1_pd(*a_element<Packed>(a, lda, r, k));
            lo[r] = _mm512_add_pd(lo[r], _mm512_mul_pd(ar, b_lo));
            hi[r] = _mm512_add_pd(hi[r], _mm512_mul_pd(ar, b_hi));
        }
    }
    for (int r = 0; r < Rows; ++r) {
        double* cr = c + r * ldc;
        if (full) {
            _mm512_storeu_pd(cr, _mm512_sub_pd(_mm512_loadu_pd(cr), lo[r]));
            _mm512_storeu_pd(cr + 8, _mm512_sub_pd(_mm512_loadu_pd(cr + 8), hi[r]));
        } else {
            _mm512_mask_storeu_pd(cr, mask_lo,
                                  _mm512_sub_pd(_mm512_maskz_loadu_pd(mask_lo, cr), lo[r]));
            _mm512_mask_storeu_pd(cr + 8, mask_hi,
                                  _mm512_sub_pd(_mm512_maskz_loadu_pd(mask_hi, cr + 8), hi[r]));
        }
    }
}

struct Avx512Tile {
    static constexpr int kWidth = kAvx512Width;
    // Not forced inline: the blocked driver that calls it is compiled for the default
    // target until it is inlined into the AVX-512 variant.
    template <int Rows, bool Packed>
    static NORVALIN_TARGET_AVX512 void run(double* out, std::size_t ldc, const double* a,
                                           std::size_t lda, const double* strip, int depth,
                                           int width, bool first) {
        tile_avx512<Rows, Packed>(out, ldc, a, lda, strip, depth, width, first);
    }
    template <int Rows, bool Packed>
    static NORVALIN_TARGET_AVX512 void run_subtract(double* c, std::size_t ldc,
                                                    const double* work, std::size_t ldw,
                                                    const double* a, std::size_t lda,
                                                    const double* strip, int depth, int width,
                                                    bool first) {
        tile_avx512_subtract<Rows, Packed>(c, ldc, work, ldw, a, lda, strip, depth, width, first);
    }
};

}  // namespace

NORVALIN_TARGET_AVX512 void multiply_avx512_blocked(double* out, const double* a, const double* b,
                                                    int m, int n, int p, int k_block) {
    multiply_blocked<Avx512Tile>(out, a, b, m, n, p, k_block);
}

NORVALIN_TARGET_AVX512 void multiply_avx512(double* out, const double* a, const double* b, int m,
                                            int n, int p) {
    multiply_blocked<Avx512Tile>(out, a, b, m, n, p, kMaxKBlock);
}

NORVALIN_TARGET_AVX512 void subtract_product_avx512(double* c, std::size_t ldc, const double* a,
                                                    std::size_t lda, const double* b,
                                                    std::size_t ldb, int m, int n, int p,
                                                    int k_block, double* work) {
    subtract_blocked<Avx512Tile>(c, ldc, a, lda, b, ldb, m, n, p, k_block, work);
}

#else

void subtract_product_avx512(double* c, std::size_t ldc, const double* a, std::size_t lda,
                             const double* b, std::size_t ldb, int m, int n, int p, int k_block,
                             double* work) {
    subtract_product_generic(c, ldc, a, lda, b, ldb, m, n, p, k_block, work);
}

void multiply_avx512_blocked(double* out, const double* a, const double* b, int m, int n, int p,
                             int k_block) {
    multiply_generic_blocked(out, a, b, m, n, p, k_block);
}

void multiply_avx512(double* out, const double* a, const double* b, int m, int n, int p) {
    multiply_generic(out, a, b, m, n, p);
}

#endif

NORVALIN_TARGET_AVX512 void scale_avx512(double* v, long long count, double x) {
    scale_loop(v, count, x);
}

bool avx512_available() {
#if NORVALIN_HAVE_AVX512_VARIANTS
    // Checks the processor (CPUID) and that the OS saves the 512-bit registers and the
    // mask registers (XGETBV).
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") != 0;
#else
    return false;
#endif
}

}  // namespace kernels
}  // namespace Norvalin

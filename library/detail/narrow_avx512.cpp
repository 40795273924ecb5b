// SPDX-License-Identifier: MIT
// Norvalin internal: the narrow products of the AVX-512 variant (narrow_product.h),
// compiled for AVX-512F, multiplying then adding, never fused. Thin: blocks of eight rows
// by eight steps of k are loaded as halves of zmm registers and turned in registers, so
// that each lane carries one row's sum. Short: sixteen columns of out per pair of zmm
// registers, the last p mod 16 columns under a mask.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "narrow_loops.h"
#include "narrow_product.h"
#include "variants.h"

// As in variant_avx512.cpp: GCC or clang on x86, unless the build defines
// NORVALIN_NO_AVX512; only the functions of this file are compiled for AVX-512F (a target
// attribute, not a flag of the file).
#if !defined(NORVALIN_NO_AVX512) && (defined(__GNUC__) || defined(__clang__)) && \
    (defined(__x86_64__) || defined(__i386__))
#define NORVALIN_HAVE_AVX512_NARROW 1
// The loops over a block's rows, columns and steps unrolled whole, so that the block's
// sums stay in registers.
#define NORVALIN_UNROLL _Pragma("GCC unroll 8")
#define NORVALIN_TARGET_AVX512 __attribute__((target("avx512f")))
#include <immintrin.h>
#else
#define NORVALIN_HAVE_AVX512_NARROW 0
#endif

namespace Norvalin {
namespace kernels {

#if NORVALIN_HAVE_AVX512_NARROW

namespace {

/// The row of an eight-row group that each lane of a thin block's vectors carries: the
/// order the turn in registers (columns_of_block) leaves them in.
constexpr int kLaneRow[8] = {0, 1, 4, 5, 2, 3, 6, 7};

/// The lanes of the first `width` columns (0 .. 8) of one zmm register.
NORVALIN_TARGET_AVX512 NORVALIN_ALWAYS_INLINE __mmask8 lanes_below(std::ptrdiff_t width) {
    return static_cast<__mmask8>(width >= 8 ? 0xff : width <= 0 ? 0 : (1u << width) - 1u);
}

// The shuffles below are written in their zero-masking forms under a full mask, which
// compile to the unmasked instructions: GCC 12's unmasked forms start from an undefined
// register that its -Wmaybe-uninitialized reports once they are inlined.

/// Elements k .. k + 3 of row q in the low half and of row q + 4 in the high half: two
/// broadcast loads under a mask, which need no shuffle unit.
NORVALIN_TARGET_AVX512 NORVALIN_ALWAYS_INLINE __m512d halves(const double* low,
                                                             const double* high) {
    const __m512d lower = _mm512_maskz_broadcast_f64x4(0x0f, _mm256_loadu_pd(low));
    return _mm512_mask_broadcast_f64x4(lower, 0xf0, _mm256_loadu_pd(high));
}

/// Turns t[q] = (row q, k .. k + 3 | row q + 4, k .. k + 3), q = 0 .. 3, into the four
/// columns c[s] = rows kLaneRow[0 .. 7] at k + s: an unpack of row pairs, then a shuffle
/// of 128-bit pairs.
NORVALIN_TARGET_AVX512 NORVALIN_ALWAYS_INLINE void columns_of_block(const __m512d t[4],
                                                                    __m512d c[4]) {
    const __m512d u0 = _mm512_maskz_unpacklo_pd(0xff, t[0], t[1]);
    const __m512d u1 = _mm512_maskz_unpackhi_pd(0xff, t[0], t[1]);
    const __m512d u2 = _mm512_maskz_unpacklo_pd(0xff, t[2], t[3]);
    const __m512d u3 = _mm512_maskz_unpackhi_pd(0xff, t[2], t[3]);
    c[0] = _mm512_maskz_shuffle_f64x2(0xff, u0, u2, 0x88);
    c[1] = _mm512_maskz_shuffle_f64x2(0xff, u1, u3, 0x88);
    c[2] = _mm512_maskz_shuffle_f64x2(0xff, u0, u2, 0xdd);
    c[3] = _mm512_maskz_shuffle_f64x2(0xff, u1, u3, 0xdd);
}

/// 8 rows of out = 8 rows of a (lda apart) times b (n x W). The vector for column j
/// holds row kLaneRow[l] of that column in lane l. Edge: only `rows` (1 .. 7) rows exist;
/// the lanes of the missing ones repeat the last row, read from where it lies, and their
/// sums are dropped.
template <int W, bool Edge>
NORVALIN_TARGET_AVX512 NORVALIN_INLINE_OPTIMISED void thin_block_avx512(
    double* out, const double* a, std::size_t lda, const double* b, int n, int rows) {
    std::size_t offset[8];
    NORVALIN_UNROLL
    for (int q = 0; q < 8; ++q) {
        offset[q] = static_cast<std::size_t>(Edge ? std::min(q, rows - 1) : q) * lda;
    }
    __m512d sum[W];
    NORVALIN_UNROLL
    for (int j = 0; j < W; ++j) {
        sum[j] = _mm512_setzero_pd();
    }
    // As in the AVX2 routine: single steps up to a cache line boundary of row 0, rounds
    // of eight steps that use up one line of each row at once, then single steps to the
    // end. The single steps are written once; the loop passes through them twice. One
    // group of eight rows at a time: sixteen rows a power of two apart would share a set
    // of the L1 cache and evict each other's prefetched lines (measured: a quarter slower
    // at n = 1024), and the sums of one group leave the multiplications room enough.
    const int line = static_cast<int>(reinterpret_cast<std::uintptr_t>(a) / sizeof(double) % 8);
    int k = 0;
    int singles_end = std::min(n, (8 - line) % 8);
    for (;;) {
        for (; k < singles_end; ++k) {
            const double* bk = b + static_cast<std::size_t>(k) * W;
            const double* r = a + static_cast<std::size_t>(k);
            const __m512d column = _mm512_set_pd(r[offset[kLaneRow[7]]], r[offset[kLaneRow[6]]],
                                                 r[offset[kLaneRow[5]]], r[offset[kLaneRow[4]]],
                                                 r[offset[kLaneRow[3]]], r[offset[kLaneRow[2]]],
                                                 r[offset[kLaneRow[1]]], r[offset[kLaneRow[0]]]);
            NORVALIN_UNROLL
            for (int j = 0; j < W; ++j) {
                const __m512d y = _mm512_set1_pd(bk[j]);
                sum[j] = _mm512_add_pd(sum[j], _mm512_mul_pd(column, y));
            }
        }
        if (k == n) {
            break;
        }
        for (; k + 8 <= n; k += 8) {
            const double* bk = b + static_cast<std::size_t>(k) * W;
            const double* r = a + static_cast<std::size_t>(k);
            // Each row's line eight rounds ahead, as in the AVX2 routine (measured here:
            // without it, a third slower from n = 2048 on; sixteen rounds ahead was not
            // measurably faster).
            NORVALIN_UNROLL
            for (int q = 0; q < 8; ++q) {
                // In integers: the address may lie past the end of a, which a prefetch
                // may name but a pointer may not.
                const std::uintptr_t next =
                    reinterpret_cast<std::uintptr_t>(r + offset[q]) + 64 * sizeof(double);
                _mm_prefetch(reinterpret_cast<const char*>(next), _MM_HINT_T0);
            }
            // Both halves of a row's line loaded one after the other.
            __m512d t[2][4];
            NORVALIN_UNROLL
            for (int q = 0; q < 4; ++q) {
                t[0][q] = halves(r + offset[q], r + offset[q + 4]);
                t[1][q] = halves(r + offset[q] + 4, r + offset[q + 4] + 4);
            }
            NORVALIN_UNROLL
            for (int h = 0; h < 2; ++h) {
                __m512d c[4];
                columns_of_block(t[h], c);
                NORVALIN_UNROLL
                for (int s = 0; s < 4; ++s) {
                    NORVALIN_UNROLL
                    for (int j = 0; j < W; ++j) {
                        const __m512d y = _mm512_set1_pd(bk[(4 * h + s) * W + j]);
                        sum[j] = _mm512_add_pd(sum[j], _mm512_mul_pd(c[s], y));
                    }
                }
            }
        }
        singles_end = n;
    }
    NORVALIN_UNROLL
    for (int j = 0; j < W; ++j) {
        alignas(64) double lanes[8];
        _mm512_store_pd(lanes, sum[j]);
        NORVALIN_UNROLL
        for (int l = 0; l < 8; ++l) {
            const int row = kLaneRow[l];
            if (!Edge || row < rows) {
                out[row * W + j] = lanes[l];
            }
        }
    }
}

template <int W>
NORVALIN_TARGET_AVX512 void thin_avx512(double* out, const double* a, const double* b, int m,
                                        int n) {
    const std::size_t lda = static_cast<std::size_t>(n);
    int i = 0;
    for (; i + 8 <= m; i += 8) {
        thin_block_avx512<W, false>(out + static_cast<std::size_t>(i) * W, a + i * lda, lda, b, n,
                                    8);
    }
    if (i < m) {
        thin_block_avx512<W, true>(out + static_cast<std::size_t>(i) * W, a + i * lda, lda, b, n,
                                   m - i);
    }
}

/// Columns of out that a short product finishes before the next: 8 KiB of partial sums a
/// row.
constexpr std::size_t kShortPanel = 1024;

/// Sixteen or fewer columns of R rows of out, from column j: S steps of k added onto the
/// sums in out (or onto +0.0 when `first`). Columns from j + width on are neither read
/// nor written (width 1 .. 16).
template <int R, int S, bool Full>
NORVALIN_TARGET_AVX512 NORVALIN_INLINE_OPTIMISED void short_columns_avx512(
    double* out, const __m512d (&x)[R][S], const double* b, std::size_t ld, std::size_t j,
    std::ptrdiff_t width, bool first) {
    const __mmask8 mask_lo = Full ? 0xff : lanes_below(width);
    const __mmask8 mask_hi = Full ? 0xff : lanes_below(width - 8);
    // The upper eight columns only when there are some: their address may lie past the
    // end of out and b otherwise.
    const bool upper = Full || width > 8;
    __m512d lo[R], hi[R];
    for (int r = 0; r < R; ++r) {
        lo[r] = _mm512_setzero_pd();
        hi[r] = _mm512_setzero_pd();
        if (!first) {
            lo[r] = _mm512_maskz_loadu_pd(mask_lo, out + r * ld + j);
            if (upper) {
                hi[r] = _mm512_maskz_loadu_pd(mask_hi, out + r * ld + j + 8);
            }
        }
    }
    for (int s = 0; s < S; ++s) {
        const __m512d b_lo = _mm512_maskz_loadu_pd(mask_lo, b + s * ld + j);
        const __m512d b_hi =
            upper ? _mm512_maskz_loadu_pd(mask_hi, b + s * ld + j + 8) : _mm512_setzero_pd();
        for (int r = 0; r < R; ++r) {
            lo[r] = _mm512_add_pd(lo[r], _mm512_mul_pd(x[r][s], b_lo));
            hi[r] = _mm512_add_pd(hi[r], _mm512_mul_pd(x[r][s], b_hi));
        }
    }
    for (int r = 0; r < R; ++r) {
        _mm512_mask_storeu_pd(out + r * ld + j, mask_lo, lo[r]);
        if (upper) {
            _mm512_mask_storeu_pd(out + r * ld + j + 8, mask_hi, hi[r]);
        }
    }
}

/// Adds S steps of k (a at a(0, k0), b at b(k0, 0)) into columns j0 .. j1 - 1 of R rows
/// of out, sixteen columns at a time, the last j1 - j0 mod 16 under a mask.
template <int R, int S>
NORVALIN_TARGET_AVX512 NORVALIN_INLINE_OPTIMISED void short_pass_avx512(
    double* out, const double* a, std::size_t lda, const double* b, std::size_t ld, std::size_t j0,
    std::size_t j1, bool first) {
    __m512d x[R][S];
    for (int r = 0; r < R; ++r) {
        for (int s = 0; s < S; ++s) {
            x[r][s] = _mm512_set1_pd(a[r * lda + s]);
        }
    }
    std::size_t j = j0;
    for (; j + 16 <= j1; j += 16) {
        short_columns_avx512<R, S, true>(out, x, b, ld, j, 16, first);
    }
    if (j < j1) {
        short_columns_avx512<R, S, false>(out, x, b, ld, j, static_cast<std::ptrdiff_t>(j1 - j),
                                          first);
    }
}

template <int R>
NORVALIN_TARGET_AVX512 void short_avx512(double* out, const double* a, const double* b, int n,
                                         int p) {
    constexpr int S = short_steps<R>();
    const std::size_t lda = static_cast<std::size_t>(n);
    const std::size_t ld = static_cast<std::size_t>(p);
    // Panels of kShortPanel columns, each over the whole depth: the panel's partial sums
    // stay in the L1 cache while the rows of b stream past.
    for (std::size_t j0 = 0; j0 < ld; j0 += kShortPanel) {
        const std::size_t j1 = std::min(ld, j0 + kShortPanel);
        int k = 0;
        for (; k + S <= n; k += S) {
            short_pass_avx512<R, S>(out, a + k, lda, b + k * ld, ld, j0, j1, k == 0);
        }
        for (; k < n; ++k) {
            short_pass_avx512<R, 1>(out, a + k, lda, b + k * ld, ld, j0, j1, k == 0);
        }
    }
}

}  // namespace

NORVALIN_TARGET_AVX512 void multiply_thin_avx512(double* out, const double* a, const double* b,
                                                 int m, int n, int p) {
    if (m <= 0 || p <= 0) {
        return;
    }
    if (n <= 0) {
        std::fill_n(out, static_cast<std::size_t>(m) * static_cast<std::size_t>(p), 0.0);
        return;
    }
    switch (p) {
        case 1:
            return thin_avx512<1>(out, a, b, m, n);
        case 2:
            return thin_avx512<2>(out, a, b, m, n);
        case 3:
            return thin_avx512<3>(out, a, b, m, n);
        case 4:
            return thin_avx512<4>(out, a, b, m, n);
        case 5:
            return thin_avx512<5>(out, a, b, m, n);
        case 6:
            return thin_avx512<6>(out, a, b, m, n);
        default:
            return multiply_avx512(out, a, b, m, n, p);
    }
}

NORVALIN_TARGET_AVX512 void multiply_short_avx512(double* out, const double* a, const double* b,
                                                  int m, int n, int p) {
    if (m <= 0 || p <= 0) {
        return;
    }
    if (n <= 0) {
        std::fill_n(out, static_cast<std::size_t>(m) * static_cast<std::size_t>(p), 0.0);
        return;
    }
    switch (m) {
        case 1:
            return short_avx512<1>(out, a, b, n, p);
        case 2:
            return short_avx512<2>(out, a, b, n, p);
        case 3:
            return short_avx512<3>(out, a, b, n, p);
        case 4:
            return short_avx512<4>(out, a, b, n, p);
        default:
            return multiply_avx512(out, a, b, m, n, p);
    }
}

#else

void multiply_thin_avx512(double* out, const double* a, const double* b, int m, int n, int p) {
    multiply_thin_generic(out, a, b, m, n, p);
}

void multiply_short_avx512(double* out, const double* a, const double* b, int m, int n, int p) {
    multiply_short_generic(out, a, b, m, n, p);
}

#endif

}  // namespace kernels
}  // namespace Norvalin

// SPDX-License-Identifier: MIT
// Norvalin internal: the narrow products of the AVX2 variant (narrow_product.h), compiled
// for AVX2 without FMA. Thin: blocks of four rows by four steps of k are loaded and
// turned in registers, so that each lane carries one row's sum. Short: eight columns of
// out per pair of ymm registers, a few rows of b added per pass.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "narrow_loops.h"
#include "narrow_product.h"
#include "variants.h"

// As in variant_avx2.cpp: GCC or clang on x86, unless the build defines NORVALIN_NO_AVX2.
#if !defined(NORVALIN_NO_AVX2) && (defined(__GNUC__) || defined(__clang__)) && \
    (defined(__x86_64__) || defined(__i386__))
#define NORVALIN_HAVE_AVX2_NARROW 1
// The loops over a block's rows, columns and steps unrolled whole, so that the block's
// sums stay in registers.
#define NORVALIN_UNROLL _Pragma("GCC unroll 8")
#define NORVALIN_TARGET_AVX2 __attribute__((target("avx2")))
#include <immintrin.h>
#else
#define NORVALIN_HAVE_AVX2_NARROW 0
#endif

namespace Norvalin {
namespace kernels {

#if NORVALIN_HAVE_AVX2_NARROW

namespace {

/// Elements k and k + 1 of rows r and r + 2 (rows lda apart from `row`): the low and
/// high halves of one ymm register.
NORVALIN_TARGET_AVX2 NORVALIN_ALWAYS_INLINE __m256d pair_of_rows(const double* row,
                                                                 std::size_t lda) {
    // Two broadcast loads and a blend: the loads need no shuffle unit, the blend any.
    return _mm256_blend_pd(_mm256_broadcast_pd(reinterpret_cast<const __m128d*>(row)),
                           _mm256_broadcast_pd(reinterpret_cast<const __m128d*>(row + 2 * lda)),
                           0xc);
}

/// 4 G rows of out = 4 G rows of a (lda apart) times b (n x W). Group g's vector for
/// column j holds rows 4 g .. 4 g + 3 of that column, lane by lane.
template <int W, int G>
NORVALIN_TARGET_AVX2 NORVALIN_ALWAYS_INLINE void thin_group_avx2(double* out, const double* a,
                                                                 std::size_t lda, const double* b,
                                                                 int n) {
    __m256d sum[G][W];
    NORVALIN_UNROLL
    for (int g = 0; g < G; ++g) {
        NORVALIN_UNROLL
        for (int j = 0; j < W; ++j) {
            sum[g][j] = _mm256_setzero_pd();
        }
    }
    // Single steps up to a cache line boundary of row 0, rounds of eight steps, then
    // single steps to the end: in a round each row's eight elements are one cache line,
    // used up at once, so rows a power of two apart, which share a set of the L1 cache,
    // do not evict each other's lines between two rounds. The single steps are written
    // once; the loop passes through them twice.
    const int line = static_cast<int>(reinterpret_cast<std::uintptr_t>(a) / sizeof(double) % 8);
    int k = 0;
    int singles_end = std::min(n, (8 - line) % 8);
    for (;;) {
        for (; k < singles_end; ++k) {
            const double* bk = b + static_cast<std::size_t>(k) * W;
            NORVALIN_UNROLL
            for (int g = 0; g < G; ++g) {
                const double* r = a + 4 * g * lda + static_cast<std::size_t>(k);
                const __m256d column = _mm256_set_pd(r[3 * lda], r[2 * lda], r[lda], r[0]);
                NORVALIN_UNROLL
                for (int j = 0; j < W; ++j) {
                    const __m256d y = _mm256_broadcast_sd(bk + j);
                    sum[g][j] = _mm256_add_pd(sum[g][j], _mm256_mul_pd(column, y));
                }
            }
        }
        if (k == n) {
            break;
        }
        for (; k + 8 <= n; k += 8) {
            const double* bk = b + static_cast<std::size_t>(k) * W;
            const double* r = a + static_cast<std::size_t>(k);
            // Each row's line eight rounds ahead: the hardware prefetchers lose track of
            // this many streams a power of two apart (measured: a quarter more speed on
            // rows of 16 and 32 KiB).
            NORVALIN_UNROLL
            for (int q = 0; q < 4 * G; ++q) {
                // In integers: the address may lie past the end of a, which a prefetch
                // may name but a pointer may not.
                const std::uintptr_t ahead =
                    reinterpret_cast<std::uintptr_t>(r + q * lda) + 64 * sizeof(double);
                _mm_prefetch(reinterpret_cast<const char*>(ahead), _MM_HINT_T0);
            }
            NORVALIN_UNROLL
            for (int h = 0; h < 8; h += 2) {
                NORVALIN_UNROLL
                for (int g = 0; g < G; ++g) {
                    // t0 = r0[k+h], r0[k+h+1], r2[k+h], r2[k+h+1] of the group's rows
                    // r0 .. r3; t1 the same of rows 1 and 3. Unpacking gives the columns
                    // k + h and k + h + 1 of the block.
                    const double* row = r + 4 * g * lda + h;
                    const __m256d t0 = pair_of_rows(row, lda);
                    const __m256d t1 = pair_of_rows(row + lda, lda);
                    const __m256d even = _mm256_unpacklo_pd(t0, t1);
                    const __m256d odd = _mm256_unpackhi_pd(t0, t1);
                    NORVALIN_UNROLL
                    for (int j = 0; j < W; ++j) {
                        const __m256d y = _mm256_broadcast_sd(bk + h * W + j);
                        sum[g][j] = _mm256_add_pd(sum[g][j], _mm256_mul_pd(even, y));
                    }
                    NORVALIN_UNROLL
                    for (int j = 0; j < W; ++j) {
                        const __m256d y = _mm256_broadcast_sd(bk + (h + 1) * W + j);
                        sum[g][j] = _mm256_add_pd(sum[g][j], _mm256_mul_pd(odd, y));
                    }
                }
            }
        }
        singles_end = n;
    }
    NORVALIN_UNROLL
    for (int g = 0; g < G; ++g) {
        NORVALIN_UNROLL
        for (int j = 0; j < W; ++j) {
            alignas(32) double lanes[4];
            _mm256_store_pd(lanes, sum[g][j]);
            NORVALIN_UNROLL
            for (int l = 0; l < 4; ++l) {
                out[(4 * g + l) * W + j] = lanes[l];
            }
        }
    }
}

template <int W>
NORVALIN_TARGET_AVX2 void thin_avx2(double* out, const double* a, const double* b, int m, int n) {
    constexpr int G = W <= 4 ? 2 : 1;
    const std::size_t lda = static_cast<std::size_t>(n);
    int i = 0;
    for (; i + 4 * G <= m; i += 4 * G) {
        thin_group_avx2<W, G>(out + static_cast<std::size_t>(i) * W, a + i * lda, lda, b, n);
    }
    for (; i + 4 <= m; i += 4) {
        thin_group_avx2<W, 1>(out + static_cast<std::size_t>(i) * W, a + i * lda, lda, b, n);
    }
    for (; i < m; ++i) {
        thin_rows<W, 1>(out + static_cast<std::size_t>(i) * W, a + i * lda, lda, b, n);
    }
}

/// Columns of out that a short product finishes before the next: 8 KiB of partial sums a
/// row.
constexpr std::size_t kShortPanel = 1024;

/// Adds S steps of k (a at a(0, k0), b at b(k0, 0)) into R rows of out, eight columns
/// at a time; the last p mod 8 columns in plain code.
template <int R, int S>
NORVALIN_TARGET_AVX2 NORVALIN_ALWAYS_INLINE void short_pass_avx2(double* out, const double* a,
                                                                 std::size_t lda, const double* b,
                                                                 std::size_t ld, std::size_t j0,
                                                                 std::size_t j1, bool first) {
    __m256d x[R][S];
    for (int r = 0; r < R; ++r) {
        for (int s = 0; s < S; ++s) {
            x[r][s] = _mm256_broadcast_sd(a + r * lda + s);
        }
    }
    std::size_t j = j0;
    for (; j + 8 <= j1; j += 8) {
        __m256d lo[R], hi[R];
        for (int r = 0; r < R; ++r) {
            if (first) {
                lo[r] = _mm256_setzero_pd();
                hi[r] = _mm256_setzero_pd();
            } else {
                lo[r] = _mm256_loadu_pd(out + r * ld + j);
                hi[r] = _mm256_loadu_pd(out + r * ld + j + 4);
            }
        }
        for (int s = 0; s < S; ++s) {
            const __m256d b_lo = _mm256_loadu_pd(b + s * ld + j);
            const __m256d b_hi = _mm256_loadu_pd(b + s * ld + j + 4);
            for (int r = 0; r < R; ++r) {
                lo[r] = _mm256_add_pd(lo[r], _mm256_mul_pd(x[r][s], b_lo));
                hi[r] = _mm256_add_pd(hi[r], _mm256_mul_pd(x[r][s], b_hi));
            }
        }
        for (int r = 0; r < R; ++r) {
            _mm256_storeu_pd(out + r * ld + j, lo[r]);
            _mm256_storeu_pd(out + r * ld + j + 4, hi[r]);
        }
    }
    short_columns<R, S>(out, ld, a, lda, b, ld, j, j1, first);
}

template <int R>
NORVALIN_TARGET_AVX2 void short_avx2(double* out, const double* a, const double* b, int n, int p) {
    constexpr int S = short_steps<R>();
    const std::size_t lda = static_cast<std::size_t>(n);
    const std::size_t ld = static_cast<std::size_t>(p);
    // Panels of kShortPanel columns, each over the whole depth: the panel's partial sums
    // stay in the L1 cache while the rows of b stream past.
    for (std::size_t j0 = 0; j0 < ld; j0 += kShortPanel) {
        const std::size_t j1 = std::min(ld, j0 + kShortPanel);
        int k = 0;
        for (; k + S <= n; k += S) {
            short_pass_avx2<R, S>(out, a + k, lda, b + k * ld, ld, j0, j1, k == 0);
        }
        for (; k < n; ++k) {
            short_pass_avx2<R, 1>(out, a + k, lda, b + k * ld, ld, j0, j1, k == 0);
        }
    }
}

}  // namespace

NORVALIN_TARGET_AVX2 void multiply_thin_avx2(double* out, const double* a, const double* b, int m,
                                             int n, int p) {
    if (m <= 0 || p <= 0) {
        return;
    }
    if (n <= 0) {
        std::fill_n(out, static_cast<std::size_t>(m) * static_cast<std::size_t>(p), 0.0);
        return;
    }
    switch (p) {
        case 1:
            return thin_avx2<1>(out, a, b, m, n);
        case 2:
            return thin_avx2<2>(out, a, b, m, n);
        case 3:
            return thin_avx2<3>(out, a, b, m, n);
        case 4:
            return thin_avx2<4>(out, a, b, m, n);
        case 5:
            return thin_avx2<5>(out, a, b, m, n);
        case 6:
            return thin_avx2<6>(out, a, b, m, n);
        default:
            return multiply_avx2(out, a, b, m, n, p);
    }
}

NORVALIN_TARGET_AVX2 void multiply_short_avx2(double* out, const double* a, const double* b, int m,
                                              int n, int p) {
    if (m <= 0 || p <= 0) {
        return;
    }
    if (n <= 0) {
        std::fill_n(out, static_cast<std::size_t>(m) * static_cast<std::size_t>(p), 0.0);
        return;
    }
    switch (m) {
        case 1:
            return short_avx2<1>(out, a, b, n, p);
        case 2:
            return short_avx2<2>(out, a, b, n, p);
        case 3:
            return short_avx2<3>(out, a, b, n, p);
        case 4:
            return short_avx2<4>(out, a, b, n, p);
        default:
            return multiply_avx2(out, a, b, m, n, p);
    }
}

#else

void multiply_thin_avx2(double* out, const double* a, const double* b, int m, int n, int p) {
    multiply_thin_generic(out, a, b, m, n, p);
}

void multiply_short_avx2(double* out, const double* a, const double* b, int m, int n, int p) {
    multiply_short_generic(out, a, b, m, n, p);
}

#endif

}  // namespace kernels
}  // namespace Norvalin

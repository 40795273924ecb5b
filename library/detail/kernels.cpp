// SPDX-License-Identifier: MIT
#include "kernels.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cstddef>

// The AVX2 variants need GCC or clang on x86; elsewhere, and in a build that defines
// NORVALIN_NO_AVX2, they forward to the generic ones and are never selected.
#if !defined(NORVALIN_NO_AVX2) && (defined(__GNUC__) || defined(__clang__)) && \
    (defined(__x86_64__) || defined(__i386__))
#define NORVALIN_HAVE_AVX2_VARIANTS 1
#define NORVALIN_TARGET_AVX2 __attribute__((target("avx2")))
#include <immintrin.h>
#else
#define NORVALIN_HAVE_AVX2_VARIANTS 0
#define NORVALIN_TARGET_AVX2
#endif

#if defined(__GNUC__) || defined(__clang__)
#define NORVALIN_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define NORVALIN_ALWAYS_INLINE inline
#endif

namespace Norvalin {
namespace kernels {

namespace {

// The product is blocked for the caches, and the blocking keeps the bits of the textbook
// loop: every element of out starts at +0.0 and adds its rounded products a(i,k) * b(k,j)
// one at a time in increasing k. A k-block ends by storing the element's partial sum, a
// double, in out, and the next k-block (they run in increasing order) reloads it, so no
// extra rounding happens and no addition moves. Rows and columns are only split among
// register tiles and cache blocks, which never changes what any one element adds.
//
// Floating-point contraction is off for the whole library and the AVX2 variant is
// compiled without FMA: every product is rounded before it is added.

/// Rows of a that one pass over a packed strip of b serves (they stay in L2).
constexpr int kRowBlock = 96;

/// Bands of rows per thread that multiply_parallel aims for (fewer when the bands would
/// get shorter than kRowBlock rows).
constexpr long long kBandsPerThread = 4;

/// Register tile: kTileRows rows of out times a strip of Width columns.
constexpr int kTileRows = 6;

/// Rows k0 .. k0 + depth of columns j0 .. j0 + width of b, copied into a strip of
/// Width columns per row (the columns beyond width are 0.0 and their results dropped).
template <int Width>
NORVALIN_ALWAYS_INLINE void pack_strip(double* __restrict strip, const double* b, std::size_t ldb,
                                       int depth, int width) {
    for (int k = 0; k < depth; ++k) {
        const double* from = b + static_cast<std::size_t>(k) * ldb;
        double* to = strip + static_cast<std::size_t>(k) * Width;
        if (width == Width) {
            for (int j = 0; j < Width; ++j) {
                to[j] = from[j];
            }
            continue;
        }
        int j = 0;
        for (; j < width; ++j) {
            to[j] = from[j];
        }
        for (; j < Width; ++j) {
            to[j] = 0.0;
        }
    }
}

constexpr int kGenericWidth = 4;

#if defined(__GNUC__) || defined(__clang__)

/// Two doubles, one SSE2 or NEON register (pairs of scalars on targets without them).
typedef double Pair __attribute__((vector_size(16)));

NORVALIN_ALWAYS_INLINE Pair load_pair(const double* p) {
    Pair v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

NORVALIN_ALWAYS_INLINE void store_pair(double* p, Pair v) {
    __builtin_memcpy(p, &v, sizeof v);
}

/// Generic register tile: Rows x 4 elements of out in 2 * Rows two-lane vectors, written
/// with the compilers' vector types so that every target with 128-bit vectors (SSE2,
/// NEON) keeps the tile in registers and multiplies, then adds, two lanes at a time.
template <int Rows>
NORVALIN_ALWAYS_INLINE void tile_generic(double* out, std::size_t ldc, const double* a,
                                         std::size_t lda, const double* strip, int depth, int width,
                                         bool first) {
    Pair lo[Rows], hi[Rows];
    for (int r = 0; r < Rows; ++r) {
        double c[kGenericWidth] = {0.0, 0.0, 0.0, 0.0};
        for (int j = 0; !first && j < width; ++j) {
            c[j] = out[r * ldc + j];
        }
        lo[r] = load_pair(c);
        hi[r] = load_pair(c + 2);
    }
    for (int k = 0; k < depth; ++k) {
        const Pair b_lo = load_pair(strip + kGenericWidth * k);
        const Pair b_hi = load_pair(strip + kGenericWidth * k + 2);
        for (int r = 0; r < Rows; ++r) {
            const double ar = a[r * lda + k];
            const Pair av = {ar, ar};
            lo[r] = lo[r] + av * b_lo;
            hi[r] = hi[r] + av * b_hi;
        }
    }
    for (int r = 0; r < Rows; ++r) {
        if (width == kGenericWidth) {
            store_pair(out + r * ldc, lo[r]);
            store_pair(out + r * ldc + 2, hi[r]);
            continue;
        }
        double c[kGenericWidth];
        store_pair(c, lo[r]);
        store_pair(c + 2, hi[r]);
        for (int j = 0; j < width; ++j) {
            out[r * ldc + j] = c[j];
        }
    }
}

#else

/// Generic register tile: Rows x 4 elements of out in a local array.
template <int Rows>
NORVALIN_ALWAYS_INLINE void tile_generic(double* out, std::size_t ldc, const double* a,
                                         std::size_t lda, const double* strip, int depth, int width,
                                         bool first) {
    double c[Rows][kGenericWidth];
    for (int r = 0; r < Rows; ++r) {
        for (int j = 0; j < kGenericWidth; ++j) {
            c[r][j] = first || j >= width ? 0.0 : out[r * ldc + j];
        }
    }
    for (int k = 0; k < depth; ++k) {
        const double* bk = strip + static_cast<std::size_t>(k) * kGenericWidth;
        for (int r = 0; r < Rows; ++r) {
            const double ar = a[r * lda + k];
            for (int j = 0; j < kGenericWidth; ++j) {
                c[r][j] = c[r][j] + ar * bk[j];
            }
        }
    }
    for (int r = 0; r < Rows; ++r) {
        for (int j = 0; j < width; ++j) {
            out[r * ldc + j] = c[r][j];
        }
    }
}

#endif

struct GenericTile {
    static constexpr int kWidth = kGenericWidth;
    template <int Rows>
    static NORVALIN_ALWAYS_INLINE void run(double* out, std::size_t ldc, const double* a,
                                           std::size_t lda, const double* strip, int depth,
                                           int width, bool first) {
        tile_generic<Rows>(out, ldc, a, lda, strip, depth, width, first);
    }
};

/// The blocked product on rows of a and out: kb over k-blocks (increasing), then blocks
/// of kRowBlock rows, then strips of Tile::kWidth columns of b packed on the stack, then
/// register tiles of kTileRows rows.
template <class Tile>
NORVALIN_ALWAYS_INLINE void multiply_blocked(double* out, const double* a, const double* b, int m,
                                             int n, int p, int k_block) {
    constexpr int W = Tile::kWidth;
    if (m <= 0 || p <= 0) {
        return;
    }
    const std::size_t lda = static_cast<std::size_t>(n > 0 ? n : 0);
    const std::size_t ld = static_cast<std::size_t>(p);
    if (n <= 0) {
        std::fill_n(out, static_cast<std::size_t>(m) * ld, 0.0);
        return;
    }
    const int kc = k_block > 0 && k_block < kMaxKBlock ? k_block : kMaxKBlock;
    alignas(64) double strip[kMaxKBlock * W];
    for (int k0 = 0; k0 < n; k0 += kc) {
        const int depth = std::min(kc, n - k0);
        const bool first = k0 == 0;
        for (int i0 = 0; i0 < m; i0 += kRowBlock) {
            const int rows = std::min(kRowBlock, m - i0);
            for (int j0 = 0; j0 < p; j0 += W) {
                const int width = std::min(W, p - j0);
                pack_strip<W>(strip, b + static_cast<std::size_t>(k0) * ld + j0, ld, depth, width);
                const double* a_block = a + static_cast<std::size_t>(i0) * lda + k0;
                double* out_block = out + static_cast<std::size_t>(i0) * ld + j0;
                int i = 0;
                for (; i + kTileRows <= rows; i += kTileRows) {
                    Tile::template run<kTileRows>(out_block + i * ld, ld, a_block + i * lda, lda,
                                                  strip, depth, width, first);
                }
                double* o = out_block + i * ld;
                const double* ai = a_block + i * lda;
                switch (rows - i) {
                    case 5:
                        Tile::template run<5>(o, ld, ai, lda, strip, depth, width, first);
                        break;
                    case 4:
                        Tile::template run<4>(o, ld, ai, lda, strip, depth, width, first);
                        break;
                    case 3:
                        Tile::template run<3>(o, ld, ai, lda, strip, depth, width, first);
                        break;
                    case 2:
                        Tile::template run<2>(o, ld, ai, lda, strip, depth, width, first);
                        break;
                    case 1:
                        Tile::template run<1>(o, ld, ai, lda, strip, depth, width, first);
                        break;
                    default:
                        break;
                }
            }
        }
    }
}

#if NORVALIN_HAVE_AVX2_VARIANTS

/// AVX2 register tile: Rows x 8 elements of out in 2 * Rows ymm registers; each step of
/// k broadcasts a(i, k) and multiplies, then adds, two vectors of the strip. Columns
/// beyond width are masked off in the loads and stores of out.
template <int Rows>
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
            const __m256d ar = _mm256_broadcast_sd(a + r * lda + k);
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

struct Avx2Tile {
    static constexpr int kWidth = 8;
    // Not forced inline: the blocked driver that calls it is compiled for the default
    // target until it is inlined into the AVX2 variant.
    template <int Rows>
    static NORVALIN_TARGET_AVX2 void run(double* out, std::size_t ldc, const double* a,
                                         std::size_t lda, const double* strip, int depth, int width,
                                         bool first) {
        tile_avx2<Rows>(out, ldc, a, lda, strip, depth, width, first);
    }
};

#endif

NORVALIN_ALWAYS_INLINE void scale_body(double* v, long long count, double x) {
    for (long long i = 0; i < count; ++i) {
        v[i] = v[i] * x;
    }
}

}  // namespace

void multiply_generic_blocked(double* out, const double* a, const double* b, int m, int n, int p,
                              int k_block) {
    multiply_blocked<GenericTile>(out, a, b, m, n, p, k_block);
}

void multiply_generic(double* out, const double* a, const double* b, int m, int n, int p) {
    multiply_blocked<GenericTile>(out, a, b, m, n, p, kMaxKBlock);
}

void scale_generic(double* v, long long count, double x) {
    scale_body(v, count, x);
}

#if NORVALIN_HAVE_AVX2_VARIANTS
NORVALIN_TARGET_AVX2 void multiply_avx2_blocked(double* out, const double* a, const double* b,
                                                int m, int n, int p, int k_block) {
    multiply_blocked<Avx2Tile>(out, a, b, m, n, p, k_block);
}

NORVALIN_TARGET_AVX2 void multiply_avx2(double* out, const double* a, const double* b, int m, int n,
                                        int p) {
    multiply_blocked<Avx2Tile>(out, a, b, m, n, p, kMaxKBlock);
}
#else
void multiply_avx2_blocked(double* out, const double* a, const double* b, int m, int n, int p,
                           int k_block) {
    multiply_generic_blocked(out, a, b, m, n, p, k_block);
}

void multiply_avx2(double* out, const double* a, const double* b, int m, int n, int p) {
    multiply_generic(out, a, b, m, n, p);
}
#endif

NORVALIN_TARGET_AVX2 void scale_avx2(double* v, long long count, double x) {
    scale_body(v, count, x);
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

namespace {
std::atomic<bool> generic_for_testing{false};
}  // namespace

void use_generic_for_testing(bool on) {
    generic_for_testing.store(on, std::memory_order_relaxed);
}

void multiply(double* out, const double* a, const double* b, int m, int n, int p) {
    static const MultiplyFn chosen = avx2_available() ? multiply_avx2 : multiply_generic;
    const bool generic = generic_for_testing.load(std::memory_order_relaxed);
    (generic ? multiply_generic : chosen)(out, a, b, m, n, p);
}

void scale(double* v, long long count, double x) {
    static const ScaleFn chosen = avx2_available() ? scale_avx2 : scale_generic;
    const bool generic = generic_for_testing.load(std::memory_order_relaxed);
    (generic ? scale_generic : chosen)(v, count, x);
}

int product_team(int m, int n, int p, int threads) {
    if (threads <= 0) {
        threads = omp_get_max_threads();
    }
    if (m <= 0 || n <= 0 || p <= 0) {
        return 1;
    }
    const double work = 2.0 * m * n * p;
    const double by_work = work / kMinFlopsPerThread;
    const int by_rows = (m + kTileRows - 1) / kTileRows;
    int team = std::min(threads, by_rows);
    if (by_work < team) {
        team = static_cast<int>(by_work);
    }
    return team > 1 ? team : 1;
}

void multiply_parallel(MultiplyFn kernel, double* out, const double* a, const double* b, int m,
                       int n, int p, int team) {
    if (team <= 1 || m <= 1) {
        kernel(out, a, b, m, n, p);
        return;
    }
    const std::size_t lda = static_cast<std::size_t>(n > 0 ? n : 0);
    const std::size_t ld = static_cast<std::size_t>(p > 0 ? p : 0);
    const long long rows = m;
    // The rows are cut into bands of whole register tiles, a few per thread and at least
    // kRowBlock rows where there are enough, and the threads take bands as they finish
    // their last one: a thread that loses its processor to another process holds up only
    // its own band. Each band is one call of the kernel, so each element is still
    // computed by one thread exactly as on one thread, whatever thread takes it.
    const long long per_thread = (rows + team - 1) / team;
    long long band = std::max<long long>(kRowBlock, per_thread / kBandsPerThread);
    band = std::min(band, per_thread);
    band = (band + kTileRows - 1) / kTileRows * kTileRows;
    const long long bands = (rows + band - 1) / band;
#pragma omp parallel for num_threads(team) schedule(dynamic, 1)
    for (long long i = 0; i < bands; ++i) {
        const long long begin = i * band;
        const long long end = std::min(rows, begin + band);
        kernel(out + static_cast<std::size_t>(begin) * ld,
               a + static_cast<std::size_t>(begin) * lda, b, static_cast<int>(end - begin), n, p);
    }
}

// No restrict: out may be a or b, and the compiler keeps the forward element order.
void add(double* out, const double* a, const double* b, long long count) {
    for (long long i = 0; i < count; ++i) {
        out[i] = a[i] + b[i];
    }
}

void sub(double* out, const double* a, const double* b, long long count) {
    for (long long i = 0; i < count; ++i) {
        out[i] = a[i] - b[i];
    }
}

}  // namespace kernels
}  // namespace Norvalin

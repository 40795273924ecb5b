// SPDX-License-Identifier: MIT
// Norvalin internal: the blocked product loops, free of any instruction set. Every
// variant (variant_generic.cpp, variant_avx2.cpp, ...) compiles them around its own
// register tile. Not installed, not part of the public interface.
//
// Purpose
//   multiply_blocked<Tile> computes out = a (m x n) times b (n x p), all row-major and
//   tightly packed, with the bits of the textbook i-j-k loop: every element of out starts
//   at +0.0 and adds its rounded products a(i, k) * b(k, j) one at a time in increasing
//   k. Rows and columns are only split among register tiles and cache blocks, which never
//   changes what any one element adds.
//
// Arguments
//   out      m x p, written; shares no storage with a or b.
//   a, b     m x n and n x p, read.
//   m, n, p  the shape; m <= 0 or p <= 0 writes nothing, n <= 0 writes m x p zeros.
//   k_block  the depth of a k-block, 1 .. kMaxKBlock; any other value means kMaxKBlock
//            (at most kStackKBlock when the strip is on the stack). The bits do not
//            depend on it; small blocks let the tests cross block boundaries in small
//            products.
//   Tile     the register tile: a constant kWidth (the columns of one strip of b) and
//            `template <int Rows, bool Packed> static void run(out, ldc, a, lda, strip,
//            depth, width, first)`, which adds Rows x kWidth elements of out over `depth`
//            steps of k, starting from +0.0 when `first`, else from the partial sums
//            stored in out, and stores only the first `width` columns. Element (r, k) of
//            a is a_element<Packed>(a, lda, r, k): a[r * lda + k], or in a packed panel
//            a[k * kTileRows + r].
//
// Refusal
//   None, and nothing is thrown. Products deeper than kStackKBlock pack their operands
//   into thread_packing(), this thread's bounded buffer on the heap: per k-block, a panel
//   of up to kColumnBlock columns of b, cut into strips; per block of rows, those rows of
//   a, cut into panels of kTileRows rows. When that buffer cannot be had the product runs
//   unpacked: the strip of b lives in thread_strip(), this thread's smaller buffer (no
//   worker's stack has room for it: OpenMP stacks may be as small as
//   OMP_STACKSIZE=16K), and when that cannot be had either, and for depths of at most
//   kStackKBlock, a strip of 2 KiB on the stack serves instead, with k-blocks of
//   stack_k_block<kWidth>(): the same bits on every path.
//
// Order of operations
//   1. k-blocks of k_block in increasing order. A k-block ends by storing each element's
//      partial sum, a double, in out, and the next k-block reloads it: no extra rounding
//      happens and no addition moves;
//   2. packed: within a k-block, panels of kColumnBlock columns of b, packed once;
//   3. within those, blocks of kRowBlock rows of a (they stay in L2 while a strip of b
//      serves them), packed when b is;
//   4. within those, strips of kWidth columns of b, packed into the strip when b is not
//      packed yet (columns beyond the matrix are 0.0 and their results dropped);
//   5. within a strip, register tiles of kTileRows rows, then one tile of the remaining
//      1 to 5 rows.
//   Packing only moves elements: every path adds the same products in the same order.
//   Floating-point contraction is off for the whole library and no variant is compiled
//   with FMA: every product is rounded before it is added.
#ifndef NORVALIN_DETAIL_BLOCKED_PRODUCT_H
#define NORVALIN_DETAIL_BLOCKED_PRODUCT_H

#include <algorithm>
#include <cstddef>

#include "arrays.h"  // NORVALIN_ALWAYS_INLINE

namespace Norvalin {
namespace kernels {

/// Largest k-block of the product, and the one the variants use: the depth of the strip
/// of b in thread_strip() and of the panels in thread_packing().
constexpr int kMaxKBlock = 256;

/// Widest register tile (Tile::kWidth) of any variant.
constexpr int kMaxStripWidth = 16;

/// Depth of the strip on the stack: for products of at most this depth, which need no
/// heap buffer, and for the thread whose heap buffers cannot be had (tiles wider than 8
/// columns take shallower k-blocks on the stack: stack_k_block).
constexpr int kStackKBlock = 32;

/// Doubles in the strip on the stack: 2 KiB.
constexpr int kStackStripDoubles = kStackKBlock * 8;

/// The k-block of the strip on the stack for tiles of Width columns.
template <int Width>
constexpr int stack_k_block() {
    return kStackStripDoubles / Width < kStackKBlock ? kStackStripDoubles / Width : kStackKBlock;
}

/// This thread's strip of kMaxKBlock x kMaxStripWidth doubles, 64-byte aligned:
/// allocated without throwing on the thread's first call, kept until the thread ends.
/// nullptr when it cannot be had (tried again on the next call), or while refused by
/// refuse_heap_strip_for_testing.
double* thread_strip();

/// While `refuse` is true, thread_strip() returns nullptr on every thread, so that the
/// tests reach the stack strip of large products. Not for use outside tests: it is a
/// process-wide switch.
void refuse_heap_strip_for_testing(bool refuse);

/// Rows of a that one pass over a packed strip of b serves (they stay in L2).
constexpr int kRowBlock = 96;

/// Register tile: kTileRows rows of out times a strip of Tile::kWidth columns.
constexpr int kTileRows = 6;

/// Columns of b packed at once per k-block: a multiple of every tile's width.
constexpr int kColumnBlock = 512;

/// Doubles of thread_packing(): a kMaxKBlock x kColumnBlock panel of b, then a
/// kRowBlock x kMaxKBlock block of a (1.2 MiB in all).
constexpr std::size_t kPackingDoubles =
    static_cast<std::size_t>(kMaxKBlock) * (kColumnBlock + kRowBlock);

/// This thread's packing buffer of kPackingDoubles doubles, 64-byte aligned: allocated
/// without throwing on the thread's first call, kept until the thread ends. nullptr when
/// it cannot be had (tried again on the next call), or while refused by
/// refuse_packing_for_testing.
double* thread_packing();

/// While `refuse` is true, thread_packing() returns nullptr on every thread, so that the
/// tests reach the unpacked path of large products. Not for use outside tests: it is a
/// process-wide switch.
void refuse_packing_for_testing(bool refuse);

/// Element (r, k) of the rows of a that a register tile reads: rows lda apart, or a
/// packed panel of kTileRows rows, k-major.
template <bool Packed>
NORVALIN_ALWAYS_INLINE const double* a_element(const double* a, std::size_t lda, int r, int k) {
    return Packed ? a + static_cast<std::size_t>(k) * kTileRows + r
                  : a + static_cast<std::size_t>(r) * lda + k;
}

/// Rows 0 .. depth - 1 of columns 0 .. width - 1 of b (rows ldb apart), copied into a
/// strip of Width columns per row, the columns beyond width 0.0.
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

/// Rows 0 .. rows - 1 of columns 0 .. depth - 1 of a (rows lda apart), copied into
/// panels of kTileRows rows, k-major: element (r, k) of panel q at q * kTileRows * depth
/// + k * kTileRows + (r - q * kTileRows). The last panel's missing rows are not written.
NORVALIN_ALWAYS_INLINE void pack_rows(double* __restrict panels, const double* a, std::size_t lda,
                                      int rows, int depth) {
    for (int i = 0; i < rows; i += kTileRows) {
        const int count = std::min(kTileRows, rows - i);
        double* to = panels + static_cast<std::size_t>(i) * depth;
        const double* from = a + static_cast<std::size_t>(i) * lda;
        if (count == kTileRows) {
            for (int k = 0; k < depth; ++k) {
                for (int r = 0; r < kTileRows; ++r) {
                    to[k * kTileRows + r] = from[r * lda + k];
                }
            }
            continue;
        }
        for (int k = 0; k < depth; ++k) {
            for (int r = 0; r < count; ++r) {
                to[k * kTileRows + r] = from[r * lda + k];
            }
        }
    }
}

/// Asks the caches for `count` rows of `width` elements of out, rows ld apart, that a
/// register tile is about to load and store (a hint: no element is read or written).
NORVALIN_ALWAYS_INLINE void prefetch_rows(const double* out, std::size_t ld, int count, int width) {
#if defined(__GNUC__) || defined(__clang__)
    for (int r = 0; r < count; ++r) {
        __builtin_prefetch(out + r * ld, 1, 3);
        __builtin_prefetch(out + r * ld + width - 1, 1, 3);
    }
#else
    (void)out, (void)ld, (void)count, (void)width;
#endif
}

/// The register tiles of one block of `rows` rows times one strip: whole tiles, then the
/// remaining 1 to 5 rows. `a` holds the block's rows (lda apart) or, Packed, its panels.
/// While one tile runs, the rows of out of the next one are fetched: they come from
/// memory, in rows too far apart for the processor to foresee.
template <class Tile, bool Packed>
NORVALIN_ALWAYS_INLINE void run_tiles(double* out, std::size_t ld, const double* a,
                                      std::size_t lda, const double* strip, int rows, int depth,
                                      int width, bool first) {
    // Where tile i's rows of a start: i rows down, or i / kTileRows panels on.
    const std::size_t a_step = Packed ? static_cast<std::size_t>(depth) : lda;
    int i = 0;
    for (; i + kTileRows <= rows; i += kTileRows) {
        const int next = std::min(kTileRows, rows - i - kTileRows);
        if (next > 0) {
            prefetch_rows(out + (i + kTileRows) * ld, ld, next, width);
        }
        Tile::template run<kTileRows, Packed>(out + i * ld, ld, a + i * a_step, lda, strip, depth,
                                              width, first);
    }
    double* o = out + i * ld;
    const double* ai = a + i * a_step;
    switch (rows - i) {
        case 5:
            Tile::template run<5, Packed>(o, ld, ai, lda, strip, depth, width, first);
            break;
        case 4:
            Tile::template run<4, Packed>(o, ld, ai, lda, strip, depth, width, first);
            break;
        case 3:
            Tile::template run<3, Packed>(o, ld, ai, lda, strip, depth, width, first);
            break;
        case 2:
            Tile::template run<2, Packed>(o, ld, ai, lda, strip, depth, width, first);
            break;
        case 1:
            Tile::template run<1, Packed>(o, ld, ai, lda, strip, depth, width, first);
            break;
        default:
            break;
    }
}

/// The packed product: b and a copied into `packing` (kPackingDoubles doubles) block by
/// block, k-blocks of kc (1 .. kMaxKBlock). A panel of b no wider than one strip serves
/// each row of a once, and those rows are read in place.
template <class Tile>
NORVALIN_ALWAYS_INLINE void multiply_packed(double* out, const double* a, const double* b, int m,
                                            int n, int p, int kc, double* packing) {
    constexpr int W = Tile::kWidth;
    static_assert(kColumnBlock % W == 0, "a panel of b is whole strips");
    const std::size_t lda = static_cast<std::size_t>(n);
    const std::size_t ld = static_cast<std::size_t>(p);
    double* const b_panel = packing;
    double* const a_panels = packing + static_cast<std::size_t>(kMaxKBlock) * kColumnBlock;
    for (long long k0 = 0; k0 < n; k0 += kc) {
        const int depth = static_cast<int>(std::min<long long>(kc, n - k0));
        const bool first = k0 == 0;
        const std::size_t strip_size = static_cast<std::size_t>(depth) * W;
        for (long long j0 = 0; j0 < p; j0 += kColumnBlock) {
            const int columns = static_cast<int>(std::min<long long>(kColumnBlock, p - j0));
            const double* b_block = b + static_cast<std::size_t>(k0) * ld + j0;
            for (int j = 0; j < columns; j += W) {
                pack_strip<W>(b_panel + static_cast<std::size_t>(j / W) * strip_size, b_block + j,
                              ld, depth, std::min(W, columns - j));
            }
            for (long long i0 = 0; i0 < m; i0 += kRowBlock) {
                const int rows = static_cast<int>(std::min<long long>(kRowBlock, m - i0));
                const double* a_block = a + static_cast<std::size_t>(i0) * lda + k0;
                double* out_block = out + static_cast<std::size_t>(i0) * ld + j0;
                if (columns <= W) {  // one strip: the rows of a serve once, unpacked
                    run_tiles<Tile, false>(out_block, ld, a_block, lda, b_panel, rows, depth,
                                           columns, first);
                    continue;
                }
                pack_rows(a_panels, a_block, lda, rows, depth);
                for (int j = 0; j < columns; j += W) {
                    run_tiles<Tile, true>(out_block + j, ld, a_panels, lda,
                                          b_panel + static_cast<std::size_t>(j / W) * strip_size,
                                          rows, depth, std::min(W, columns - j), first);
                }
            }
        }
    }
}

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
    static_assert(W <= kMaxStripWidth, "the heap strip is kMaxStripWidth wide");
    int kc = k_block > 0 && k_block < kMaxKBlock ? k_block : kMaxKBlock;
    if (n > kStackKBlock) {
        if (double* packing = thread_packing()) {
            multiply_packed<Tile>(out, a, b, m, n, p, kc, packing);
            return;
        }
    }
    // Unpacked: deep products pack strips of b into this thread's heap strip; shallow
    // ones, and a thread that has none, into the stack strip, in k-blocks that fit it
    // (the same bits).
    constexpr int kStackDepth = stack_k_block<W>();
    alignas(64) double stack_strip[kStackDepth * W];
    double* strip = kc > kStackDepth && n > kStackDepth ? thread_strip() : nullptr;
    if (strip == nullptr) {
        strip = stack_strip;
        kc = std::min(kc, kStackDepth);
    }
    // The block counters are 64-bit: a dimension near INT_MAX plus a block would
    // overflow an int.
    for (long long k0 = 0; k0 < n; k0 += kc) {
        const int depth = static_cast<int>(std::min<long long>(kc, n - k0));
        const bool first = k0 == 0;
        for (long long i0 = 0; i0 < m; i0 += kRowBlock) {
            const int rows = static_cast<int>(std::min<long long>(kRowBlock, m - i0));
            for (long long j0 = 0; j0 < p; j0 += W) {
                const int width = static_cast<int>(std::min<long long>(W, p - j0));
                pack_strip<W>(strip, b + static_cast<std::size_t>(k0) * ld + j0, ld, depth, width);
                run_tiles<Tile, false>(out + static_cast<std::size_t>(i0) * ld + j0, ld,
                                       a + static_cast<std::size_t>(i0) * lda + k0, lda, strip,
                                       rows, depth, width, first);
            }
        }
    }
}

}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_BLOCKED_PRODUCT_H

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
//            `template <int Rows> static void run(out, ldc, a, lda, strip, depth, width,
//            first)`, which adds Rows x kWidth elements of out over `depth` steps of k,
//            starting from +0.0 when `first`, else from the partial sums stored in out,
//            and stores only the first `width` columns.
//
// Refusal
//   None, and nothing is thrown. The strip of b lives in thread_strip(), this thread's
//   buffer on the heap (no worker's stack has room for it: OpenMP stacks may be as
//   small as OMP_STACKSIZE=16K). For depths of at most kStackKBlock, and when that
//   buffer cannot be had, a strip of kStackKBlock x kWidth doubles on the stack (2 KiB)
//   serves instead, with k-blocks of kStackKBlock: the same bits.
//
// Order of operations
//   1. k-blocks of k_block in increasing order. A k-block ends by storing each element's
//      partial sum, a double, in out, and the next k-block reloads it: no extra rounding
//      happens and no addition moves;
//   2. within a k-block, blocks of kRowBlock rows of a (they stay in L2 while a strip of
//      b serves them);
//   3. within those, strips of kWidth columns of b, packed into the strip (columns
//      beyond the matrix are 0.0 and their results dropped);
//   4. within a strip, register tiles of kTileRows rows, then one tile of the remaining
//      1 to 5 rows.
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
/// of b in thread_strip().
constexpr int kMaxKBlock = 256;

/// Widest register tile (Tile::kWidth) of any variant.
constexpr int kMaxStripWidth = 8;

/// Depth of the strip on the stack: for products of at most this depth, which need no
/// heap buffer, and for the thread whose heap strip cannot be had.
constexpr int kStackKBlock = 32;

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
    // Deep products pack into this thread's heap strip; shallow ones, and a thread that
    // has none, into the stack strip, in k-blocks that fit it (the same bits).
    alignas(64) double stack_strip[kStackKBlock * W];
    double* strip = kc > kStackKBlock && n > kStackKBlock ? thread_strip() : nullptr;
    if (strip == nullptr) {
        strip = stack_strip;
        kc = std::min(kc, kStackKBlock);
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

}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_BLOCKED_PRODUCT_H

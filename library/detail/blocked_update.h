// SPDX-License-Identifier: MIT
// Norvalin internal: the blocked update loops, c = c - a b in one pass, free of any
// instruction set. Every variant compiles them around its own register tile, as it
// compiles the product of blocked_product.h. Not installed, not part of the public
// interface.
//
// Purpose
//   subtract_blocked<Tile> computes c = c - a (m x n) times b (n x p), with the bits of
//   the product of blocked_product.h followed by a pass of subtractions: every element's
//   sum starts at +0.0 and adds its rounded products a(i, k) * b(k, j) one at a time in
//   increasing k, and once complete is subtracted from c(i, j), c(i, j) = c(i, j) - sum,
//   in the register tile that holds it.
//
// Arguments
//   c, ldc   m x p, rows ldc apart (ldc >= p), updated; shares no storage with a, b or
//            work.
//   a, lda   m x n, rows lda apart (lda >= n), read.
//   b, ldb   n x p, rows ldb apart (ldb >= p), read.
//   m, n, p  the shape; m <= 0 or p <= 0 reads and writes nothing; n <= 0 makes every
//            sum +0.0, so c(i, j) = c(i, j) - 0.0.
//   k_block  as in blocked_product.h: 1 .. kMaxKBlock, any other value kMaxKBlock; the
//            bits do not depend on it.
//   work     m x p doubles, rows p apart, shares no storage with c, a or b. It holds the
//            partial sums between k-blocks when the sum takes more than one; its contents
//            afterwards are unspecified. A single k-block never touches it.
//   Tile     the register tile of blocked_product.h (kWidth, run), and
//            `template <int Rows, bool Packed> static void run_subtract(c, ldc, work, ldw,
//            a, lda, strip, depth, width, first)`: as run, starting from +0.0 when
//            `first`, else from the partial sums stored in work (rows ldw apart), and
//            once the `depth` steps are added, c = c - sum for the first `width` columns
//            of Rows rows of c (rows ldc apart); work is not written.
//
// Refusal
//   None, and nothing is thrown. The buffers are those of the product, with its
//   fallbacks when they cannot be had (blocked_product.h): the same bits on every path.
//
// Order of operations
//   The k-blocks, panels, row blocks, strips and register tiles of the product
//   (blocked_product.h), with every stride its own. Every k-block but the last stores
//   each element's partial sum, a double, in work, and the next one reloads it, as the
//   product does in out; in the last k-block the register tile adds the remaining
//   products, then loads c, subtracts and stores c. No sum is rounded other than the
//   product's, and each element of c loses exactly one sum.
#ifndef NORVALIN_DETAIL_BLOCKED_UPDATE_H
#define NORVALIN_DETAIL_BLOCKED_UPDATE_H

#include <algorithm>
#include <cstddef>

#include "blocked_product.h"

namespace Norvalin {
namespace kernels {

/// The register tiles of one block of `rows` rows times one strip, in the last k-block:
/// each subtracts its sums from c. As run_tiles, fetching the next tile's rows of c.
template <class Tile, bool Packed>
NORVALIN_ALWAYS_INLINE void run_subtract_tiles(double* c, std::size_t ldc, const double* work,
                                               std::size_t ldw, const double* a, std::size_t lda,
                                               const double* strip, int rows, int depth, int width,
                                               bool first) {
    const std::size_t a_step = Packed ? static_cast<std::size_t>(depth) : lda;
    int i = 0;
    for (; i + kTileRows <= rows; i += kTileRows) {
        const int next = std::min(kTileRows, rows - i - kTileRows);
        if (next > 0) {
            prefetch_rows(c + (i + kTileRows) * ldc, ldc, next, width);
        }
        Tile::template run_subtract<kTileRows, Packed>(
            c + i * ldc, ldc, work + i * ldw, ldw, a + i * a_step, lda, strip, depth, width, first);
    }
    double* ci = c + i * ldc;
    const double* wi = work + i * ldw;
    const double* ai = a + i * a_step;
    switch (rows - i) {
        case 5:
            Tile::template run_subtract<5, Packed>(ci, ldc, wi, ldw, ai, lda, strip, depth, width,
                                                   first);
            break;
        case 4:
            Tile::template run_subtract<4, Packed>(ci, ldc, wi, ldw, ai, lda, strip, depth, width,
                                                   first);
            break;
        case 3:
            Tile::template run_subtract<3, Packed>(ci, ldc, wi, ldw, ai, lda, strip, depth, width,
                                                   first);
            break;
        case 2:
            Tile::template run_subtract<2, Packed>(ci, ldc, wi, ldw, ai, lda, strip, depth, width,
                                                   first);
            break;
        case 1:
            Tile::template run_subtract<1, Packed>(ci, ldc, wi, ldw, ai, lda, strip, depth, width,
                                                   first);
            break;
        default:
            break;
    }
}

/// One block of rows times one strip in one k-block: into work (partial sums) unless it
/// is the last k-block, whose tiles subtract from c.
template <class Tile, bool Packed>
NORVALIN_ALWAYS_INLINE void update_tiles(double* c, std::size_t ldc, double* work, std::size_t ldw,
                                         const double* a, std::size_t lda, const double* strip,
                                         int rows, int depth, int width, bool first, bool last) {
    if (last) {
        run_subtract_tiles<Tile, Packed>(c, ldc, work, ldw, a, lda, strip, rows, depth, width,
                                         first);
    } else {
        run_tiles<Tile, Packed>(work, ldw, a, lda, strip, rows, depth, width, first);
    }
}

/// The packed update: as multiply_packed, with strides, and partial sums in work.
template <class Tile>
NORVALIN_ALWAYS_INLINE void subtract_packed(double* c, std::size_t ldc, const double* a,
                                            std::size_t lda, const double* b, std::size_t ldb,
                                            int m, int n, int p, int kc, double* work,
                                            double* packing) {
    constexpr int W = Tile::kWidth;
    static_assert(kColumnBlock % W == 0, "a panel of b is whole strips");
    const std::size_t ldw = static_cast<std::size_t>(p);
    double* const b_panel = packing;
    double* const a_panels = packing + static_cast<std::size_t>(kMaxKBlock) * kColumnBlock;
    for (long long k0 = 0; k0 < n; k0 += kc) {
        const int depth = static_cast<int>(std::min<long long>(kc, n - k0));
        const bool first = k0 == 0;
        const bool last = k0 + depth >= n;
        const std::size_t strip_size = static_cast<std::size_t>(depth) * W;
        for (long long j0 = 0; j0 < p; j0 += kColumnBlock) {
            const int columns = static_cast<int>(std::min<long long>(kColumnBlock, p - j0));
            const double* b_block = b + static_cast<std::size_t>(k0) * ldb + j0;
            for (int j = 0; j < columns; j += W) {
                pack_strip<W>(b_panel + static_cast<std::size_t>(j / W) * strip_size, b_block + j,
                              ldb, depth, std::min(W, columns - j));
            }
            for (long long i0 = 0; i0 < m; i0 += kRowBlock) {
                const int rows = static_cast<int>(std::min<long long>(kRowBlock, m - i0));
                const double* a_block = a + static_cast<std::size_t>(i0) * lda + k0;
                double* c_block = c + static_cast<std::size_t>(i0) * ldc + j0;
                double* w_block = work + static_cast<std::size_t>(i0) * ldw + j0;
                if (columns <= W) {  // one strip: the rows of a serve once, unpacked
                    update_tiles<Tile, false>(c_block, ldc, w_block, ldw, a_block, lda, b_panel,
                                              rows, depth, columns, first, last);
                    continue;
                }
                pack_rows(a_panels, a_block, lda, rows, depth);
                for (int j = 0; j < columns; j += W) {
                    update_tiles<Tile, true>(c_block + j, ldc, w_block + j, ldw, a_panels, lda,
                                             b_panel + static_cast<std::size_t>(j / W) * strip_size,
                                             rows, depth, std::min(W, columns - j), first, last);
                }
            }
        }
    }
}

template <class Tile>
NORVALIN_ALWAYS_INLINE void subtract_blocked(double* c, std::size_t ldc, const double* a,
                                             std::size_t lda, const double* b, std::size_t ldb,
                                             int m, int n, int p, int k_block, double* work) {
    constexpr int W = Tile::kWidth;
    if (m <= 0 || p <= 0) {
        return;
    }
    if (n <= 0) {
        // Read through volatile: the subtraction of an empty sum is not folded away (it
        // quietens a signalling NaN, as the two passes do).
        volatile double empty_sum = 0.0;
        const double zero = empty_sum;
        for (int i = 0; i < m; ++i) {
            double* ci = c + static_cast<std::size_t>(i) * ldc;
            for (int j = 0; j < p; ++j) {
                ci[j] = ci[j] - zero;
            }
        }
        return;
    }
    static_assert(W <= kMaxStripWidth, "the heap strip is kMaxStripWidth wide");
    const std::size_t ldw = static_cast<std::size_t>(p);
    int kc = k_block > 0 && k_block < kMaxKBlock ? k_block : kMaxKBlock;
    if (n > kStackKBlock) {
        if (double* packing = thread_packing()) {
            subtract_packed<Tile>(c, ldc, a, lda, b, ldb, m, n, p, kc, work, packing);
            return;
        }
    }
    // Unpacked, as the product: the heap strip for deep updates, else the stack strip in
    // k-blocks that fit it.
    constexpr int kStackDepth = stack_k_block<W>();
    alignas(64) double stack_strip[kStackDepth * W];
    double* strip = kc > kStackDepth && n > kStackDepth ? thread_strip() : nullptr;
    if (strip == nullptr) {
        strip = stack_strip;
        kc = std::min(kc, kStackDepth);
    }
    for (long long k0 = 0; k0 < n; k0 += kc) {
        const int depth = static_cast<int>(std::min<long long>(kc, n - k0));
        const bool first = k0 == 0;
        const bool last = k0 + depth >= n;
        for (long long i0 = 0; i0 < m; i0 += kRowBlock) {
            const int rows = static_cast<int>(std::min<long long>(kRowBlock, m - i0));
            for (long long j0 = 0; j0 < p; j0 += W) {
                const int width = static_cast<int>(std::min<long long>(W, p - j0));
                pack_strip<W>(strip, b + static_cast<std::size_t>(k0) * ldb + j0, ldb, depth,
                              width);
                update_tiles<Tile, false>(c + static_cast<std::size_t>(i0) * ldc + j0, ldc,
                                          work + static_cast<std::size_t>(i0) * ldw + j0, ldw,
                                          a + static_cast<std::size_t>(i0) * lda + k0, lda, strip,
                                          rows, depth, width, first, last);
            }
        }
    }
}

}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_BLOCKED_UPDATE_H

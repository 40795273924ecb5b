// SPDX-License-Identifier: MIT
// Norvalin internal: the packed b that the product's team shares. Not installed, not part
// of the public interface.
//
// Purpose
//   multiply_on_team_panel computes out = a (m x n) times b (n x p) on a team of `team`
//   threads, with b packed once for the whole team: b is cut into slabs of whole columns
//   (every k, so that each element's whole sum lies in one slab), the team packs each
//   slab's (k-block, strip) pieces into a shared buffer, and then every thread runs bands
//   of rows of a against the packed slab, packing only its own rows of a (in its
//   thread_packing() buffer, blocked_product.h).
//   multiply_on_panel<Tile> is one such band: what a variant compiles around its
//   register tile (PanelKernel).
//
// Arguments
//   kernel       the variant's PanelKernel (panel_kernel_for).
//   out, a, b    row-major and tightly packed; out shares no storage with a or b.
//   m, n, p      the shape, each at least 1.
//   team         threads, at least 2.
//   band         rows of a band, a multiple of kTileRows.
//
// Refusal
//   multiply_on_team_panel returns false, having read and written nothing, when the
//   shared buffer cannot be had (allocated without throwing; refused by
//   refuse_team_panel_for_testing) or one strip of n rows does not fit a slab: the caller
//   then runs its bands with their own packing, the same bits. Nothing is thrown. A
//   thread without its thread_packing() buffer reads its rows of a in place.
//
// Order of operations
//   Slab s covers columns s w .. s w + w - 1 (w: the most whole strips of n rows that a
//   slab holds, or all of p). Its packed form, per k-block of kMaxKBlock in increasing k:
//   the k-block's strips one after another, each depth x kWidth, as pack_strip leaves
//   them (columns beyond p are 0.0 and their results dropped). The work is one queue
//   that the threads take from a shared counter, one piece at a time: the pieces of
//   slab 0, then for each slab s half its bands, the pieces of slab s + 1, the other half
//   of its bands. Two buffers take turns: a band of slab s waits until every piece of s
//   is packed, a piece of slab s + 2 until every band of slab s is done, and everything
//   waited for is earlier in the queue, so the team always moves on. Each band is the
//   rows of one band times the slab's columns, every k-block in increasing order, so each
//   element is computed by one thread from +0.0 in increasing k: the bits of one thread.
#ifndef NORVALIN_DETAIL_TEAM_PANEL_H
#define NORVALIN_DETAIL_TEAM_PANEL_H

#include <cstddef>

#include "blocked_product.h"
#include "variants.h"

namespace Norvalin {
namespace kernels {

/// Doubles of one of the two slabs of the shared buffer: 4 MiB, most of which stays in
/// the shared L3 cache while the team's bands pass over it.
constexpr std::size_t kTeamSlabDoubles = std::size_t{1} << 19;

/// What a variant contributes to the shared panel: its strip width and two routines
/// compiled for its instruction set.
struct PanelKernel {
    /// Columns of one strip (the register tile's kWidth).
    int width;
    /// Packs strip `strip` of k-block `k_block` of a slab of `columns` columns of b
    /// (rows ldb apart, n rows) into `slab`, laid out as team_panel.h says.
    void (*pack)(double* slab, const double* b, std::size_t ldb, int n, int columns, int k_block,
                 int strip);
    /// out (rows x columns, rows ld apart) = rows of a (n columns, lda apart) times the
    /// packed slab; `a_panels` holds kRowBlock x kMaxKBlock doubles for packing rows of
    /// a, or is nullptr (rows read in place).
    void (*band)(double* out, std::size_t ld, const double* a, std::size_t lda, const double* slab,
                 int rows, int n, int columns, double* a_panels);
};

/// The variants' PanelKernels (variant_*.cpp); a variant that this build does not have
/// gives the generic one, as its products do.
const PanelKernel& panel_kernel_generic();
const PanelKernel& panel_kernel_avx2();
const PanelKernel& panel_kernel_avx512();

/// The PanelKernel of a blocked product (a variant's multiply, or multiply itself: the
/// variant it runs now), or nullptr for any other kernel.
const PanelKernel* panel_kernel_for(MultiplyFn kernel);

bool multiply_on_team_panel(const PanelKernel& kernel, double* out, const double* a,
                            const double* b, int m, int n, int p, int team, long long band);

/// While `refuse` is true, multiply_on_team_panel finds no buffer (and the kept one is
/// released), so that the tests reach the bands' own packing; afterwards the next product
/// allocates a new buffer. Not for use outside tests: it is a process-wide switch.
void refuse_team_panel_for_testing(bool refuse);

/// While `doubles` is positive, a slab holds at most that many doubles (0 or less: back
/// to kTeamSlabDoubles), so that small products cross many slabs and both buffers. Only
/// decides where slabs end, never a bit. Not for use outside tests: a process-wide switch.
void set_team_slab_doubles_for_testing(long long doubles);

/// Packs strip `strip` of k-block `k_block` of a slab (PanelKernel::pack).
template <int Width>
NORVALIN_ALWAYS_INLINE void pack_panel_strip(double* slab, const double* b, std::size_t ldb, int n,
                                             int columns, int k_block, int strip) {
    const std::size_t padded = static_cast<std::size_t>((columns + Width - 1) / Width) * Width;
    const long long k0 = static_cast<long long>(k_block) * kMaxKBlock;
    const int depth = static_cast<int>(n - k0 < kMaxKBlock ? n - k0 : kMaxKBlock);
    const int j = strip * Width;
    pack_strip<Width>(
        slab + static_cast<std::size_t>(k0) * padded + static_cast<std::size_t>(j) * depth,
        b + static_cast<std::size_t>(k0) * ldb + j, ldb, depth,
        columns - j < Width ? columns - j : Width);
}

/// One band against a packed slab (PanelKernel::band): per k-block in increasing k, per
/// block of kRowBlock rows, those rows of a packed once (or read in place when a_panels
/// is nullptr, or the slab is one strip wide), then every strip of the slab.
template <class Tile>
NORVALIN_ALWAYS_INLINE void multiply_on_panel(double* out, std::size_t ld, const double* a,
                                              std::size_t lda, const double* slab, int rows, int n,
                                              int columns, double* a_panels) {
    constexpr int W = Tile::kWidth;
    const int strips = (columns + W - 1) / W;
    const std::size_t padded = static_cast<std::size_t>(strips) * W;
    for (long long k0 = 0; k0 < n; k0 += kMaxKBlock) {
        const int depth = static_cast<int>(n - k0 < kMaxKBlock ? n - k0 : kMaxKBlock);
        const bool first = k0 == 0;
        const double* block = slab + static_cast<std::size_t>(k0) * padded;
        const std::size_t strip_size = static_cast<std::size_t>(depth) * W;
        for (int i0 = 0; i0 < rows; i0 += kRowBlock) {
            const int count = rows - i0 < kRowBlock ? rows - i0 : kRowBlock;
            const double* a_block = a + static_cast<std::size_t>(i0) * lda + k0;
            double* out_block = out + static_cast<std::size_t>(i0) * ld;
            if (a_panels != nullptr && strips > 1) {
                pack_rows(a_panels, a_block, lda, count, depth);
                for (int q = 0; q < strips; ++q) {
                    run_tiles<Tile, true>(out_block + q * W, ld, a_panels, lda,
                                          block + q * strip_size, count, depth,
                                          columns - q * W < W ? columns - q * W : W, first);
                }
                continue;
            }
            for (int q = 0; q < strips; ++q) {
                run_tiles<Tile, false>(out_block + q * W, ld, a_block, lda, block + q * strip_size,
                                       count, depth, columns - q * W < W ? columns - q * W : W,
                                       first);
            }
        }
    }
}

}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_TEAM_PANEL_H

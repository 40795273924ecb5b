// SPDX-License-Identifier: MIT
// Norvalin internal: the blocked trailing update that the LU and Cholesky factorisations
// share. Not installed, not part of the public interface.
//
// Purpose
//   trailing_update subtracts the product of a factorised panel's two off-diagonal blocks
//   from the trailing matrix, as one block product per tile:
//     LU (symmetric false):      A22 = A22 - L21 U12, every element of A22;
//     Cholesky (symmetric true): A22 = A22 - L21 L21^T, the lower triangle of A22 only.
//
// Arguments
//   a          the n x n matrix being factorised, rows lda apart, updated in place.
//   n, lda     its order and row stride.
//   j0, depth  the panel: columns j0 .. j0 + depth - 1; j1 = j0 + depth < n.
//              L21 is rows j1 .. n - 1 of the panel's columns; U12 is the panel's rows
//              j0 .. j1 - 1 of columns j1 .. n - 1.
//   symmetric  as in Purpose.
//   scratch    an UpdateScratch made for this n.
//
// Refusal
//   None; the buffers are allocated by UpdateScratch, once per factorisation.
//
// Order of operations
//   1. L21 is copied into scratch.left, `depth` wide;
//   2. for each tile of kUpdateColumns columns c0 .. in increasing order: the right
//      factor's depth x width block (U12's, or L21^T's) is packed, then for each tile of
//      kUpdateRows rows (from c0 + width on when symmetric, after the block on the
//      diagonal: no row above c0 has an element of the lower triangle in these
//      columns) a(i, c) = a(i, c) - P(i, c) once, every P(i, c) one sum from +0.0 in
//      increasing k, subtracted in the product kernel's pass (subtract_product of
//      variants.h). When symmetric, the width x width block on the diagonal is first
//      computed as a product P by multiply (variants.h), and only its elements with
//      c <= i lose P(i, c).
//   The tiles set the working-set size only, not the bits: each element of a block
//   product is an independent sum over the whole panel depth.
#ifndef NORVALIN_DETAIL_TRAILING_UPDATE_H
#define NORVALIN_DETAIL_TRAILING_UPDATE_H

#include <memory>

namespace Norvalin {
namespace kernels {

/// Columns per panel of the blocked LU and Cholesky factorisations. It fixes which
/// updates are summed as a block product, so it is part of the results' bits.
constexpr int kPanel = 64;
/// Widest part of a panel that the factorisations work through one column (LU) or one
/// row (Cholesky) at a time; wider parts are halved, and the second half is updated by
/// one block product. Part of the results' bits too.
constexpr int kPanelLeaf = 16;
/// Tiles of the trailing update (working-set size only).
constexpr int kUpdateColumns = 64;
constexpr int kUpdateRows = 256;

/// Buffers of the trailing update, allocated once per factorisation of an n x n matrix,
/// and only when it has a trailing update (n > kPanel), sized to what it can use:
/// (n - kPanel) x kPanel, kPanel x min(kUpdateColumns, n - kPanel) and
/// min(kUpdateRows, n - kPanel) x min(kUpdateColumns, n - kPanel) doubles, in that order.
/// Their elements are written before they are read, so they are left uninitialised.
class UpdateScratch {
  public:
    explicit UpdateScratch(int n);
    double* left() { return left_.get(); }        // rows j1..n-1 of the panel, depth wide
    double* right() { return right_.get(); }      // depth x (tile width) of the right factor
    double* product() { return product_.get(); }  // one tile of the product

  private:
    std::unique_ptr<double[]> left_, right_, product_;
};

void trailing_update(double* a, int n, int lda, int j0, int depth, bool symmetric,
                     UpdateScratch& scratch);

}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_TRAILING_UPDATE_H

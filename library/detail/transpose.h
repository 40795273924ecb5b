// SPDX-License-Identifier: MIT
// Norvalin internal: the transpose of a row-major array. Not installed, not part of the
// public interface.
//
// Purpose
//   transpose makes out (columns x rows) the transpose of a (rows x columns):
//   out(j, i) = a(i, j), whether out is a, overlaps it or is apart from it.
//
// Arguments
//   out      columns x rows elements, written.
//   a        rows x columns elements, read; may be out (then the transpose is in place
//            when a is square) or overlap it.
//   rows, columns  a's shape; either 0 or less: nothing is read or written.
//
// Refusal
//   None. Only the buffer for an out that overlaps a without being the same square
//   array (rows x columns doubles, array new) can fail, as std::bad_alloc, before out is
//   written.
//
// Order of operations
//   A pure permutation of values: no arithmetic, so the bits never depend on the
//   machine. The work runs over tiles of kTile x kTile elements and, within a tile, over
//   blocks of kBlock x kBlock, each block's target rows written as runs of kBlock
//   contiguous elements. Tiles keep the lines of source and target in cache while they
//   are used; the small blocks keep rows whose stride is a large power of two from
//   evicting each other. Measured best of the sizes tried on x86-64.
//   1. out == a and square: each block above the diagonal is swapped with its mirror
//      below it;
//   2. out overlaps a otherwise: the transpose is built aside, then copied into out;
//   3. else: written into out directly.
#ifndef NORVALIN_DETAIL_TRANSPOSE_H
#define NORVALIN_DETAIL_TRANSPOSE_H

namespace Norvalin {
namespace kernels {

void transpose(double* out, const double* a, int rows, int columns);

}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_TRANSPOSE_H

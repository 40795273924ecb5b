// SPDX-License-Identifier: MIT
// Norvalin internal: the copy of a rectangular block between two row-major arrays. Not
// installed, not part of the public interface.
//
// Purpose
//   copy_block  out(i, j) = a(i, j) for i < rows, j < columns, where out's rows are
//               out_width elements apart and a's rows a_width apart.
//
// Arguments
//   out, a      the first element of each block; they must not share storage (the caller
//               copies a block that would into a buffer of its own first).
//   rows, columns  the block's shape; either 0 or less copies nothing.
//
// Refusal
//   None.
//
// Order of operations
//   No arithmetic: the values are moved as they are, row by row.
#ifndef NORVALIN_DETAIL_BLOCK_COPY_H
#define NORVALIN_DETAIL_BLOCK_COPY_H

namespace Norvalin {
namespace kernels {

void copy_block(double* out, int out_width, const double* a, int a_width, int rows, int columns);

}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_BLOCK_COPY_H

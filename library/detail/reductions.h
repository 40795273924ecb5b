// SPDX-License-Identifier: MIT
// Norvalin internal: the scans and sums along the elements of a row-major array. Not
// installed, not part of the public interface.
//
// Purpose
//   extreme      the index of the smallest (largest: true) of a[0 .. count - 1]: the
//                first NaN when there is one, else the first element that no other is
//                below (above), -0.0 counting as below +0.0.
//   line_sums    out[i] = the sum of row i (by_rows) or of column i of a rows x columns
//                array.
//
// Arguments
//   a            the elements, read.
//   count        extreme: at least 1.
//   rows, columns  line_sums: a's shape, both 0 or more.
//   out          line_sums: rows (by_rows) or columns elements, written; it must not
//                share storage with a (the caller buffers a result that would).
//
// Refusal
//   None.
//
// Order of operations
//   extreme compares the elements in increasing index and keeps the first that beats the
//   one kept so far. Each sum of line_sums starts from 0.0 and adds its elements one at a
//   time in increasing index (row sums along a row, column sums down a column), one
//   rounding per addition; the column sums visit the array row by row, each row adding
//   into every column's running sum, which keeps each sum's order.
#ifndef NORVALIN_DETAIL_REDUCTIONS_H
#define NORVALIN_DETAIL_REDUCTIONS_H

#include <cstddef>

namespace Norvalin {
namespace kernels {

std::size_t extreme(const double* a, std::size_t count, bool largest);
void line_sums(double* out, const double* a, int rows, int columns, bool by_rows);

}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_REDUCTIONS_H

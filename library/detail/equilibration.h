// SPDX-License-Identifier: MIT
// Norvalin internal: the row and column scaling of a square system that makes its rows
// and columns of one size before it is factorised, in the manner of LAPACK's dgeequb
// (powers of two, so the scaling itself is exact) and dlaqge (when to apply it). Not
// installed, not part of the public interface.
//
// Purpose
//   equilibration       the exponents r(i) and c(j) for which 2^r(i) a(i, j) 2^c(j) has
//                       every row's and column's largest magnitude in [1, 2), and which
//                       of them are worth applying.
//   apply_equilibration a(i, j) = a(i, j) 2^r(i) 2^c(j).
//
// Arguments
//   a, n, lda   the n x n matrix (n >= 1), rows lda apart.
//   r, c        n ints each: written by equilibration (0 where not applied), read by
//               apply_equilibration.
//
// Refusal
//   None. equilibration returns kNone, kRows, kColumns or kBoth (kRows | kColumns): kNone
//   when a row or a column has no non-zero element (the factorisation then refuses the
//   matrix), or when the scaling would change little.
//
// Order of operations
//   equilibration, with tiny = 2^-1022, huge = 2^1022 and clamp(x) = min(max(x, tiny),
//   huge): row(i) = the largest |a(i, j)| in increasing j (NaN compared with nothing);
//   kNone when some row(i) is 0.0; r(i) = -ilogb(clamp(row(i))); rowcnd = max(min row,
//   tiny) / min(max row, huge). col(j) = the largest |a(i, j)| 2^r(i) in increasing i;
//   kNone when some col(j) is 0.0; c(j) = -ilogb(clamp(col(j))); colcnd likewise. Then,
//   as dlaqge with its threshold 0.1 and small = 2^-1022 / 2^-52: the rows are scaled
//   unless rowcnd >= 0.1 and small <= max row <= 1 / small; the columns unless
//   colcnd >= 0.1 (c keeps the row scaling in it also when the rows are not scaled).
//   apply_equilibration: each element times 2^r(i), then times 2^c(j), in row-major
//   order (each multiplication exact unless the result is subnormal).
#ifndef NORVALIN_DETAIL_EQUILIBRATION_H
#define NORVALIN_DETAIL_EQUILIBRATION_H

namespace Norvalin {
namespace kernels {

constexpr int kNone = 0, kRows = 1, kColumns = 2, kBoth = 3;

int equilibration(const double* a, int n, int lda, int* r, int* c);
void apply_equilibration(double* a, int n, int lda, const int* r, const int* c);

}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_EQUILIBRATION_H

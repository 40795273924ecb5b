// SPDX-License-Identifier: MIT
// Norvalin internal: Cholesky factorisation and its substitution, in the manner of
// LAPACK's dpotrf and dpotrs (lower). Not installed, not part of the public interface.
//
// Purpose
//   cholesky_factor      L with L L^T = a for a symmetric positive definite n x n a, in
//                        place: L in the lower triangle, 0.0 in the upper one.
//   cholesky_substitute  x = L^-T L^-1 x, which solves a x = b for x holding b on entry.
//
// Arguments
//   a, l    the n x n matrix, rows lda apart (lda >= n). cholesky_factor reads only its
//           lower triangle (diagonal included) and overwrites all of it.
//   n, lda  its order (n >= 1) and row stride.
//   x, k    n x k row-major (k columns, tightly packed), overwritten.
//
// Refusal
//   cholesky_factor returns false when a pivot is zero or negative (a is then partly
//   factorised), with that pivot's column in *failed_column when it is given; true on
//   success. A NaN pivot is not refused: it propagates into L
//   (sqrt(NaN) is NaN). cholesky_substitute refuses nothing. cholesky_factor's buffers
//   (those of trailing_update.h, and for n > kPanelLeaf 2 n x kPanel / 2 +
//   (kPanel / 2)^2 doubles for the panels' halves) can fail as std::bad_alloc.
//
// Order of operations
//   cholesky_factor, for each panel of columns j0..j1-1 (kPanel wide, the last one
//   narrower), in increasing j0:
//    1. factor(j0, j1), which for columns c0..c1-1 (kPanelLeaf of trailing_update.h) is:
//       when c1 - c0 <= kPanelLeaf, for each row i >= c0 in increasing order and each
//       column c from c0 to min(i, c1 - 1) in increasing order: s = a(i, c) minus
//       a(i, j) * a(c, j) for j from c0 to c - 1 in increasing order; a(i, c) = sqrt(s)
//       on the diagonal (refused when s <= 0), else s / a(c, c). Rows from c1 on run
//       four at a time, interleaved, each with exactly these operations;
//       otherwise, with h = c0 + (c1 - c0) / 2 (rounded down): factor(c0, h); every
//       a(i, c) with h <= c < c1 and c <= i becomes a(i, c) - P(i, c), with P(i, c) the
//       sum from 0.0 of a(i, k) * a(c, k) for k from c0 to h - 1 in increasing order
//       (one block update: subtract_product of variants.h below the block on the
//       diagonal, multiply and a pass of subtractions on it); then factor(h, c1);
//    2. every a(i, c) with j1 <= c <= i becomes a(i, c) - P(i, c), with P(i, c) the sum
//       from 0.0 of a(i, k) * a(c, k) for k from j0 to j1 - 1 in increasing order
//       (trailing_update.h);
//   then the upper triangle becomes 0.0.
//   cholesky_substitute:
//    1. for each row i in increasing order, each j < i in increasing order:
//       x(i, c) = x(i, c) - l(i, j) * x(j, c); then x(i, c) = x(i, c) / l(i, i);
//    2. for each row i in decreasing order, each j > i in increasing order:
//       x(i, c) = x(i, c) - l(j, i) * x(j, c); then x(i, c) = x(i, c) / l(i, i).
#ifndef NORVALIN_DETAIL_CHOLESKY_H
#define NORVALIN_DETAIL_CHOLESKY_H

namespace Norvalin {
namespace kernels {

bool cholesky_factor(double* a, int n, int lda, int* failed_column = nullptr);
void cholesky_substitute(const double* l, int n, int lda, double* x, int k);

}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_CHOLESKY_H

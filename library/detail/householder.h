// SPDX-License-Identifier: MIT
// Norvalin internal: Householder QR, applied to a right-hand side as it goes, in the
// manner of LAPACK's dgeqr2 and dormqr. Not installed, not part of the public interface.
//
// Purpose
//   householder_qr factorises the m x n a (m >= n) as Q R in place and makes b = Q^T b,
//   so that R x = (the first n rows of b) is the least-squares problem left to solve
//   (back_substitution.h).
//
// Arguments
//   a     m x n row-major (n columns, tightly packed): R on and above the diagonal on
//         return, the reflectors' vectors (their first element 1, not stored) below it.
//   m, n  a's shape, m >= n >= 1.
//   b, k  m x k row-major, overwritten by Q^T b.
//   w     max(n, k) doubles of workspace, written before read.
//
// Refusal
//   Returns false when a column's remaining part is exactly zero (a is rank deficient;
//   a and b are then partly transformed); true on success. A NaN is never refused: a
//   remaining part whose elements are all zero or NaN takes its first NaN as s, which
//   then propagates into R and Q^T b.
//
// Order of operations
//   For each column j in increasing order:
//    1. s = the first largest |a(i, j)| over i >= j (NaN compares with nothing); when
//       s == 0, s = |the first NaN a(i, j), i >= j|, and with no NaN s == 0 refuses. q = the sum from
//       0.0 of (a(i, j) / s)^2 in increasing i >= j; norm = s * sqrt(q);
//    2. beta = -norm when a(j, j) >= 0, else norm; v0 = a(j, j) - beta;
//       tau = (beta - a(j, j)) / beta; a(i, j) = a(i, j) / v0 for i > j; a(j, j) = beta;
//    3. the reflector I - tau v v^T, v(0) = 1 and v(i) = a(j + i, j), is applied to
//       columns j+1..n-1 of a, then to b: for the rows j..m-1 of the target y, w(c) is
//       the sum from 0.0 of v(i) * y(i, c) in increasing i, times tau; then
//       y(i, c) = y(i, c) - v(i) * w(c).
#ifndef NORVALIN_DETAIL_HOUSEHOLDER_H
#define NORVALIN_DETAIL_HOUSEHOLDER_H

namespace Norvalin {
namespace kernels {

bool householder_qr(double* a, int m, int n, double* b, int k, double* w);

}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_HOUSEHOLDER_H

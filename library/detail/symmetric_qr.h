// SPDX-License-Identifier: MIT
// Norvalin internal: the eigenvalues, and optionally the eigenvectors, of a symmetric
// tridiagonal matrix by the implicit QL iteration with Wilkinson's shift, in the manner
// of EISPACK's tql2 and LAPACK's dsteqr. Not installed, not part of the public interface.
//
// Purpose
//   tridiagonal_ql  diagonalises T (diagonal d, subdiagonal e) by plane rotations:
//                   on return d holds the eigenvalues in ascending order and, when
//                   z is given, row j of z has been multiplied by the rotations so that
//                   a z^T holding rows of Q^T on entry (tridiagonal.h) holds the
//                   eigenvector of d(j) in row j on return.
//
// Arguments
//   d      n doubles: the diagonal on entry, the eigenvalues on return. n >= 1.
//   e      n doubles: e(0 .. n - 2) the subdiagonal on entry, destroyed; e(n - 1) is
//          workspace.
//   z      n x width, rows width apart, updated in place; or null for eigenvalues only.
//          Each column goes through the rotations by itself, so any set of columns of
//          the n x n case (the divide and conquer's leaves keep two) has its bits.
//   width  z's columns (n for the whole matrix), >= 1 when z is given.
//   order  n ints of workspace: the permutation applied by the final sort.
//   scratch  width doubles of workspace (the sort of z's rows), or null when z is.
//
// Refusal
//   Returns false when the eigenvalues have not all converged within kQlIterations n
//   iterations in all (d, e and z are then partly transformed); true on success.
//
// Order of operations
//   For l = 0 .. n - 1 in increasing order, repeatedly:
//    0. (once) big = the largest |d(i)| and |e(i)| in increasing i. When 0 < big < 1/2,
//       d and e are multiplied by 2^u, u = min(1022, -x) for big = f 2^x, f in [1/2, 1),
//       and big by 2^u: rotations made of subnormal numbers are not orthogonal, and the
//       products are exact otherwise. floor = (eps eps) big.
//    1. m = the first index >= l with m == n - 1 or |e(m)| <= eps (|d(m)| + |d(m + 1)|)
//       or |e(m)| <= floor or |e(m)| < DBL_MIN (eps = 2^-52). m == l: d(l) has
//       converged; next l.
//    2. one more iteration, refused past kQlIterations n in all; the shift:
//       g = (d(l + 1) - d(l)) / (2 e(l)); r = pythagoras(g, 1);
//       g = d(m) - d(l) + e(l) / (g + (r with the sign of g, + for g == 0)).
//    3. s = c = 1, p = 0; for i = m - 1 down to l: f = s e(i); b = c e(i);
//       r = pythagoras(f, g); e(i + 1) = r; when r == 0: d(i + 1) = d(i + 1) - p,
//       e(m) = 0 and the iteration restarts at 1; else s = f / r; c = g / r;
//       g = d(i + 1) - p; r = (d(i) - g) s + 2 c b; p = s r; d(i + 1) = g + p;
//       g = c r - b; rows i and i + 1 of z: z(i + 1, k) = s z(i, k) + c z(i + 1, k),
//       z(i, k) = c z(i, k) - s z(i + 1, k) (both from the old values) in increasing k.
//    4. d(l) = d(l) - p; e(l) = g; e(m) = 0.
//   The rotations of one pass of step 3 are applied to z when it ends (or restarts), in
//   blocks of columns, i from m - 1 down within each block: every element still goes
//   through the same rotations in the same order.
//   Finally the eigenvalues are multiplied by 2^-u (when u is not 0), then sorted
//   ascending by a stable sort (equal values keep
//   their order), and z's rows follow them.
#ifndef NORVALIN_DETAIL_SYMMETRIC_QR_H
#define NORVALIN_DETAIL_SYMMETRIC_QR_H

namespace Norvalin {
namespace kernels {

/// The iterations allowed per eigenvalue, counted over all of them (as LAPACK's dsteqr).
constexpr int kQlIterations = 30;

bool tridiagonal_ql(double* d, double* e, int n, double* z, int width, int* order,
                    double* scratch);

}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_SYMMETRIC_QR_H

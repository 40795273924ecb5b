// SPDX-License-Identifier: MIT
// Norvalin internal: the Householder reduction of a symmetric matrix to tridiagonal form,
// in the manner of LAPACK's dsytd2 ('L') and dorgtr. Not installed, not part of the
// public interface.
//
// Purpose
//   tridiagonalise  reduces the symmetric n x n a, of which the lower triangle is read,
//                   to T = Q^T a Q, T symmetric tridiagonal with diagonal d and
//                   subdiagonal e, Q = H(0) H(1) ... H(n-2), H(i) = I - tau(i) v v^T
//                   with v(0 .. i) = 0, v(i + 1) = 1 and v(i + 2 .. n - 1) stored in
//                   row i of a, right of the element (i, i + 1).
//   form_q_transposed  writes Q^T (n x n, row-major, tight) from those reflectors, so
//                   that row j of the result is column j of Q.
//
// Arguments
//   a      n x n, rows lda apart: the lower triangle is read and overwritten (the
//          trailing blocks as they are reduced); the strict upper triangle receives the
//          reflectors. n >= 1.
//   d, e   n and n - 1 doubles, written. tau: n - 1 doubles, written.
//   w      2 n doubles of workspace, written before read.
//   qt     n x n doubles, written (form_q_transposed).
//
// Refusal
//   None. The caller refuses non-finite elements and scales a near 1 beforehand.
//
// Order of operations
//   For i = 0 .. n - 2 in increasing order, with x = a(i + 1 .. n - 1, i), k = n - i - 1:
//    0. d(i) = a(i, i). When the largest |x(j)| is below 2^-900 (and not 0), x is
//       multiplied by 2^-h, h its binary exponent (frexp), in steps of at most 2^600
//       (exact), as LAPACK's dlarfg rescales tiny columns; h = 0 otherwise.
//    1. alpha = x(0); xnorm = scaled_norm (plane.h) of x(1 .. k - 1). xnorm == 0:
//       x is multiplied back, tau = 0, e(i) = x(0), and the step ends. Otherwise
//       beta = -pythagoras(alpha, xnorm) when alpha >= 0, else +; tau = (beta - alpha) /
//       beta; v(j) = x(j) / (alpha - beta) for j >= 1; e(i) = beta times 2^h (in the
//       same steps).
//    2. p = tau B v over the trailing block B = a(i + 1 .., i + 1 ..) read from its lower
//       triangle: for rows r in increasing order, y(r) += the sum from 0.0 of B(r, c)
//       v(c) over c <= r in increasing c, then y(c) += B(r, c) v(r) for c < r in
//       increasing c (y from 0.0); p(r) = tau y(r).
//    3. alpha2 = -tau/2 times (the sum from 0.0 of p(r) v(r) in increasing r);
//       w(r) = p(r) + alpha2 v(r).
//    4. B(r, c) = (B(r, c) - v(r) w(c)) - w(r) v(c) for c <= r, rows in increasing order.
//   Then d(n - 1) = a(n - 1, n - 1).
//   form_q_transposed: M = I; the reflectors in groups of kQBlock, j .. j + nb - 1, from
//   the last group down (the first group the short one, j = 0): with V the (n - j - 1)
//   x nb matrix of their vectors (column c reflector j + c, zero above its 1) and T the
//   nb x nb upper triangular matrix of LAPACK's dlarft (forward, columnwise: T(c, c) =
//   tau(j + c); for c in increasing order, w(q) = -tau(j + c) times the sum from 0.0 of
//   V(r, q) V(r, c) over r >= c in increasing r, then T(q, c) = the sum from 0.0 of
//   T(q, p) w(p) over q <= p < c in increasing p), the block B = M(j + 1 .., j + 1 ..)
//   becomes B - ((B V) T^T) V^T: three products by multiply (variants.h), each element
//   one sum from +0.0 in increasing inner index, then B(r, c) = B(r, c) - P(r, c).
#ifndef NORVALIN_DETAIL_TRIDIAGONAL_H
#define NORVALIN_DETAIL_TRIDIAGONAL_H

namespace Norvalin {
namespace kernels {

/// Reflectors per block product of form_q_transposed. It fixes which sums are block
/// products, so it is part of the results' bits.
constexpr int kQBlock = 32;

void tridiagonalise(double* a, int n, int lda, double* d, double* e, double* tau, double* w);
void form_q_transposed(const double* a, int n, int lda, const double* tau, double* qt);

}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_TRIDIAGONAL_H

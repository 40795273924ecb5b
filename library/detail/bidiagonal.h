// SPDX-License-Identifier: MIT
// Norvalin internal: the blocked Householder reduction of a matrix to upper bidiagonal
// form, in the manner of LAPACK's dgebrd and dlabrd. Not installed, not part of the
// public interface.
//
// Purpose
//   bidiagonalise reduces the m x n a (m >= n) to B = Q^T a P, B upper bidiagonal with
//   diagonal d and superdiagonal e, Q = H(0) .. H(n - 1), P = G(0) .. G(n - 2),
//   H(i) = I - tauq(i) v v^T (v(i) = 1, v(r) = a(r, i) for r > i, 0 above), G(i) =
//   I - taup(i) u u^T (u(i + 1) = 1, u(c) = a(i, c) for c > i + 1, 0 before).
//
// Arguments
//   a      m x n row-major, n apart; on return the reflectors' vectors below the
//          diagonal (left) and right of the superdiagonal (right), d and e on them.
//   m, n   m >= n >= 1.
//   d, e   n and n - 1 doubles (e may be n), written.
//   tauq, taup  n doubles each, written (taup(n - 1) = 0).
//
// Refusal
//   None. The caller refuses non-finite elements and scales a near 1 beforehand. Its
//   buffers (X, Y and the trailing product's operands, about (m + n) (2 kBidiagonalPanel)
//   + (m - kBidiagonalPanel) (n - kBidiagonalPanel) doubles) can fail as std::bad_alloc
//   before a is written.
//
// Order of operations
//   "S(expr)" below is a sum from 0.0 of the products expr in increasing inner index;
//   "y -= S" means y = y - S. A reflector of x(0 .. k - 1) (dlarfg): when the largest
//   |x(j)|, j >= 0, is below 2^-900 and not 0, x(1 ..) and x(0) are multiplied by 2^-h,
//   h the binary exponent (frexp) of that largest, in steps of at most 2^600 (exact);
//   alpha = x(0); xnorm = scaled_norm (plane.h) of x(1 .. k - 1); xnorm == 0: tau = 0,
//   x multiplied back, beta = x(0). Otherwise beta = -pythagoras(alpha, xnorm) when
//   alpha >= 0, else +; tau = (beta - alpha) / beta; x(j) = x(j) / (alpha - beta) for
//   j >= 1; beta multiplied back by 2^h in the same steps.
//   Panels of kBidiagonalPanel columns (the last narrower), j0 increasing, nb the width.
//   Within a panel, indices relative to (j0, j0), A the not yet updated a(j0 .., j0 ..)
//   (mm x nn), X (mm x nb) and Y (nn x nb) from 0.0, for i = 0 .. nb - 1 (dlabrd):
//    1. for r = i .. mm - 1: A(r, i) -= S_c<i A(r, c) Y(i, c); then A(r, i) -= S_c<i
//       X(r, c) A(c, i). Reflector of A(i .. mm - 1, i): d(j0 + i) = beta, A(i, i) = 1.
//    2. when j0 + i < n - 1, with v = A(i .., i):
//       for c > i: Y(c, i) = S_r>=i A(r, c) v(r)  (r outer, each element its own sum);
//       t(c) = S_r>=i A(r, c) v(r) for c < i;  Y(c', i) -= S_q<i Y(c', q) t(q), c' > i;
//       t(c) = S_r>=i X(r, c) v(r) for c < i;  Y(c', i) -= S_q<i A(q, c') t(q), c' > i;
//       Y(c', i) = tauq Y(c', i).
//       for c > i: A(i, c) -= S_q<=i Y(c, q) A(i, q); then A(i, c) -= S_q<i A(q, c) X(i, q).
//       Reflector of A(i, i + 1 .. nn - 1): e(j0 + i) = beta, A(i, i + 1) = 1; u that row.
//       for r > i: X(r, i) = the sum of A(r, c) u(c) over c > i in eight lanes: lane l
//       from 0.0 over the c with (c - i - 1) mod 8 == l in increasing c, then
//       ((l0 + l1) + (l2 + l3)) + ((l4 + l5) + (l6 + l7));
//       t(q) = S_c>i Y(c, q) u(c) for q <= i;  X(r, i) -= S_q<=i A(r, q) t(q), r > i;
//       t(q) = S_c>i A(q, c) u(c) for q < i;   X(r, i) -= S_q<i X(r, q) t(q), r > i;
//       X(r, i) = taup X(r, i).
//   Then the trailing A(nb .., nb ..) -= S_q<2nb W(r, q) Z(q, c), one block product by
//   multiply (variants.h), W = [A(nb .., 0 .. nb - 1), X(nb .., .)] and Z = [Y(nb .., .)^T;
//   A(0 .. nb - 1, nb ..)] (the q of A before those of X), and the panel's ones are
//   replaced by d and e.
#ifndef NORVALIN_DETAIL_BIDIAGONAL_H
#define NORVALIN_DETAIL_BIDIAGONAL_H

namespace Norvalin {
namespace kernels {

/// Columns per panel of bidiagonalise. It fixes which sums are block products, so it is
/// part of the results' bits.
constexpr int kBidiagonalPanel = 32;

void bidiagonalise(double* a, int m, int n, double* d, double* e, double* tauq, double* taup);

}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_BIDIAGONAL_H

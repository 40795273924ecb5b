// SPDX-License-Identifier: MIT
// Norvalin internal: the Householder reduction of a symmetric matrix to tridiagonal form,
// in the manner of LAPACK's dsytrd, dlatrd and dsytd2 ('L') and dorgtr. Not installed,
// not part of the public interface.
//
// Purpose
//   tridiagonalise  reduces the symmetric n x n a, of which the lower triangle is read,
//                   to T = Q^T a Q, T symmetric tridiagonal with diagonal d and
//                   subdiagonal e, Q = H(0) H(1) ... H(n-2), H(i) = I - tau(i) v v^T
//                   with v(0 .. i) = 0, v(i + 1) = 1 and v(i + 2 .. n - 1) stored in
//                   row i of a, right of the element (i, i + 1). Panels of kPanel
//                   columns in the manner of LAPACK's dsytrd and dlatrd ('L'), the
//                   last columns one by one as dsytd2 does.
//   apply_q         z = Q z for the n x n z (row-major, tight), Q from those reflectors
//                   applied in blocks, in the manner of LAPACK's dormtr ('L', 'N').
//
// Arguments
//   a      n x n, rows lda apart: the lower triangle is read and overwritten (the
//          trailing blocks as they are reduced); the strict upper triangle receives the
//          reflectors. n >= 1.
//   d, e   n and n - 1 doubles, written. tau: n - 1 doubles, written.
//   w      2 n doubles of workspace, written before read.
//   z      n x n doubles, read and written (apply_q).
//
// Refusal
//   None. The caller refuses non-finite elements and scales a near 1 beforehand. The
//   panels' buffers (about 4 n kPanel doubles and kUpdateRows n more) may throw
//   std::bad_alloc.
//
// Order of operations
//   Columns i0 = 0, kPanel, 2 kPanel, ... are taken as panels while n - i0 > kBlockedAbove;
//   every column after the last panel is an unblocked step. Every sum starts from 0.0.
//   The reflector of column i, from x = a(i + 1 .. n - 1, i) as it stands, k = n - i - 1:
//    0. d(i) = a(i, i). When the largest |x(j)| is below 2^-900 (and not 0), x is
//       multiplied by 2^-h, h its binary exponent (frexp), in steps of at most 2^600
//       (exact), as LAPACK's dlarfg rescales tiny columns; h = 0 otherwise.
//    1. alpha = x(0); xnorm = scaled_norm (plane.h) of x(1 .. k - 1). xnorm == 0:
//       x is multiplied back, tau = 0, e(i) = x(0), and the column ends (in a panel,
//       its columns of V and W stay 0). Otherwise beta = -pythagoras(alpha, xnorm) when
//       alpha >= 0, else +; v(j) = x(j) / (alpha - beta) for j >= 1; tau = (beta - alpha)
//       / beta; e(i) = beta times 2^h (in the same steps).
//   The symmetric product y = B v of the trailing block B = a(i + 1 .., i + 1 ..), read
//   from its lower triangle: y = 0; for rows r in increasing order, s(r) = the sum of
//   B(r, c) v(c) over c <= r in four lanes (lane q the sum from 0.0 of the terms with
//   c mod 4 = q in increasing c), s = (lane 0 + lane 1) + (lane 2 + lane 3); y(r) =
//   y(r) + s; then y(c) = y(c) + B(r, c) v(r) for c < r.
//   Unblocked step at column i: the reflector; tau = 0 ends it; else y as above;
//    p(r) = tau y(r); alpha2 = -(tau / 2) (the sum of p(r) v(r) in increasing r);
//    w(r) = p(r) + alpha2 v(r); B(r, c) = (B(r, c) - v(r) w(c)) - w(r) v(c) for c <= r.
//   Panel at i0, columns i = i0 + j, j = 0 .. kPanel - 1 in increasing order, with V and
//   W the n - i0 by kPanel matrices (by global row, 0 where not written) of the panel's
//   vectors and their w:
//    a. a(r, i) = (a(r, i) - s1) - s2 for r = i .. n - 1, s1 = the sum of V(r, q) W(i, q),
//       s2 = that of W(r, q) V(i, q), over q < j in increasing q;
//    b. the reflector; tau = 0 ends the column;
//    c. y = B v as above (B as it was when the panel began); over rows r > i in
//       increasing r, t1(q) = the sum of W(r, q) v(r), t2(q) = that of V(r, q) v(r)
//       (q < j); y(r) = (y(r) - the sum of V(r, q) t1(q)) - the sum of W(r, q) t2(q),
//       both in increasing q;
//    d. p(r) = tau y(r); alpha2 = -(tau / 2) (the sum of p(r) v(r) in increasing r);
//       W(r, j) = p(r) + alpha2 v(r), V(r, j) = v(r).
//   After the panel, with s = i0 + kPanel, for r >= c >= s: B(r, c) = B(r, c) - P(r, c),
//   P(r, c) the sum from +0.0 over q in increasing q of X(r, q) Y(q, c), X = [V W] and
//   Y = [W V]^T (the kPanel sums of V(r, q) W(c, q), then those of W(r, q) V(c, q)),
//   computed by multiply (variants.h) for blocks of rows.
//   Then d(n - 1) = a(n - 1, n - 1).
//   apply_q: the reflectors in groups of kQBlock, j .. j + nb - 1, from the last group
//   down (the first group the short one, j = 0): with V the (n - j - 1) x nb matrix of
//   their vectors (column c reflector j + c, zero above its 1) and T the nb x nb upper
//   triangular matrix of LAPACK's dlarft (forward, columnwise: T(c, c) = tau(j + c); for
//   c in increasing order, w(q) = -tau(j + c) times the sum from 0.0 of V(r, q) V(r, c)
//   over r >= c in increasing r, then T(q, c) = the sum from 0.0 of T(q, p) w(p) over
//   q <= p < c in increasing p), the rows Z = z(j + 1 .., all columns) become
//   Z - V (T (V^T Z)): three products by multiply (variants.h), each element one sum
//   from +0.0 in increasing inner index, then Z(r, c) = Z(r, c) - P(r, c).
#ifndef NORVALIN_DETAIL_TRIDIAGONAL_H
#define NORVALIN_DETAIL_TRIDIAGONAL_H

namespace Norvalin {
namespace kernels {

/// Reflectors per block product of apply_q. It fixes which sums are block
/// products, so it is part of the results' bits.
constexpr int kQBlock = 32;

/// Columns per panel of tridiagonalise, and the trailing order above which panels are
/// taken. Both fix which sums are block products, so they are part of the results' bits.
constexpr int kPanel = 32;
constexpr int kBlockedAbove = 96;

void tridiagonalise(double* a, int n, int lda, double* d, double* e, double* tau, double* w);

/// y = B v, the symmetric product of the reduction (its order above) of the k x k B,
/// rows ldb apart, lower triangle read: the plain loop, and the same bits compiled for
/// AVX2 (tridiagonal_avx2.cpp; callable only when avx2_available(), variants.h).
void symmetric_times_generic(const double* b, int ldb, int k, const double* v, double* y);
void symmetric_times_avx2(const double* b, int ldb, int k, const double* v, double* y);
void apply_q(const double* a, int n, int lda, const double* tau, double* z);

}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_TRIDIAGONAL_H

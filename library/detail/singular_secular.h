// SPDX-License-Identifier: MIT
// Norvalin internal: the singular values and vectors of a "broken arrow" matrix by its
// secular equation, in the manner of LAPACK's dlasd4 and dlasd3 (the roots kept as
// differences from a pole, z recomputed after Gu and Eisenstat). Not installed, not part
// of the public interface.
//
// Purpose
//   The k x k matrix M with M(0, j) = z(j), M(j, j) = dd(j) for j >= 1 and zeros
//   elsewhere (dd(0) = 0 < dd(1) < .. < dd(k - 1), every z(j) != 0) has the singular
//   values sigma(j), dd(j) < sigma(j) < dd(j + 1) (sigma(k - 1) < dd(k - 1) + ||z||),
//   the roots of f(s) = 1 + sum z(i)^2 / (dd(i)^2 - s^2).
//   singular_secular_roots  finds each sigma(j) as dd(origin(j)) + tau(j), origin(j) the nearer
//                  pole (j or j + 1).
//   singular_secular_vectors  the left and right singular vectors of M for those roots.
//
// Arguments
//   k              k >= 1.
//   dd, z          k doubles each, read.
//   origin, tau    k each, written by singular_secular_roots, read by singular_secular_vectors.
//   u, v           k x k each, written: row j the left (right) unit singular vector of
//                  sigma(j).
//   w              k doubles of workspace.
//
// Refusal
//   singular_secular_roots returns false when a root has taken kSingularSecularIterations
//   iterations (iteration_limits_for_testing of bidiagonal_qr.h lowers it) without meeting the test
//   below; origin and tau are then partly written. singular_secular_vectors: none.
//
// Order of operations
//   k == 1: origin 0, tau = |z(0)|. Otherwise, for root j (in increasing j), p = origin:
//   for a value t, delta(i) = (dd(i) - dd(p)) - t, sum(i) = (dd(i) + dd(p)) + t,
//   D(i) = delta(i) sum(i), and in increasing i, from 0.0, psi (i <= j) and phi (i > j)
//   sum z(i)^2 / D(i), dpsi and dphi sum (z(i)^2 / D(i)) / D(i); f = (1 + psi) + phi.
//   j < k - 1: gap = dd(j + 1) - dd(j); f at p = j, t = gap / 2 decides: f >= 0 gives
//   p = j, bracket (0, gap / 2]; else p = j + 1, bracket [-gap / 2, 0). j = k - 1: p = j,
//   bracket (0, zz / (dd(j) + sqrt(dd(j)^2 + zz))], zz the sum from 0.0 of z(i)^2.
//   Start at t = the bracket's midpoint. Each iteration evaluates f at t; f < 0 moves
//   the lower end to t, f > 0 the upper; the root is accepted when |f| <= eps (2 + (k + 4)
//   (|psi| + |phi|)). Otherwise the two-pole model c + s / (D(a) - x) + S / (D(b) - x),
//   a = j, b = j + 1 (j = k - 1: a = j - 1, b = j), s = D(a)^2 dpsi', S = D(b)^2 dphi',
//   c = (f - D(a) dpsi') - D(b) dphi' (dpsi' and dphi' dpsi and dphi, for j = k - 1
//   dpsi without its last term and dphi that term), gives x as the root of
//   c x^2 - A x + Bq (A = (c (D(a) + D(b)) + s) + S, Bq = (c D(a) D(b) + s D(b)) + S D(a);
//   c == 0: x = Bq / A; else q = -(-A + sqrt(max(A^2 - 4 c Bq, 0)) signed as -A) / 2,
//   roots q / c and Bq / q, the one of least |x| strictly between D(a) and D(b) when
//   j < k - 1, or greater than D(b) for j = k - 1; neither: the midpoint below). With
//   sg = dd(p) + t, x becomes the step x / (sg + sqrt(sg^2 + x)) (sg^2 + x >= 0), and
//   t + step replaces t when strictly inside the bracket, else the midpoint of the
//   bracket does. The root is also accepted when the new t differs from the old by at
//   most 2 eps |t|, or when the bracket is no wider than 2 eps max(|ends|).
//   singular_secular_vectors: zh(i)^2 = (s(k - 1)^2 - dd(i)^2) times, in increasing m, for m < i
//   (s(m)^2 - dd(i)^2) / (dd(m)^2 - dd(i)^2) and for i <= m < k - 1 (s(m)^2 - dd(i)^2) /
//   (dd(m + 1)^2 - dd(i)^2), each factor a quotient of products (s(m) - dd(i)) =
//   (dd(origin(m)) - dd(i)) + tau(m), (s(m) + dd(i)) = (dd(origin(m)) + dd(i)) + tau(m),
//   (dd(a) - dd(b)) (dd(a) + dd(b)); zh(i) = sqrt(|zh(i)^2|) with z(i)'s sign. Row j of
//   v: zh(i) / (delta(i) sum(i)) at t = tau(j), p = origin(j); row j of u: -1, then
//   dd(i) times v's element; each row divided by its scaled_norm (plane.h). k == 1:
//   u = -1, v = -1 (z(0) >= 0) or 1.
#ifndef NORVALIN_DETAIL_SINGULAR_SECULAR_H
#define NORVALIN_DETAIL_SINGULAR_SECULAR_H

namespace Norvalin {
namespace kernels {

/// Iterations allowed per root (dlasd4 allows 400; this one takes a few).
constexpr int kSingularSecularIterations = 100;

bool singular_secular_roots(int k, const double* dd, const double* z, int* origin, double* tau);
void singular_secular_vectors(int k, const double* dd, const double* z, const int* origin,
                              const double* tau, double* u, double* v, double* w);

}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_SINGULAR_SECULAR_H

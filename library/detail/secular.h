// SPDX-License-Identifier: MIT
// Norvalin internal: the eigenvalues and eigenvectors of a rank-one modification of a
// diagonal matrix, D + rho z z^T, by the secular equation, in the manner of LAPACK's
// dlaed4 (roots) and dlaed3 (vectors, with the recomputation of z of Gu and Eisenstat).
// Not installed, not part of the public interface.
//
// Purpose
//   secular_roots    the k roots lambda(i) of f(x) = 1 / rho + sum_j z(j)^2 / (d(j) - x),
//                    lambda(i) in (d(i), d(i + 1)) and lambda(k - 1) in (d(k - 1),
//                    d(k - 1) + rho |z|^2], each kept as a pole origin(i) and the
//                    difference tau(i) = lambda(i) - d(origin(i)).
//   secular_vectors  the k x k orthonormal eigenvectors u (row-major; column i the
//                    vector of lambda(i)) from those roots.
//
// Arguments
//   d      k doubles, strictly increasing. z: k doubles, none 0. rho > 0. k >= 1.
//   origin, tau  k ints and k doubles, written by secular_roots, read by
//          secular_vectors.
//   u      k x k doubles, written (secular_vectors); also its workspace.
//   w      k doubles of workspace (secular_vectors).
//
// Refusal
//   secular_roots returns false when a root has not met the stopping test within
//   secular_iteration_limit() iterations (kSecularIterations unless a test lowered it);
//   origin and tau are then partly written. secular_vectors: none.
//
// Order of operations
//   k == 1: origin 0, tau = (rho z(0)) z(0); u = 1. Otherwise, root i with the poles
//   a = i, b = i + 1 (the last root: a = k - 2, b = k - 1), every sum from 0.0 in
//   increasing j, eps = 2^-52:
//    1. gap = d(b) - d(a). Not the last root: h = gap / 2 and f at d(a) + h, that is
//       1 / rho + the sum of q(j) = z(j) (z(j) / ((d(j) - d(a)) - h)); f >= 0: origin
//       a, bracket (lo, hi) = (0, h), else origin b, (lo, hi) = (-h, 0); the start tau =
//       z(o) (z(o) / (f - q(o))), o = origin (its pole exact, the other terms as at the
//       middle). The last root: origin b, (lo, hi) = (0, rho s), s = the sum of z(j)
//       z(j).
//    2. When the last root, or when tau is not strictly inside (lo, hi): tau = (lo +
//       hi) / 2.
//    3. Each iteration, counted against the limit: D(j) = (d(j) - d(origin)) - tau;
//       t = z(j) / D(j); q(j) = z(j) t; w = 1 / rho + the sum of q(j); g = the sum of
//       |q(j)|; dpsi = the sum of t t over j <= a, dphi over j > a. Stop (tau accepted) when
//       |w| <= eps (8 (1 / rho + g) + |tau| (dpsi + dphi)). w < 0: lo = tau; w > 0:
//       hi = tau.
//    4. With A = D(a), B = D(b): c = (w - A dpsi) - B dphi; p = (A + B) w - (A B)
//       (dpsi + dphi); q = (A B) w; the zero of the two-pole model of dlaed4's middle
//       way, r = sqrt(|p p - 4 (q c)|) (c taken as |c| first for the last root):
//       between the poles, eta = q / p when c == 0, else (p - r) / (2 c) when p <= 0,
//       else (2 q) / (p + r); right of both (the last root), eta = hi - tau when c == 0,
//       else (p + r) / (2 c) when p >= 0, else (2 q) / (p - r). When w eta >= 0, eta
//       = -w / (dpsi + dphi) (Newton). next = tau + eta; when next is not strictly
//       inside (lo, hi), next = z(o) (z(o) / (w - q(o))), o = origin (the origin's pole
//       exact, the other terms as they are: a root very near its pole); when that is
//       not inside either, next = (lo + hi) / 2. next == tau: stop (tau accepted); else
//       tau = next and the next iteration.
//   secular_vectors: D(j, i) = (d(j) - d(origin(i))) - tau(i). w(j) = D(j, j); for
//   roots i in increasing order, for j != i in increasing order, w(j) = w(j) (D(j, i)
//   / (d(j) - d(i))). zhat(j) = sqrt(|w(j)|) with the sign of z(j). Column i: s(j) =
//   zhat(j) / D(j, i), u(j, i) = s(j) / scaled_norm(s) (plane.h).
#ifndef NORVALIN_DETAIL_SECULAR_H
#define NORVALIN_DETAIL_SECULAR_H

namespace Norvalin {
namespace kernels {

/// Iterations allowed per root (as dlaed4's).
constexpr int kSecularIterations = 30;

bool secular_roots(const double* d, const double* z, int k, double rho, int* origin, double* tau);
void secular_vectors(const double* d, const double* z, int k, const int* origin,
                     const double* tau, double* u, double* w);

/// The iterations allowed per root: kSecularIterations, or what the tests set.
int secular_iteration_limit();

/// Until called again, each root is allowed `iterations` iterations (a negative value:
/// kSecularIterations again), so that the tests reach the refusal of an eigenproblem
/// that does not converge. Not for use outside tests: it is a process-wide switch.
void limit_secular_iterations_for_testing(int iterations);

}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_SECULAR_H

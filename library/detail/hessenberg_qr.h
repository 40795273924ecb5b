// SPDX-License-Identifier: MIT
// Norvalin internal: the eigenvalues of a general real square matrix by orthogonal
// reduction to upper Hessenberg form and the implicit double-shift (Francis) QR
// iteration, in the manner of EISPACK's orthes and hqr. No balancing. Not installed,
// not part of the public interface.
//
// Purpose
//   hessenberg_eigenvalues  reduces h to upper Hessenberg form H = Q^T h Q by n - 2
//                           Householder reflectors, then reduces H to real Schur form
//                           by double-shift QR sweeps, and returns the eigenvalues
//                           wr(i) + i wi(i), i = 0 .. n - 1, in the order of the Schur
//                           form's diagonal: a real eigenvalue at the row where it
//                           deflated, a complex pair at its 2 x 2 block's two rows, the
//                           one with the positive imaginary part first.
//
// Arguments
//   h      n x n, rows n apart, finite elements; destroyed. n >= 0.
//   wr     n doubles: the real parts on return.
//   wi     n doubles: the imaginary parts on return (0.0 for a real eigenvalue).
//   work   n doubles of workspace.
//
// Refusal
//   Returns false when the eigenvalues have not all been found within kHqrIterations n
//   QR sweeps in all (wr, wi and h then hold partial results); true on success.
//
// Order of operations (eps = 2^-52; indices 0-based; sums in the order written)
//   Reduction, for m = 1 .. n - 2 in increasing order:
//    scale = |h(m, m-1)| + .. + |h(n-1, m-1)| (increasing row); nothing when 0. Else
//    u(i) = h(i, m-1) / scale and g2 = u(n-1)^2 + .. + u(m)^2 (decreasing i);
//    g = -sqrt(g2) with the sign of u(m) taken (g = -sqrt(g2) when u(m) >= 0, else
//    +sqrt(g2)); g2 = g2 - u(m) g; u(m) = u(m) - g. Left: for each column j = m .. n-1,
//    f = (u(n-1) h(n-1, j) + .. + u(m) h(m, j)) (decreasing i) / g2, then
//    h(i, j) = h(i, j) - f u(i) for i = m .. n-1. Right: for each row i = 0 .. n-1,
//    f = (u(n-1) h(i, n-1) + .. + u(m) h(i, m)) (decreasing j) / g2, then
//    h(i, j) = h(i, j) - f u(j) for j = m .. n-1. Then h(m, m-1) = scale g and
//    h(i, m-1) = 0 for i > m.
//   Iteration: norm = the sum of |h(i, j)| over j >= i - 1, rows increasing, columns
//   increasing within a row; shift = 0; e = n - 1; the sweep count it of the current
//   eigenvalue 0. While e >= 0:
//    1. l = e; while l > 0: s = |h(l-1, l-1)| + |h(l, l)|, norm when that is 0; stop
//       when |h(l, l-1)| <= eps s or |h(l, l-1)| < DBL_MIN (so a zero subdiagonal
//       element always splits, a zero matrix too); else l = l - 1.
//    2. l == e: wr(e) = h(e, e) + shift, wi(e) = 0; e = e - 1; it = 0.
//    3. l == e - 1: w = h(e, e-1) h(e-1, e); p = (h(e-1, e-1) - h(e, e)) / 2;
//       q = p p + w; z = sqrt(|q|); x = h(e, e) + shift.
//       q >= 0: z = p + z (p >= 0) or p - z; wr(e-1) = x + z; wr(e) = x - w / z when
//       z != 0, else x + z; wi = 0 for both. q < 0: wr(e-1) = wr(e) = x + p,
//       wi(e-1) = z, wi(e) = -z. e = e - 2; it = 0.
//    4. Else one sweep, refused past kHqrIterations n sweeps in all.
//       x = h(e, e), y = h(e-1, e-1), w = h(e, e-1) h(e-1, e). At it == 10 (exceptional
//       shift): shift = shift + x; h(i, i) = h(i, i) - x for i = 0 .. e in increasing
//       i; s = |h(e, e-1)| + |h(e-1, e-2)|; x = y = 0.75 s; w = -0.4375 s s. At it == 30:
//       s = (y - x) / 2; s = s s + w; when s > 0: s = sqrt(s), negated when y < x;
//       s = x - w / ((y - x) / 2 + s); h(i, i) = h(i, i) - s for i = 0 .. e;
//       shift = shift + s; x = y = w = 0.964. Then it = it + 1.
//       The start m, from e - 2 down to l: z = h(m, m); r = x - z; s = y - z;
//       p = (r s - w) / h(m+1, m) + h(m, m+1); q = h(m+1, m+1) - z - r - s;
//       r = h(m+2, m+1); s = |p| + |q| + |r|; p, q, r divided by s; stop at m == l or
//       when |h(m, m-1)| (|q| + |r|) < eps (|p| (|h(m-1, m-1)| + |z| + |h(m+1, m+1)|)).
//       h(i, i-2) = 0 for i = m + 2 .. e, and h(i, i-3) = 0 for i = m + 3 .. e.
//       For k = m .. e - 1 (last: k == e - 1): when k != m, p = h(k, k-1),
//       q = h(k+1, k-1), r = h(k+2, k-1) (0 when last), x = |p| + |q| + |r|; k is skipped
//       when x == 0, else p, q, r are divided by x. s = sqrt(p p + q q + r r), negated
//       when p < 0; k skipped when s == 0. h(k, k-1) = -s x when k != m, else negated
//       when l != m. p = p + s; x = p / s; y = q / s; z = r / s; q = q / p; r = r / p.
//       Rows, for j = k .. e: p = h(k, j) + q h(k+1, j) (+ r h(k+2, j) unless last);
//       h(k+2, j) = h(k+2, j) - p z (unless last); h(k, j) = h(k, j) - p x;
//       h(k+1, j) = h(k+1, j) - p y. Columns, for i = l .. min(e, k + 3):
//       p = x h(i, k) + y h(i, k+1) (+ z h(i, k+2) unless last); h(i, k+2) =
//       h(i, k+2) - p r (unless last); h(i, k) = h(i, k) - p; h(i, k+1) = h(i, k+1) - p q.
#ifndef NORVALIN_DETAIL_HESSENBERG_QR_H
#define NORVALIN_DETAIL_HESSENBERG_QR_H

namespace Norvalin {
namespace kernels {

/// The QR sweeps allowed per eigenvalue, counted over all of them (as EISPACK's hqr).
constexpr int kHqrIterations = 30;

bool hessenberg_eigenvalues(double* h, int n, double* wr, double* wi, double* work);

/// While `sweeps` is 0 or more, the limit is `sweeps` n sweeps in all instead of
/// kHqrIterations n, so that the tests reach the refusal; a negative value restores it.
/// Not for use outside tests: it is a process-wide switch.
void limit_hqr_sweeps_for_testing(int sweeps);

}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_HESSENBERG_QR_H

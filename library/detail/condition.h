// SPDX-License-Identifier: MIT
// Norvalin internal: the 1-norm of a matrix and the estimate of the 1-norm of an operator
// known only through its products, in the manner of LAPACK's dlange ('1'), dlansy ('1')
// and dlacn2 (Hager's method as refined by Higham), which dgecon, dpocon and dgerfs drive.
// Not installed, not part of the public interface.
//
// Purpose
//   one_norm            max over j of the sum over i of |a(i, j)|.
//   symmetric_one_norm  the same for the symmetric matrix whose lower triangle a holds.
//   one_norm_estimate   a lower bound, usually within a factor of 3, of the 1-norm of
//                       an n x n operator B that `apply` multiplies by.
//
// Arguments
//   a, n, lda   n x n, rows lda apart (symmetric_one_norm reads only a(i, j), j <= i).
//   apply       apply(x, transposed): x = B x (transposed false) or x = B^T x, for the
//               n elements of x; called at most 11 times.
//   n           B's order, n >= 1.
//
// Refusal
//   None. A NaN among the elements gives a NaN norm. one_norm_estimate allocates
//   3 n doubles.
//
// Order of operations
//   one_norm: for each column j, s(j) = 0.0 plus |a(i, j)| in increasing i (the rows are
//   walked in increasing i, each adding into every s(j)); then the largest s(j) in
//   increasing j, a NaN s(j) returned at once.
//   symmetric_one_norm: as one_norm with |a(max(i, j), min(i, j))| for |a(i, j)|.
//   one_norm_estimate (sum(v) is 0.0 plus |v(i)| in increasing i; sgn(v) is 1.0 where
//   v(i) >= 0 and -1.0 elsewhere, NaN included; first_max(v) the first i of largest
//   |v(i)|, NaN compared with nothing):
//    1. x(i) = 1 / n; apply(x, false). n == 1: the estimate is |x(0)|. Else
//       est = sum(x), s = sgn(x), x = s, apply(x, true), j = first_max(x), iteration 2;
//    2. x = e_j; apply(x, false); v = x; old = est; est = sum(v); when sgn(x) equals s
//       everywhere, or est <= old, go to 3; else s = sgn(x), x = s, apply(x, true),
//       last = j, j = first_max(x); when |x(last)| != |x(j)| and iteration < 5,
//       iteration + 1 and repeat 2;
//    3. x(i) = (+1 or -1 alternating from +1) * (1 + i / (n - 1)); apply(x, false);
//       t = 2 * (sum(x) / (3 n)); the estimate is t when t > est, else est.
#ifndef NORVALIN_DETAIL_CONDITION_H
#define NORVALIN_DETAIL_CONDITION_H

#include <functional>

namespace Norvalin {
namespace kernels {

double one_norm(const double* a, int n, int lda);
double symmetric_one_norm(const double* a, int n, int lda);
double one_norm_estimate(int n, const std::function<void(double*, bool)>& apply);

}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_CONDITION_H

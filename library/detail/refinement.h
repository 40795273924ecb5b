// SPDX-License-Identifier: MIT
// Norvalin internal: iterative refinement of a solution and its error bounds, in the
// manner of LAPACK's dgerfs. Not installed, not part of the public interface.
//
// Purpose
//   refine improves each column x of the solution of a x = b by x = x + a^-1 (b - a x)
//   while that helps, and gives for each column its componentwise backward error (the
//   smallest relative change of the elements of a and b for which x is exact) and a
//   bound on its forward error, max |x - x_true| / max |x|.
//
// Arguments
//   a, n, lda   the n x n matrix (n >= 1), rows lda apart.
//   solve       solve(v, transposed): v = a^-1 v (transposed false) or a^-T v, for the
//               n elements of v (from a's factorisation).
//   b, x, k     n x k row-major: the right-hand sides, and the solution (overwritten).
//   forward, backward  k doubles each, the bounds of each column.
//
// Refusal
//   None. Allocates 3 n doubles and the estimator's (condition.h).
//
// Order of operations
//   eps = 2^-53, nz = n + 1, safe1 = nz 2^-1022, safe2 = safe1 / eps. For each column
//   in increasing order, step 1 for count = 1, 2, ...:
//    1. r(i) = b(i) minus a(i, j) x(j) for j in increasing order; w(i) = |b(i)| plus
//       |a(i, j)| |x(j)| in increasing j; the backward error is the largest, in
//       increasing i, of |r(i)| / w(i) where w(i) > safe2, else (|r(i)| + safe1) /
//       (w(i) + safe1) (a NaN ratio is kept); when it is above eps, at most half the
//       previous one (3.0 at first) and count <= 5: r = solve(r), x(i) = x(i) + r(i),
//       and repeat 1;
//    2. w(i) = |r(i)| + nz eps w(i), plus safe1 where w(i) <= safe2, with the last r;
//       the forward bound is one_norm_estimate (condition.h) of B = diag(w) a^-T, whose
//       products are solve(v, true) then v(i) = w(i) v(i), and v(i) = w(i) v(i) then
//       solve(v, false), divided by the largest |x(i)| when that is not 0.0.
#ifndef NORVALIN_DETAIL_REFINEMENT_H
#define NORVALIN_DETAIL_REFINEMENT_H

#include <functional>

namespace Norvalin {
namespace kernels {

void refine(const double* a, int n, int lda, const std::function<void(double*, bool)>& solve,
            const double* b, double* x, int k, double* forward, double* backward);

}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_REFINEMENT_H

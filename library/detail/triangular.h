// SPDX-License-Identifier: MIT
// Norvalin internal: the solve with one triangle, lower or upper, unit or non-unit
// diagonal, plain or transposed, in the manner of LAPACK's dtrtrs and BLAS's dtrsm (left
// side). Not installed, not part of the public interface.
//
// Purpose
//   triangular_solve computes x = op(T)^-1 x, where T is the lower (lower true) or upper
//   triangle of t, its diagonal taken as ones when unit is true, and op(T) is T or, with
//   transposed true, T^T.
//
// Arguments
//   t           n x n, rows ldt apart (ldt >= n); only the named triangle is read, and
//               its diagonal only when unit is false.
//   n, ldt      the order (n >= 0) and t's row stride.
//   lower, unit, transposed  as in Purpose.
//   x, k        n x k row-major (k columns, tightly packed), overwritten.
//
// Refusal
//   None: a zero diagonal element divides by zero (the callers refuse it before).
//
// Order of operations
//   With e(i, j) the element (i, j) of op(T): t(i, j), or t(j, i) when transposed.
//   op(T) is lower when lower differs from transposed. Then for each row i in increasing
//   order (op(T) lower) or decreasing order (op(T) upper): for each j of op(T)'s
//   off-diagonal part of row i (j < i, or j > i) in increasing order,
//   x(i, c) = x(i, c) - e(i, j) * x(j, c) for every c; then, unless unit,
//   x(i, c) = x(i, c) / e(i, i). With (lower, unit, transposed) = (false, false, false)
//   this is back_substitute's order (back_substitution.h); (true, false, false) and
//   (true, false, true) are cholesky_substitute's two steps (cholesky.h).
#ifndef NORVALIN_DETAIL_TRIANGULAR_H
#define NORVALIN_DETAIL_TRIANGULAR_H

namespace Norvalin {
namespace kernels {

void triangular_solve(const double* t, int n, int ldt, bool lower, bool unit, bool transposed,
                      double* x, int k);

}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_TRIANGULAR_H

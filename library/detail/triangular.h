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
//   op(T) is lower when lower differs from transposed. For each row i, in increasing
//   order when op(T) is lower and decreasing when it is upper, x(i, c) = x(i, c) -
//   e(i, j) * x(j, c) for every c and each j of op(T)'s off-diagonal part of row i (j < i,
//   or j > i); then, unless unit, x(i, c) = x(i, c) / e(i, i). The j run in increasing
//   order, except for transposed with lower (op(T) = T^T upper), where they run in
//   decreasing order. The transposed forms are computed by rows of t (row j of x divided,
//   then subtracted from the rows it enters), which gives each x(i, c) exactly these
//   operations in this order. (false, false, false) is back_substitute's order
//   (back_substitution.h) and (true, false, false) the first step of cholesky_substitute
//   (cholesky.h).
#ifndef NORVALIN_DETAIL_TRIANGULAR_H
#define NORVALIN_DETAIL_TRIANGULAR_H

namespace Norvalin {
namespace kernels {

void triangular_solve(const double* t, int n, int ldt, bool lower, bool unit, bool transposed,
                      double* x, int k);

}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_TRIANGULAR_H

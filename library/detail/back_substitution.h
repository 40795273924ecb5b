// SPDX-License-Identifier: MIT
// Norvalin internal: back substitution with an upper triangle, in the manner of LAPACK's
// dtrsm (left, upper, no transpose, non-unit). Not installed, not part of the public
// interface.
//
// Purpose
//   back_substitute computes x = R^-1 x for the n x n upper triangle R of r: the last
//   step of the LU solve (R = U) and of the least-squares solve (R of the QR).
//
// Arguments
//   r       n x n, rows lda apart; only the triangle on and above the diagonal is read.
//   n, lda  the order and r's row stride.
//   x, k    the first n rows of the row-major x with k columns, overwritten.
//
// Refusal
//   None: a zero diagonal element divides by zero (the callers have refused it before).
//
// Order of operations
//   For each row i in decreasing order: for each j > i in increasing order,
//   x(i, c) = x(i, c) - r(i, j) * x(j, c) for every c; then x(i, c) = x(i, c) / r(i, i).
#ifndef NORVALIN_DETAIL_BACK_SUBSTITUTION_H
#define NORVALIN_DETAIL_BACK_SUBSTITUTION_H

namespace Norvalin {
namespace kernels {

void back_substitute(const double* r, int n, int lda, double* x, int k);

}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_BACK_SUBSTITUTION_H

// SPDX-License-Identifier: MIT
// Norvalin internal: substitution with a triangle, blocked through the product kernel,
// in the manner of LAPACK's dtrsm (left, no transpose: upper non-unit, lower unit). Not
// installed, not part of the public interface.
//
// Purpose
//   back_substitute     x = R^-1 x for the n x n upper triangle R of r: the last step of
//                       the LU solve (R = U) and of the least-squares solve (R of the QR).
//   forward_substitute  x = L^-1 x for the unit lower triangle L of l (diagonal 1, not
//                       read): the middle step of the LU solve.
//
// Arguments
//   r, l    n x n, rows lda apart; only the triangle that the routine names is read
//           (back_substitute: on and above the diagonal; forward_substitute: strictly
//           below it).
//   n, lda  the order (n >= 0) and the row stride (lda >= n).
//   x, k    the first n rows of the row-major x with k columns (k >= 0), overwritten.
//
// Refusal
//   None: a zero diagonal element divides by zero (the callers have refused it before).
//   The buffers, at most kSubstitutionBlock x max(n - kSubstitutionBlock, 0) doubles for
//   a block of the triangle and kSubstitutionBlock x k doubles for one product, can
//   fail as std::bad_alloc before x is written; none is allocated for n <=
//   kSubstitutionBlock.
//
// Order of operations
//   The rows are cut into blocks I = i0 .. i1 - 1 of kSubstitutionBlock rows from row 0
//   (the last one narrower).
//   forward_substitute, for each block in increasing i0:
//    1. when i0 > 0: x(i, c) = x(i, c) - P(i, c) for every i in I and every c, with
//       P(i, c) the sum from 0.0 of l(i, j) * x(j, c) for j from 0 to i0 - 1 in
//       increasing order (one block update, subtract_product of variants.h);
//    2. for each row i of I in increasing order and each j from i0 to i - 1 in
//       increasing order: x(i, c) = x(i, c) - l(i, j) * x(j, c) for every c.
//   back_substitute, for each block in decreasing i0:
//    1. when i1 < n: x(i, c) = x(i, c) - P(i, c) for every i in I and every c, with
//       P(i, c) the sum from 0.0 of r(i, j) * x(j, c) for j from i1 to n - 1 in
//       increasing order (one block product);
//    2. for each row i of I in decreasing order: for each j from i + 1 to i1 - 1 in
//       increasing order, x(i, c) = x(i, c) - r(i, j) * x(j, c) for every c; then
//       x(i, c) = x(i, c) / r(i, i).
#ifndef NORVALIN_DETAIL_BACK_SUBSTITUTION_H
#define NORVALIN_DETAIL_BACK_SUBSTITUTION_H

namespace Norvalin {
namespace kernels {

/// Rows per block of the substitutions. It fixes which sums are block products, so it
/// is part of the results' bits.
constexpr int kSubstitutionBlock = 64;

void back_substitute(const double* r, int n, int lda, double* x, int k);
void forward_substitute(const double* l, int n, int lda, double* x, int k);

}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_BACK_SUBSTITUTION_H

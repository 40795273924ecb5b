// SPDX-License-Identifier: MIT
// Norvalin internal: LU factorisation with partial pivoting, its substitution and its
// determinant, in the manner of LAPACK's dgetrf and dgetrs. Not installed, not part of
// the public interface.
//
// Purpose
//   lu_factor       P a = L U of the n x n a, in place: L (unit diagonal, not stored)
//                   below the diagonal, U on and above it.
//   lu_substitute   x = U^-1 L^-1 P x, which solves a x = b for x holding b on entry.
//   lu_inverse      x = U^-1 L^-1 P, the inverse from the factorisation, with the bits
//                   of lu_substitute on the identity in a third fewer operations.
//   lu_determinant  the determinant from the factorisation.
//
// Arguments
//   a, lu      the n x n matrix, rows lda apart (lda >= n); a is overwritten by L and U.
//   n, lda     its order (n >= 1) and row stride.
//   pivots     n ints: step j interchanged rows j and pivots[j] (written by lu_factor).
//   x, k       n x k row-major (k columns, tightly packed), overwritten; for lu_inverse
//              n x n, written.
//   interchanges  lu_factor's result.
//
// Refusal
//   lu_factor returns the number of row interchanges, or -1 when every candidate for a
//   pivot is exactly zero (a is then partly factorised). A NaN is never refused: a
//   column whose candidates are all zero or NaN pivots on its first NaN, which then
//   propagates into L, U and everything computed from them. The others refuse nothing.
//   lu_factor's buffers (those of trailing_update.h, and for n > kPanelLeaf
//   2 n x kPanel / 2 + (kPanel / 2)^2 doubles for the panels' halves) and
//   lu_substitute's (back_substitution.h, and n x 256 doubles for a panel of columns
//   when k > 256) can fail as std::bad_alloc, and so can
//   lu_inverse's (for n > 64: 64 x n + (n + 64) x min(n, 256) doubles; n ints and n
//   doubles for the columns' interchanges; then those of back_substitution.h and, for
//   n > 256, n x 256 doubles for a panel of columns).
//
// Order of operations
//   lu_factor, for each panel of columns j0..j1-1 (kPanel wide, the last one narrower),
//   in increasing j0:
//    1. factor(j0, j1), which for columns c0..c1-1 is (kPanelLeaf of trailing_update.h):
//       when c1 - c0 <= kPanelLeaf, for each column j from c0 to c1 - 1 in increasing
//       order: the pivot is the first row i >= j of largest |a(i, j)| (NaN compares
//       with nothing, so a NaN is the pivot only where it is a(j, j), or the first NaN of
//       a column whose other candidates are all zero); rows j and pivot are interchanged
//       over all n columns; then for each row i > j in increasing order,
//       l = a(i, j) / a(j, j) is stored and a(i, c) = a(i, c) - l * a(j, c) for
//       c = j+1..c1-1;
//       otherwise, with h = c0 + (c1 - c0) / 2 (rounded down): factor(c0, h); for each
//       row r from c0 + 1 to h - 1 in increasing order and each k from c0 to r - 1 in
//       increasing order, a(r, c) = a(r, c) - a(r, k) * a(k, c) for c = h..c1-1; every
//       a(i, c) with i >= h and h <= c < c1 becomes a(i, c) - P(i, c), with P(i, c) the
//       sum from 0.0 of a(i, k) * a(k, c) for k from c0 to h - 1 in increasing order
//       (one block update, subtract_product of variants.h); then factor(h, c1);
//    2. for each row r of the panel in increasing order and each k from j0 to r - 1 in
//       increasing order: a(r, c) = a(r, c) - a(r, k) * a(k, c) for every c >= j1;
//    3. every a(i, c) with i, c >= j1 becomes a(i, c) - P(i, c), with P(i, c) the sum
//       from 0.0 of a(i, k) * a(k, c) for k from j0 to j1 - 1 in increasing order
//       (trailing_update.h).
//   lu_substitute:
//    1. the interchanges of rows j and pivots[j] of x, for j in increasing order;
//    2. forward_substitute (back_substitution.h) with L;
//    3. back_substitute (back_substitution.h) with U.
//   Steps 2 and 3 take 256 columns of x at a time, packed aside: every column is
//   substituted on its own, so the panels set the working-set size only.
//   lu_inverse: when every element of L is finite, x is first L^-1 by
//   forward_substitute's order on the identity, leaving out every product with an
//   element of x above the diagonal (x(j, c) with j < c, exactly 0.0 there): the block
//   product of rows i0..i1-1 is taken per 256 columns c0..c0+255 (those < i0), over j
//   from c0 to i0 - 1 only, and step 2 runs c from 0 to j only. A sum from 0.0 that skips products
//   of a finite l and an exact zero keeps its bits, and so does a difference that skips
//   subtracting one (no element of x is ever -0.0 here), so this is lu_substitute's
//   step 2 on the identity bit for bit. Then the interchanges of step 1 move x's
//   columns (column c of L^-1 P is column i of L^-1 for the row i that the
//   interchanges bring row c to), and back_substitute runs with U (256 columns at a
//   time, as in lu_substitute). With an infinite or
//   NaN element in L, x is lu_substitute of the identity.
//   lu_determinant: the product of U's diagonal in increasing row order from 1.0,
//   negated when `interchanges` is odd.
#ifndef NORVALIN_DETAIL_LU_H
#define NORVALIN_DETAIL_LU_H

namespace Norvalin {
namespace kernels {

int lu_factor(double* a, int n, int lda, int* pivots);
void lu_substitute(const double* lu, int n, int lda, const int* pivots, double* x, int k);
void lu_inverse(const double* lu, int n, int lda, const int* pivots, double* x);
double lu_determinant(const double* lu, int n, int lda, int interchanges);

}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_LU_H

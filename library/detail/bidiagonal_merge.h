// SPDX-License-Identifier: MIT
// Norvalin internal: one merge of the divide-and-conquer singular value decomposition of
// an upper bidiagonal matrix, in the manner of LAPACK's dlasd1, dlasd2 and dlasd3. Not
// installed, not part of the public interface.
//
// Purpose
//   bidiagonal_merge combines the decompositions of the two halves of the nr x (nr +
//   sqre) block B(f .., f ..) of the bidiagonal (d, e): the left one of rows f .. c - 1
//   (c = f + nl, nl x (nl + 1)), the right one of rows c + 1 .. f + nr - 1 (nrr x (nrr +
//   sqre)), coupled by row c (alpha = d(c), beta = e(c)). On entry s, ut and vt hold the
//   halves' singular values and vectors (rows of ut and vt the vectors, each in its
//   half's block of rows and columns; with an extra column, the last row of vt's block
//   is its null vector); on return the block's.
//
// Arguments
//   f, nl, nrr, sqre   the block; nl, nrr >= 1, sqre 0 or 1.
//   alpha, beta        d(c) and e(c).
//   s                  the singular values, updated in s(f .. f + nr - 1).
//   ut, vt, ld         ld x ld each, rows ld apart, updated in their blocks.
//
// Refusal
//   Returns false when singular_secular_roots (singular_secular.h) refuses; s, ut and vt are then
//   unchanged.
//
// Order of operations
//   The merge runs scaled: with x the binary exponent (frexp) of the largest of |alpha|,
//   |beta| and the halves' values, clamped to [-1022, 1021], alpha, beta and the values
//   are multiplied by 2^-x, and the new values by 2^x at the end (dlasd1 scales by the
//   norm likewise): the secular equation squares the values.
//   N = nr = nl + 1 + nrr, Nv = N + sqre. Coordinates o of the arrow matrix: 0 the
//   coupling row and the null columns, 1 + i the left half's value i, nl + 1 + i the
//   right half's value i. z(1 + i) = alpha vt(f + i, c), z(nl + 1 + i) = beta vt(c + 1 +
//   i, c + 1); za = alpha vt(c, c), zb = beta vt(f + N, c + 1) (sqre = 1; else 0): with
//   sqre = 1, r = pythagoras(za, zb), (cn, sn) = (za / r, zb / r) ((1, 0) when r == 0),
//   z(0) = r; else (cn, sn) = (1, 0), z(0) = za. dv(o) the values, dv(0) = 0.
//   tol = 8 eps max(|alpha|, |beta|, dv). The o >= 1 in increasing dv (a stable
//   insertion sort, ties in increasing o): |z(o)| <= tol deflates o; otherwise, when the
//   last kept one p has dv(o) - dv(p) <= tol, (c, s) = (z(o) / r, z(p) / r), r =
//   pythagoras(z(p), z(o)), z(o) = r, z(p) = 0 and p deflates; o is then kept. The kept
//   ones, after o = 0, are the secular problem (singular_secular.h): dd = their dv (dd(1) <= tol
//   becomes tol), z(0) <= tol in magnitude becomes tol. New vectors p < K: the
//   singular_secular_vectors rows put on their o; then the deflated o in that sorted order, each a
//   unit vector, its value dv(o). On every new vector, the rotations undone in reverse
//   order (x = c x(o) - s x(p), x(p) = s x(o) + c x(p)); the right vectors then carried to
//   the halves' rows of vt (o = 0 to cn times row c and, sqre = 1, sn times the right
//   null row; the new null vector -sn and cn on them). The new ut block: columns of the
//   left half the product of the new vectors' left part by the left ut block, columns
//   of the right half likewise (multiply of variants.h, each element one sum from +0.0
//   in increasing half index), column c the vectors' element o = 0; vt the same over
//   the halves' vt blocks. The values: dd(origin) + tau, then the deflated dv.
#ifndef NORVALIN_DETAIL_BIDIAGONAL_MERGE_H
#define NORVALIN_DETAIL_BIDIAGONAL_MERGE_H

namespace Norvalin {
namespace kernels {

bool bidiagonal_merge(int f, int nl, int nrr, int sqre, double alpha, double beta, double* s,
                      double* ut, double* vt, int ld);

}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_BIDIAGONAL_MERGE_H

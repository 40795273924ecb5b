// SPDX-License-Identifier: MIT
// Norvalin internal: the singular value decomposition of an upper bidiagonal matrix by
// divide and conquer, in the manner of LAPACK's dbdsdc and dlasd0. Not installed, not
// part of the public interface.
//
// Purpose
//   bidiagonal_svd computes B = U S V^T for the n x n upper bidiagonal B (diagonal d,
//   superdiagonal e): S descending and >= 0 in d, the columns of U and V as the rows of
//   ut and vt.
//
// Arguments
//   d, e     n and n - 1 doubles (e may be longer), d overwritten by S, e destroyed.
//   n        n >= 1.
//   ut, vt   n x n each, rows n apart, written.
//   thresh   the absolute threshold of bidiagonal_qr (bidiagonal_qr.h) on the leaves.
//
// Refusal
//   Returns false when a leaf's bidiagonal_qr or a merge's singular_secular_roots refuses; d, e,
//   ut and vt are then partly written. The merges' buffers (a few n^2 doubles) can fail
//   as std::bad_alloc.
//
// Order of operations
//   A block of nr rows from f, with sqre extra columns (0 or 1; the whole matrix 0),
//   is a leaf when nr <= kLeafSize, else it splits at nl = nr / 2: the left block of nl
//   rows from f with one extra column, row f + nl coupling, the right block of nr - nl -
//   1 rows from f + nl + 1 with sqre; left, then right, then bidiagonal_merge
//   (bidiagonal_merge.h). A leaf: ut and vt from the identity (nr and nr + sqre wide);
//   with sqre = 1, fe = e(f + nr - 1), for i = nr - 1 down to 0, (c, s, r) = rot(d(i),
//   fe) of bidiagonal_qr.h, d(i) = r, rows i and nr of vt rotated (x = c x + s y,
//   y = c y - s x), and i > 0: fe = -s e(i - 1), e(i - 1) = c e(i - 1); then
//   bidiagonal_qr on rows 0 .. nr - 1. Last, a stable insertion sort puts the values in
//   descending order, the rows of ut and vt with them.
#ifndef NORVALIN_DETAIL_BIDIAGONAL_SVD_H
#define NORVALIN_DETAIL_BIDIAGONAL_SVD_H

namespace Norvalin {
namespace kernels {

/// The largest block solved by bidiagonal_qr; part of the results' bits.
constexpr int kLeafSize = 24;

bool bidiagonal_svd(double* d, double* e, int n, double* ut, double* vt, double thresh);

}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_BIDIAGONAL_SVD_H

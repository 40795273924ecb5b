// SPDX-License-Identifier: MIT
// Norvalin internal: the eigenvalues, and optionally the eigenvectors, of a symmetric
// tridiagonal matrix by divide and conquer, in the manner of LAPACK's dstedc and dlaed0
// .. dlaed3: fixed splits into rank-one tears, leaves by the QL iteration
// (symmetric_qr.h), merges by deflation and the secular equation (secular.h). Not
// installed, not part of the public interface.
//
// Purpose
//   tridiagonal_divide_conquer  diagonalises T (diagonal d, subdiagonal e): on return d
//                   holds the eigenvalues in ascending order and, when q is given, column
//                   j of q the orthonormal eigenvector of d(j).
//
// Arguments
//   d      n doubles: the diagonal on entry, the eigenvalues on return. n >= 1.
//   e      n doubles: e(0 .. n - 2) the subdiagonal on entry, destroyed; e(n - 1) is
//          workspace.
//   q      n x n doubles, rows n apart, written; or null for the eigenvalues only.
//
// Refusal
//   Returns false when a leaf's QL iteration or a merge's secular equation does not
//   converge (d, e and q are then partly written); true on success. Buffers of up to
//   about 5 n^2 doubles (n^2 with q null: the secular vectors) may throw
//   std::bad_alloc.
//
// Order of operations
//   1. The blocks: [0, n) and recursively, a block [lo, hi) of more than kLeaf rows
//      splits at mid = lo + (hi - lo) / 2 into [lo, mid) and [mid, hi); the others are
//      leaves. Each split saves beta = e(mid - 1) and sets d(mid - 1) = d(mid - 1) - |beta|,
//      d(mid) = d(mid) - |beta| (no element is changed by two splits).
//   2. The leaves, in increasing lo: tridiagonal_ql of d(lo .. hi - 1), e(lo .. hi - 2)
//      with z = the identity of hi - lo rows; the block's eigenvectors are the rows of z.
//   3. The merges, children before parents (the blocks' post-order), of [lo, mid) and
//      [mid, hi), m = hi - lo, n1 = mid - lo, with Q1, Q2 the blocks' eigenvectors:
//      a. z(j) = Q1(n1 - 1, j) for j < n1 and s Q2(0, j - n1) for the others, s the sign
//         of beta (-1 when beta < 0); z(j) = z(j) c, c = 1 / sqrt(2); rho = 2 |beta|.
//      b. The stable merge of the two ascending halves of d (ties: the first half's
//         first) orders d, z and the columns of Q = diag(Q1, Q2).
//      c. tol = 8 eps max(the largest |d(j)|, the largest |z(j)|), eps = 2^-52. When
//         rho (the largest |z(j)|) <= tol every j deflates. Otherwise, for j in
//         increasing order: rho |z(j)| <= tol deflates j; else the first such j becomes
//         p; else with s = z(p),
//         c = z(j), t = pythagoras(c, s) (plane.h), g = d(j) - d(p), c = c / t, s = -s / t:
//         when |(g c) s| <= tol, z(j) = t, z(p) = 0, columns p and j of Q become
//         c x + s y and c y - s x (x column p, y column j), then f = d(p) (c c) + d(j)
//         (s s), d(j) = d(p) (s s) + d(j) (c c), d(p) = f, p deflates and j becomes p;
//         else p is kept and j becomes p. The final p is kept.
//      d. The kept j in increasing order (k of them) give d and z of the secular
//         problem: secular_roots, secular_vectors (secular.h) give roots lambda(i) =
//         d(origin(i)) + tau(i) and the k x k u. The new columns Q_k u, Q_k the kept
//         columns of Q, by multiply (variants.h), each element one sum from +0.0 in
//         increasing index over the kept columns (rows of the first half over the kept
//         columns with an element there, rows of the second over those with one there:
//         the terms left out are exact zeros).
//      e. The roots (with their columns) then the deflated values (with their columns
//         of Q) in the order they deflated, sorted ascending by a stable insertion sort,
//         become the block's d and Q.
//   With q null the same steps run on the first and last rows of each block's Q only,
//   leaves with z the first and last columns of the identity: each of those elements
//   goes through the same operations, so the eigenvalues have the same bits.
#ifndef NORVALIN_DETAIL_DIVIDE_CONQUER_H
#define NORVALIN_DETAIL_DIVIDE_CONQUER_H

namespace Norvalin {
namespace kernels {

/// The largest block diagonalised by the QL iteration. It fixes the splits, so it is part
/// of the results' bits.
constexpr int kLeaf = 32;

bool tridiagonal_divide_conquer(double* d, double* e, int n, double* q);

}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_DIVIDE_CONQUER_H

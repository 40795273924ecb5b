// SPDX-License-Identifier: MIT
// Norvalin internal: the singular value decomposition by one-sided (Hestenes) Jacobi
// rotations, in the manner of LAPACK's dgesvj with de Rijk's pivoting and without its
// preconditioning.
// Not installed, not part of the public interface.
//
// Purpose
//   jacobi_svd  orthogonalises the k rows of g (k x l, k <= l) by plane rotations
//               applied from the right of G^T: on return the rows of g are mutually
//               orthogonal to working precision, g_out = W g_in with W orthogonal
//               (k x k), and, when vt is given, vt has
//               been multiplied from the left by the same rotations (so vt = W when it
//               held the identity). The singular values of g_in are the 2-norms of the
//               rows of g_out.
//
// Arguments
//   g      k x l, rows l apart, updated in place; its largest |element| should lie near 1
//          (the caller scales by a power of two), so that squared row norms neither
//          overflow nor lose the rows that matter.
//   k, l   k >= 1, l >= k.
//   vt     k x k, rows k apart, updated in place; or null.
//   norms  k doubles, written: on return the squared row norms as last computed (below
//          kNormFloor for a row that took part in no rotation).
//
// Refusal
//   Returns false when a sweep still rotates after kJacobiSweeps sweeps (g and vt are
//   then partly transformed); true on success.
//
// Order of operations
//   tol = eps sqrt(l), eps = 2^-52. Every sum of products below ("dot") is four partial
//   sums from 0.0, lane j over the c with c mod 4 == j in increasing c, added as
//   (s0 + s1) + (s2 + s3). norms(p) = dot of g(p, .) with itself. A sweep visits the
//   pairs p < q in row-cyclic order (p increasing, then q increasing); before the pairs
//   of each p, the first row of largest norms(.) among p .. k - 1 is swapped into row p
//   (with its row of vt and its norm; de Rijk's pivoting). For each pair:
//   gamma = dot of g(p, .) and g(q, .); the pair is rotated when norms(p) and
//   norms(q) are at least kNormFloor and |gamma| > tol sqrt(norms(p)) sqrt(norms(q)). A rotation:
//   zeta = (norms(q) - norms(p)) / (2 gamma); t = (1 with zeta's sign, + for 0) /
//   (|zeta| + pythagoras(1, zeta)); c = 1 / sqrt(1 + t^2); s = c t; then for each
//   column c in increasing order, from the old values, g(p, c) = c g(p, c) - s g(q, c),
//   g(q, c) = s g(p, c) + c g(q, c), the same for the rows p and q of vt; then norms(p)
//   and norms(q) are recomputed as above. The sweeps end after the first one that
//   rotates no pair.
#ifndef NORVALIN_DETAIL_JACOBI_SVD_H
#define NORVALIN_DETAIL_JACOBI_SVD_H

namespace Norvalin {
namespace kernels {

/// Rows whose squared norm is below this take part in no rotation: their products
/// would be made of subnormal numbers, which carry too few bits for an orthogonal result.
constexpr double kNormFloor = 0x1p-968;

/// The sweeps allowed. LAPACK's dgesvj allows 30 after a QR preconditioning that this
/// routine does without: a matrix of condition 1e15 takes some 20 sweeps at n = 150 and
/// more as n grows.
constexpr int kJacobiSweeps = 80;

bool jacobi_svd(double* g, int k, int l, double* vt, double* norms);

}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_JACOBI_SVD_H

// SPDX-License-Identifier: MIT
// Norvalin internal: blocked Householder QR, applied to a right-hand side as it goes, in
// the manner of LAPACK's dgeqrf (dgeqr2 on each panel, dlarft, dlarfb) and dormqr. Not
// installed, not part of the public interface.
//
// Purpose
//   householder_qr factorises the m x n a (m >= n) as Q R in place and makes b = Q^T b,
//   so that R x = (the first n rows of b) is the least-squares problem left to solve
//   (back_substitution.h).
//
// Arguments
//   a     m x n row-major (n columns, tightly packed): R on and above the diagonal on
//         return, the reflectors' vectors (their first element 1, not stored) below it.
//   m, n  a's shape, m >= n >= 1.
//   b, k  m x k row-major, overwritten by Q^T b.
//   w     max(n, k) doubles of workspace, written before read.
//
// Refusal
//   Returns false when a column's remaining part is exactly zero (a is rank deficient;
//   a and b are then partly transformed); true on success. A NaN is never refused: a
//   remaining part whose elements are all zero or NaN takes its first NaN as s, which
//   then propagates into R and Q^T b. The buffers of the block reflectors, at most
//   m x (2 kQrPanel + kReflectorColumns) + kReflectorRows x kReflectorColumns +
//   kQrPanel x (kQrPanel + 2 kReflectorColumns) doubles, can fail as std::bad_alloc
//   before a or b is written.
//
// Order of operations
//   For each panel of columns j0..j1-1 (kQrPanel wide, the last one narrower), in
//   increasing j0, with nb = j1 - j0:
//    1. for each column j of the panel in increasing order:
//       a. s = the first largest |a(i, j)| over i >= j (NaN compares with nothing); when
//          s == 0, s = |the first NaN a(i, j), i >= j|, and with no NaN s == 0 refuses.
//          q = the sum from 0.0 of (a(i, j) / s)^2 in increasing i >= j;
//          norm = s * sqrt(q);
//       b. beta = -norm when a(j, j) >= 0, else norm; v0 = a(j, j) - beta;
//          tau(j) = (beta - a(j, j)) / beta; a(i, j) = a(i, j) / v0 for i > j;
//          a(j, j) = beta;
//       c. the reflector I - tau v v^T, v(j) = 1 and v(i) = a(i, j) for i > j, is
//          applied to the panel's columns c = j+1..j1-1: w(c) is the sum from 0.0 of
//          v(i) * a(i, c) in increasing i >= j, times tau; then
//          a(i, c) = a(i, c) - v(i) * w(c);
//    2. V is the (m - j0) x nb matrix of the panel's vectors, V(i, r) for rows
//       i = j0..m-1 and r = 0..nb-1: 0.0 for i < j0 + r, 1.0 for i = j0 + r, else
//       a(i, j0 + r). The upper triangular nb x nb T (dlarft, forward, columnwise):
//       for r in increasing order, T(r, r) = tau(j0 + r), and for each s < r in
//       increasing order, T(s, r) = (-tau(j0 + r)) * t(s), where t(s) is the sum from
//       0.0 of T(s, u) * z(u) for u from s to r - 1 in increasing order and z(u) is the
//       sum from 0.0 of V(i, u) * V(i, r) for i from j0 + r to m - 1 in increasing order;
//    3. each target C, first a's columns j1..n-1 (when j1 < n), then b's k columns,
//       rows j0..m-1 of each, becomes (I - V T^T V^T) C: Z(r, c) is the sum from 0.0 of
//       V(i, r) * C(i, c) over every row i from j0 to m - 1 in increasing order (one
//       block product, multiply of variants.h; the zeros of V are summed too);
//       Y(r, c) is the sum from 0.0 of T(s, r) * Z(s, c) for s from 0 to r in
//       increasing order; then C(i, c) = C(i, c) - P(i, c), with P(i, c) the sum from
//       0.0 of V(i, r) * Y(r, c) for r from 0 to nb - 1 in increasing order (one block
//       update, subtract_product of variants.h). Columns are taken kReflectorColumns at a time, and P's rows
//       kReflectorRows at a time: working-set sizes only, no element's sums depend on
//       them.
#ifndef NORVALIN_DETAIL_HOUSEHOLDER_H
#define NORVALIN_DETAIL_HOUSEHOLDER_H

namespace Norvalin {
namespace kernels {

/// Columns per panel of the blocked QR. It fixes which reflectors are applied as one
/// block, so it is part of the results' bits.
constexpr int kQrPanel = 32;
/// Columns of a target taken at a time by a block reflector, and rows of its product
/// V Y formed at a time (working-set sizes only).
constexpr int kReflectorColumns = 64;
constexpr int kReflectorRows = 256;

bool householder_qr(double* a, int m, int n, double* b, int k, double* w);

}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_HOUSEHOLDER_H

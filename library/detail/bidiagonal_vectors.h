// SPDX-License-Identifier: MIT
// Norvalin internal: the products of a bidiagonal reduction's reflectors with a matrix,
// by blocked reflectors, in the manner of LAPACK's dormbr. Not installed, not part of
// the public interface.
//
// Purpose
//   apply_q  w = Q w, Q = H(0) .. H(n - 1) of bidiagonalise (bidiagonal.h), w m x cols.
//   apply_p  w = P w, P = G(0) .. G(n - 2) of bidiagonalise, w n x cols.
//
// Arguments
//   a            the m x n (rows n apart) result of bidiagonalise; tauq, taup its taus.
//   w, cols      the target, row-major, cols apart, updated in place; cols >= 1.
//
// Refusal
//   None. The block buffers (about (m + cols) (2 kVectorBlock) + m cols doubles) can
//   fail as std::bad_alloc before w is written.
//
// Order of operations
//   The reflectors in groups of kVectorBlock, j = 0, kVectorBlock, .. (the last group
//   shorter), applied from the last group down. A group's len x nb matrix V: column c
//   the vector of reflector j + c over the rows the group acts on (apply_q: rows j ..
//   m - 1; apply_p: rows j + 1 .. n - 1), 0 above its 1. T (dlarft, forward,
//   columnwise): for r in increasing order, T(r, r) = tau(j + r), and for s < r in
//   increasing order T(s, r) = (-tau(j + r)) * t(s), t(s) the sum from 0.0 of T(s, q)
//   z(q) for q = s .. r - 1 in increasing q, z(q) the sum from 0.0 of V(i, q) V(i, r)
//   over i >= r in increasing i. Then, C the group's rows of w: Z = V^T C (multiply of
//   variants.h, each element one sum from +0.0 in increasing row, zeros of V included);
//   Y(r, c) = the sum from 0.0 of T(r, s) Z(s, c) for s = r .. nb - 1 in increasing s;
//   C(i, c) = C(i, c) - (V Y)(i, c), V Y one block product.
#ifndef NORVALIN_DETAIL_BIDIAGONAL_VECTORS_H
#define NORVALIN_DETAIL_BIDIAGONAL_VECTORS_H

namespace Norvalin {
namespace kernels {

/// Reflectors per block of apply_q and apply_p; part of the results' bits.
constexpr int kVectorBlock = 32;

void apply_q(const double* a, int m, int n, const double* tauq, double* w, int cols);
void apply_p(const double* a, int n, const double* taup, double* w, int cols);

}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_BIDIAGONAL_VECTORS_H

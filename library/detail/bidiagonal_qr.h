// SPDX-License-Identifier: MIT
// Norvalin internal: the singular value decomposition of an upper bidiagonal matrix by
// implicitly shifted QR sweeps, in the manner of LAPACK's dbdsqr and dlasdq (top-down
// sweeps only, absolute convergence test). Not installed, not part of the public
// interface.
//
// Purpose
//   bidiagonal_qr makes the n x n upper bidiagonal B (diagonal d, superdiagonal e)
//   diagonal by plane rotations, B = U S V^T: on return d holds S descending and >= 0,
//   and each rotation from the left (right) has been applied to the rows of ut (vt), so
//   that rows that held I hold U^T (V^T).
//
// Arguments
//   d, e      n and n - 1 doubles, updated (e zero on return).
//   n         n >= 1.
//   ut, lu    n rows of lu doubles, tightly packed, updated; ut may be null.
//   vt, lv    the same for the right rotations; vt may be null.
//   thresh    the absolute threshold: |e(i)| <= thresh is set to 0 (the blocks split
//             there), |d(i)| <= thresh is set to 0 and chased out.
//
// Refusal
//   Returns false, d, e, ut and vt partly transformed, when the sweeps have taken more
//   than kQrStepsPerValue n^2 rotation pairs (iteration_limits_for_testing lowers it).
//
// Order of operations
//   Repeat: hi = the last index whose e(hi - 1) > thresh in magnitude (e at or below
//   thresh set to 0 from the bottom up; none left: done); lo = the first index of that
//   unreduced block. The first i in lo .. hi with |d(i)| <= thresh (in increasing i):
//   d(i) = 0 and, i < hi, f = e(i), e(i) = 0, for j = i + 1 .. hi rows (j, i) rotated by
//   (c, s) = rot(d(j), f), d(j) = r, and j < hi: f = -s e(j), e(j) = c e(j); i == hi:
//   f = e(hi - 1), e(hi - 1) = 0, for j = hi - 1 down to lo columns (j, hi) rotated by
//   rot(d(j), f), d(j) = r, j > lo: f = -s e(j - 1), e(j - 1) = c e(j - 1). Otherwise
//   one sweep: shift = the smaller singular value of [d(hi-1) e(hi-1); 0 d(hi)]
//   (dlas2), 0 when (shift / |d(lo)|)^2 < eps; f = (|d(lo)| - shift) (sign(d(lo)) +
//   shift / d(lo)), g = e(lo); for i = lo .. hi - 1 the bulge chase of dbdsqr (right
//   rotation of columns (i, i + 1), then left rotation of rows (i, i + 1)). rot(f, g):
//   r = pythagoras(f, g) (plane.h), c = f / r, s = g / r (c = 1, s = 0 when r == 0). A
//   rotation (c, s) of rows x, y (of B, ut or vt) makes x = c x + s y, y = c y - s x,
//   elementwise in increasing index. Finally d(i) < 0 becomes -d(i) with row i of vt
//   negated, and a selection sort (the first largest of i .. n - 1 swapped into i, for
//   i increasing) orders d descending with the rows of ut and vt.
#ifndef NORVALIN_DETAIL_BIDIAGONAL_QR_H
#define NORVALIN_DETAIL_BIDIAGONAL_QR_H

namespace Norvalin {
namespace kernels {

/// Rotation pairs allowed per n^2 before bidiagonal_qr refuses (dbdsqr's MAXITR).
constexpr int kQrStepsPerValue = 6;

bool bidiagonal_qr(double* d, double* e, int n, double* ut, int lu, double* vt, int lv,
                   double thresh);

/// Until called again with zeros, bidiagonal_qr allows `qr_steps` rotation pairs in all
/// and the secular solver (singular_secular.h) `secular_iterations` iterations per root (0: the
/// usual limit), so that the tests reach the refusals of the singular value
/// decomposition. Not for use outside tests: it is a process-wide switch.
void iteration_limits_for_testing(int qr_steps, int secular_iterations);

/// The limits set by iteration_limits_for_testing, 0 when none.
int qr_limit_for_testing();
int secular_limit_for_testing();

}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_BIDIAGONAL_QR_H

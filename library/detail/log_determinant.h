// SPDX-License-Identifier: MIT
// Norvalin internal: the logarithm of the magnitude of a triangular factor's determinant,
// with no overflow or underflow on the way. Not installed, not part of the public
// interface.
//
// Purpose
//   log_abs_diagonal  log(|a(0, 0) a(1, 1) ... a(n-1, n-1)| 2^exponent) and the number of
//                     negative diagonal elements, for factors whose determinant's
//                     magnitude lies far outside the double range (diag(1e200, 1e200,
//                     1e-200, 1e-200) gives log 1 = 0, not infinity).
//
// Arguments
//   a, n, lda   the diagonal a(i, i), i < n, of a matrix whose rows are lda apart.
//   exponent    a power of two folded into the product (the solvers' safe-range scale).
//   negatives   receives the number of diagonal elements below 0.0.
//
// Refusal
//   None. NaN when a diagonal element is NaN; else -infinity when one is 0.0; else
//   +infinity when one is infinite.
//
// Order of operations
//   Only operations that IEEE arithmetic rounds exactly, or that are exact, so the bits
//   are the same wherever the library runs (no call of the C library's log):
//    1. m = 1.0 and e = exponent; for each i in increasing order, |a(i, i)| = f 2^k with
//       f in [0.5, 1) (frexp, exact), m = m * f (one rounding), e = e + k, and m is
//       renormalised into [0.5, 1) the same exact way;
//    2. when m < 0.70710678118654752, m = 2 m and e = e - 1, so that m lies in
//       [0.7071, 1.4143);
//    3. z = (m - 1) / (m + 1), w = z * z; p = the polynomial 1 + w / 3 + w^2 / 5 + ...
//       + w^11 / 23 by Horner's rule from w^11's coefficient, each step p = p * w + c;
//       log m = (2 z) * p;
//    4. the result is e * ln2_hi + (log m + e * ln2_lo), ln2_hi + ln2_lo being ln 2 split
//       so that e * ln2_hi is exact for |e| < 2^20.
#ifndef NORVALIN_DETAIL_LOG_DETERMINANT_H
#define NORVALIN_DETAIL_LOG_DETERMINANT_H

namespace Norvalin {
namespace kernels {

double log_abs_diagonal(const double* a, int n, int lda, long long exponent, int* negatives);

}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_LOG_DETERMINANT_H

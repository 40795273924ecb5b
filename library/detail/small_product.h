// SPDX-License-Identifier: MIT
// Norvalin internal: the product of small matrices, without blocks, packing, a team or a
// heap buffer. Not installed, not part of the public interface.
//
// Purpose
//   small_product computes out = a (m x n) times b (n x p), all row-major and tightly
//   packed, for m, n and p of at most kSmallDimension, whether or not out shares storage
//   with a or b.
//
// Arguments
//   out      m x p elements, written; may be, or overlap, a or b.
//   a, b     m x n and n x p elements, read.
//   m, n, p  the shape, each at most kSmallDimension (the caller's precondition). m <= 0
//            or p <= 0: nothing is read or written; n <= 0: out becomes zeros.
//
// Refusal
//   None, and nothing is allocated or thrown.
//
// Order of operations
//   Every element starts at +0.0 and adds its rounded products a(i, k) * b(k, j) one at
//   a time in increasing k: the bits of the textbook i-j-k loop. The sums of one row of
//   out run side by side, the rows one after another. b is first copied into rows padded
//   with 0.0, and the whole product is built in a buffer on the stack (kSmallDimension
//   squared doubles) and then copied into out, so that an operand that out overwrites is
//   read before it is written.
#ifndef NORVALIN_DETAIL_SMALL_PRODUCT_H
#define NORVALIN_DETAIL_SMALL_PRODUCT_H

namespace Norvalin {
namespace kernels {

/// Largest m, n and p that small_product takes.
constexpr int kSmallDimension = 8;

void small_product(double* out, const double* a, const double* b, int m, int n, int p);

}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_SMALL_PRODUCT_H

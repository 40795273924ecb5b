// SPDX-License-Identifier: MIT
// Norvalin internal: the one entry of the matrix product. Not installed, not part of the
// public interface.
//
// Purpose
//   product computes out = a (m x n) times b (n x p), all row-major and tightly packed,
//   with the bits of the textbook i-j-k loop, on at most `threads` threads, whether or
//   not out shares storage with a or b.
//
// Arguments
//   out      m x p elements, written.
//   a        m x n elements, read; may be, or overlap, out.
//   b        n x p elements, read; may be, or overlap, out.
//   shape    {m, n, p}. m <= 0 or p <= 0: nothing is read or written. n <= 0: out
//            becomes m x p zeros.
//   threads  the most threads to use (1: the calling thread only; 0 or less: the OpenMP
//            runtime's default), capped by product_team (team.h).
//
// Refusal
//   None. Only the buffer for a product that overlaps an operand (m x p doubles, array
//   new) can fail, as std::bad_alloc, before out is written.
//
// Order of operations
//   1. m, n and p all at most kSmallDimension: the variant's small product
//      (small_product.h), built on the stack and copied, whatever the overlap; nothing
//      below applies;
//   2. the kernel, by shape: p at most kThinColumns, the variant's thin product; else m
//      at most kShortRows, its short product (narrow_product.h); else its blocked
//      multiply (variants.h);
//   3. the team: product_team(m, max(n, 0), p, threads), cut by team_for_load;
//   4. when out shares an element with a (m x n) or b (n x p), the product is built
//      aside in a new buffer and then copied into out; otherwise it is written into out
//      directly;
//   5. the product itself: multiply_parallel (team.h) of the chosen kernel, so each
//      element sums its products from +0.0 in increasing k, whatever the kernel.
#ifndef NORVALIN_DETAIL_PRODUCT_H
#define NORVALIN_DETAIL_PRODUCT_H

namespace Norvalin {
namespace kernels {

/// The shape of a product: a is m x n, b is n x p, out is m x p.
struct Shape {
    int m;
    int n;
    int p;
};

void product(double* out, const double* a, const double* b, Shape shape, int threads);

}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_PRODUCT_H

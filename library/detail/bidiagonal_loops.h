// SPDX-License-Identifier: MIT
// Norvalin internal: the two loops of the bidiagonal reduction's panel that read the
// whole trailing matrix (bidiagonal.h), one version per instruction set with the same
// bits. Not installed, not part of the public interface.
//
// Purpose
//   column_sums  acc(c) for c0 <= c < c1 becomes acc(c) + the sum of a(r, c) v(r) over
//                r = 0 .. rows - 1, added one r at a time in increasing r.
//   lane_sum     the sum of x(c) y(c), c < count, in eight lanes: lane l from 0.0 over
//                the c with c mod 8 == l in increasing c, then ((l0 + l1) + (l2 + l3)) +
//                ((l4 + l5) + (l6 + l7)).
//
// Arguments
//   acc      c1 doubles, updated from c0; a rows lda apart; v rows doubles.
//   x, y     count doubles each.
//
// Refusal
//   None.
//
// Order of operations
//   As stated under Purpose, whatever the instruction set: products, then additions,
//   never fused. The _avx2 versions (bidiagonal_avx2.cpp) may be called only when
//   avx2_available() (variants.h); in builds without AVX2 they are the generic ones.
#ifndef NORVALIN_DETAIL_BIDIAGONAL_LOOPS_H
#define NORVALIN_DETAIL_BIDIAGONAL_LOOPS_H

#include <cstddef>

namespace Norvalin {
namespace kernels {

void column_sums_generic(double* acc, const double* a, std::size_t lda, const double* v, int rows,
                         int c0, int c1);
double lane_sum_generic(const double* x, const double* y, int count);
void column_sums_avx2(double* acc, const double* a, std::size_t lda, const double* v, int rows,
                      int c0, int c1);
double lane_sum_avx2(const double* x, const double* y, int count);

}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_BIDIAGONAL_LOOPS_H

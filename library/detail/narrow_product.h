// SPDX-License-Identifier: MIT
// Norvalin internal: the products of narrow shapes, where one operand has few columns or
// few rows and the blocked product's packing would cost as much as the arithmetic. Not
// installed, not part of the public interface.
//
// Purpose
//   multiply_thin_*   out = a (m x n) times b (n x w), w = 1 .. kThinColumns: a matrix
//                     times a vector or a few columns. Several rows of a are loaded at
//                     once and turned in registers, so that each lane of a vector holds
//                     one row's running sum and a is read once, in order.
//   multiply_short_*  out = a (r x n) times b (n x p), r = 1 .. kShortRows: a vector or a
//                     few rows times a matrix. The lanes run across the columns of out;
//                     each pass adds a few rows of b into the partial sums kept in out, so
//                     b is read once, in order, a few rows side by side.
//   Both exist once per instruction set (narrow_generic.cpp: the build's default target;
//   narrow_avx2.cpp: AVX2 without FMA; narrow_avx512.cpp: AVX-512F, multiplying then
//   adding) and are reached through the variant table (variants.h: Variant::multiply_thin
//   and Variant::multiply_short).
//
// Arguments
//   out      m x w (thin) or r x p (short), row-major and tightly packed, written; shares
//            no storage with a or b.
//   a, b     row-major and tightly packed, read.
//   m, n, p  the shape, as MultiplyFn (variants.h). A thin routine asked for p outside
//            1 .. kThinColumns, or a short one for m outside 1 .. kShortRows, hands the
//            product to the same variant's blocked multiply. m <= 0 or p <= 0 writes
//            nothing; n <= 0 writes zeros.
//
// Refusal
//   None, and nothing is allocated or thrown.
//
// Order of operations
//   Every element of out starts at +0.0 and adds its rounded products a(i, k) * b(k, j)
//   one at a time in increasing k: the bits of the textbook i-j-k loop. Lanes of a vector
//   only ever hold different elements of out; a partial sum stored in out between two
//   passes is a double and is reloaded unchanged. No variant is compiled with FMA.
#ifndef NORVALIN_DETAIL_NARROW_PRODUCT_H
#define NORVALIN_DETAIL_NARROW_PRODUCT_H

namespace Norvalin {
namespace kernels {

/// Most columns of b that the thin routines take: from 7 columns on, the blocked
/// product's 8-column strips are faster.
constexpr int kThinColumns = 6;

/// Most rows of a that the short routines take.
constexpr int kShortRows = 4;

/// Rows of a that one step of the AVX2 or AVX-512 thin routine takes at most: the band
/// granule that keeps a team's bands of a thin product in whole steps.
constexpr int kThinRowGroup = 8;

void multiply_thin_generic(double* out, const double* a, const double* b, int m, int n, int p);
void multiply_short_generic(double* out, const double* a, const double* b, int m, int n, int p);

/// Callable only when avx2_available() (variants.h); the generic ones in builds without
/// the AVX2 variant.
void multiply_thin_avx2(double* out, const double* a, const double* b, int m, int n, int p);
void multiply_short_avx2(double* out, const double* a, const double* b, int m, int n, int p);

/// Callable only when avx512_available() (variants.h); the generic ones in builds without
/// the AVX-512 variant.
void multiply_thin_avx512(double* out, const double* a, const double* b, int m, int n, int p);
void multiply_short_avx512(double* out, const double* a, const double* b, int m, int n, int p);

}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_NARROW_PRODUCT_H

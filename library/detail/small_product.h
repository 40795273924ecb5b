// SPDX-License-Identifier: MIT
// Norvalin internal: the product of small matrices, without blocks, packing, a team or a
// heap buffer. Not installed, not part of the public interface.
//
// Purpose
//   small_product_* computes out = a (m x n) times b (n x p), all row-major and tightly
//   packed, for m, n and p of at most kSmallDimension, whether or not out shares storage
//   with a or b: once per instruction set (small_generic.cpp: two-lane vectors of the
//   build's default target; small_avx2.cpp: four-lane AVX2 vectors, no FMA; both made of
//   small_rows below; small_avx512.cpp: one masked zmm register per row, multiplying then
//   adding), reached through the variant table (Variant::multiply_small).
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
//   out run side by side, the rows one after another. small_rows first copies b into rows
//   padded with 0.0, and the whole product is built in a buffer on the stack
//   (kSmallDimension squared doubles) and then copied into out; the AVX-512 form masks
//   the lanes beyond p instead and keeps b and the product in registers until it stores
//   out. Either way an operand that out overwrites is read before it is written.
#ifndef NORVALIN_DETAIL_SMALL_PRODUCT_H
#define NORVALIN_DETAIL_SMALL_PRODUCT_H

#include <cstddef>

#include "arrays.h"  // NORVALIN_ALWAYS_INLINE

namespace Norvalin {
namespace kernels {

/// Largest m, n and p that the small products take.
constexpr int kSmallDimension = 8;

void small_product_generic(double* out, const double* a, const double* b, int m, int n, int p);

/// Callable only when avx2_available() (variants.h); the generic one in builds without
/// the AVX2 variant.
void small_product_avx2(double* out, const double* a, const double* b, int m, int n, int p);

/// Callable only when avx512_available() (variants.h); the generic one in builds without
/// the AVX-512 variant.
void small_product_avx512(double* out, const double* a, const double* b, int m, int n, int p);

/// result (m x p, tightly packed) = a times b, for W >= p a multiple of the lanes of V, a
/// vector of doubles (GCC and clang's vector extensions). Unless p is W, the rows of b are
/// copied into rows of W elements, the columns beyond p 0.0; each row of result is W running sums
/// side by side in W / lanes vectors; the sums of the columns beyond p are dropped.
template <int W, typename V>
NORVALIN_ALWAYS_INLINE void small_rows(double* result, const double* a, const double* b, int m,
                                       int n, int p) {
    constexpr int kLanes = static_cast<int>(sizeof(V) / sizeof(double));
    alignas(sizeof(V)) double padded[kSmallDimension * W];
    const double* rows = b;
    if (p != W) {
        for (int k = 0; k < n; ++k) {
            for (int j = 0; j < W; ++j) {
                padded[k * W + j] = j < p ? b[k * p + j] : 0.0;
            }
        }
        rows = padded;
    }
    for (int i = 0; i < m; ++i) {
        V sum[W / kLanes] = {};
        for (int k = 0; k < n; ++k) {
            const double value = a[i * n + k];
            V x;
            for (int l = 0; l < kLanes; ++l) {
                x[l] = value;
            }
            for (int q = 0; q < W / kLanes; ++q) {
                V y;
                __builtin_memcpy(&y, rows + k * W + q * kLanes, sizeof y);
                sum[q] = sum[q] + x * y;
            }
        }
        alignas(sizeof(V)) double row[W];
        __builtin_memcpy(row, sum, sizeof row);
        // Element by element: a call to copy a few doubles costs more than the copy.
        for (int j = 0; j < p; ++j) {
            result[i * p + j] = row[j];
        }
    }
}

}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_SMALL_PRODUCT_H

// SPDX-License-Identifier: MIT
// Norvalin internal: every loop that applies one operation to each element on its own.
// Not installed, not part of the public interface.
//
// Purpose
//   add       out[i] = a[i] + b[i]
//   sub       out[i] = a[i] - b[i]
//   hadamard  out[i] = a[i] * b[i]
//   negate    out[i] = -a[i]   (0.0 becomes -0.0; a NaN keeps its payload)
//   divide    v[i] = v[i] / x  (1.0 / 0.0 gives infinity, 0.0 / 0.0 NaN)
//   scale_loop v[i] = v[i] * x, the body that each variant compiles for its instruction
//             set (variants.h's scale runs the chosen one).
//
// Arguments
//   out, a, b, v  arrays of at least `count` elements; out may be a and/or b (no
//                 restrict), other partial overlaps are not allowed.
//   count         the number of elements; 0 or less touches nothing.
//   x             the scalar.
//
// Refusal
//   None.
//
// Order of operations
//   One IEEE operation per element, in increasing i. No element depends on another, so
//   the loops may be vectorised across elements; each element's result is the same bits
//   whatever the vector width. add, sub and the others are bound by memory bandwidth
//   and have one variant only (AVX2 measured no faster); scale_loop is compiled by
//   every variant.
#ifndef NORVALIN_DETAIL_ELEMENTWISE_H
#define NORVALIN_DETAIL_ELEMENTWISE_H

#include "arrays.h"  // NORVALIN_ALWAYS_INLINE

namespace Norvalin {
namespace kernels {

/// out[i] = a[i] op b[i] for i < count; out may be a and/or b.
using ElementwiseFn = void (*)(double* out, const double* a, const double* b, long long count);

void add(double* out, const double* a, const double* b, long long count);
void sub(double* out, const double* a, const double* b, long long count);
void hadamard(double* out, const double* a, const double* b, long long count);
void negate(double* out, const double* a, long long count);
void divide(double* v, long long count, double x);

NORVALIN_ALWAYS_INLINE void scale_loop(double* v, long long count, double x) {
    for (long long i = 0; i < count; ++i) {
        v[i] = v[i] * x;
    }
}

}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_ELEMENTWISE_H

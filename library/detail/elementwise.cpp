// SPDX-License-Identifier: MIT
// Norvalin internal: the element loops (elementwise.h). No restrict: out may be a or b,
// and the compiler keeps the forward element order.
#include "elementwise.h"

namespace Norvalin {
namespace kernels {

void add(double* out, const double* a, const double* b, long long count) {
    for (long long i = 0; i < count; ++i) {
        out[i] = a[i] + b[i];
    }
}

void sub(double* out, const double* a, const double* b, long long count) {
    for (long long i = 0; i < count; ++i) {
        out[i] = a[i] - b[i];
    }
}

void hadamard(double* out, const double* a, const double* b, long long count) {
    for (long long i = 0; i < count; ++i) {
        out[i] = a[i] * b[i];
    }
}

void negate(double* out, const double* a, long long count) {
    for (long long i = 0; i < count; ++i) {
        out[i] = -a[i];
    }
}

void divide(double* v, long long count, double x) {
    for (long long i = 0; i < count; ++i) {
        v[i] = v[i] / x;
    }
}

}  // namespace kernels
}  // namespace Norvalin

// SPDX-License-Identifier: MIT
// Norvalin internal: the element-wise functions (elementwise_functions.h). No restrict:
// out may be a or b.
#include "elementwise_functions.h"

#include <cmath>

namespace Norvalin {
namespace kernels {

void absolute(double* out, const double* a, long long count) {
    for (long long i = 0; i < count; ++i) {
        out[i] = std::fabs(a[i]);
    }
}

void root(double* out, const double* a, long long count) {
    for (long long i = 0; i < count; ++i) {
        out[i] = std::sqrt(a[i]);
    }
}

void minimum(double* out, const double* a, const double* b, long long count) {
    for (long long i = 0; i < count; ++i) {
        out[i] = minimum_of(a[i], b[i]);
    }
}

void maximum(double* out, const double* a, const double* b, long long count) {
    for (long long i = 0; i < count; ++i) {
        out[i] = maximum_of(a[i], b[i]);
    }
}

void clamp(double* out, const double* a, long long count, double low, double high) {
    for (long long i = 0; i < count; ++i) {
        out[i] = minimum_of(maximum_of(a[i], low), high);
    }
}

}  // namespace kernels
}  // namespace Norvalin

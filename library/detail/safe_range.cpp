// SPDX-License-Identifier: MIT
// Norvalin internal: the scaling into the safe range (safe_range.h).
#include "safe_range.h"

#include <cmath>

namespace Norvalin {
namespace kernels {

namespace {

// Measures the largest magnitude of an array, turns it into a power-of-two exponent, and applies
// that exponent in place. The caller keeps the exponent between the two calls, since it is also
// what undoes the scaling.
constexpr int kSmallExponent = -970;  // smlnum = 2^-970
constexpr int kBigExponent = 970;     // bignum = 2^970

}  // namespace

int safe_range_exponent(const double* v, std::size_t count) {
    double largest = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double magnitude = std::fabs(v[i]);
        // A NaN would fail the comparison below and go unnoticed, so it is tested on its own.
        if (std::isnan(magnitude)) {
            return 0;
        }
        if (magnitude > largest) {
            largest = magnitude;
        }
    }
    if (largest == 0.0 || std::isinf(largest)) {
        return 0;
    }
    const int exponent = std::ilogb(largest);
    // Example: a largest value of 2^-1000 gives -970 + 1000 = 30, which lifts it to 2^-970.
    if (exponent < kSmallExponent) {
        return kSmallExponent - exponent;
    }
    if (exponent > kBigExponent) {
        return kBigExponent - exponent;
    }
    return 0;
}

void scale_by_power_of_two(double* v, std::size_t count, int e) {
    if (e == 0) {
        return;
    }
    const double factor = std::ldexp(1.0, e);
    for (std::size_t i = 0; i < count; ++i) {
        v[i] = v[i] * factor;
    }
}

}  // namespace kernels
}  // namespace Norvalin

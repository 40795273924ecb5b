// SPDX-License-Identifier: MIT
// Norvalin internal: the logarithm of a triangular factor's determinant (log_determinant.h).
#include "log_determinant.h"

#include <cmath>
#include <limits>

#include "arrays.h"

namespace Norvalin {
namespace kernels {

namespace {

/// log m for m in [0.7071, 1.4143), by 2 atanh((m - 1) / (m + 1)).
double log_near_one(double m) {
    // With m in that range |z| stays below 0.172 and w below 0.03, so the first omitted term, w^12
    // / 25, is under 1e-19 beside a sum near 1.
    const double z = (m - 1.0) / (m + 1.0);
    const double w = z * z;
    double p = 1.0 / 23.0;
    for (int d = 21; d >= 1; d -= 2) {
        p = p * w + 1.0 / static_cast<double>(d);
    }
    return (2.0 * z) * p;
}

}  // namespace

double log_abs_diagonal(const double* a, int n, int lda, long long exponent, int* negatives) {
    constexpr double kLn2Hi = 6.93147180369123816490e-01;
    constexpr double kLn2Lo = 1.90821492927058770002e-10;
    bool zero = false, infinite = false;
    int below = 0;
    double m = 1.0;
    long long e = exponent;
    for (int i = 0; i < n; ++i) {
        const double d = row_of(a, i, lda)[i];
        if (std::isnan(d)) {
            *negatives = 0;
            return std::numeric_limits<double>::quiet_NaN();
        }
        below += d < 0.0 ? 1 : 0;
        // Skipped because infinity has no usable frexp exponent. The scan still goes on: a later
        // NaN outranks both flags, and negatives must cover the whole diagonal, where -infinity
        // counts but -0.0 does not.
        if (d == 0.0 || std::isinf(d)) {
            zero = zero || d == 0.0;
            infinite = infinite || std::isinf(d);
            continue;
        }
        int k = 0;
        m = m * std::frexp(std::fabs(d), &k);
        e += k;
        // The product of two fractions may fall to 0.25. For diagonal 8, 0.5 and exponent 0, m =
        // 0.25 and e = 4 become 0.5 and 3, then 1 and 2 below, giving 2 ln 2.
        m = std::frexp(m, &k);
        e += k;
    }
    *negatives = below;
    if (zero) {
        return -std::numeric_limits<double>::infinity();
    }
    if (infinite) {
        return std::numeric_limits<double>::infinity();
    }
    // With n = 0, m is still 1.0 and the result is exponent times ln 2.
    if (m < 0.70710678118654752) {
        m = 2.0 * m;
        e -= 1;
    }
    const double de = static_cast<double>(e);
    return de * kLn2Hi + (log_near_one(m) + de * kLn2Lo);
}

}  // namespace kernels
}  // namespace Norvalin

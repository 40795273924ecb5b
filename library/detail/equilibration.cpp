// SPDX-License-Identifier: MIT
// Norvalin internal: equilibration of a square system (equilibration.h).
#include "equilibration.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "arrays.h"

namespace Norvalin {
namespace kernels {

namespace {

// Clamping to these bounds keeps each exponent within -1022 .. 1022, so ldexp(1.0, exponent) is a
// finite, normal power of two even for a subnormal or infinite maximum.
constexpr double kTiny = 0x1p-1022;
constexpr double kHuge = 0x1p1022;

double clamp(double x) {
    return std::min(std::max(x, kTiny), kHuge);
}

/// The exponents -ilogb(clamp(m(i))) into e; false when some m(i) is 0.0. The ratio of
/// the smallest to the largest, clamped, into ratio and the largest into largest.
bool exponents(const std::vector<double>& m, int* e, double& ratio, double& largest) {
    // Reading m[0] relies on n >= 1.
    double smallest = m[0];
    largest = m[0];
    for (const double x : m) {
        smallest = std::min(smallest, x);
        largest = std::max(largest, x);
    }
    // Tested before e and ratio are written, because the clamp below would turn a zero maximum
    // into an ordinary exponent.
    if (smallest == 0.0) {
        return false;
    }
    for (std::size_t i = 0; i < m.size(); ++i) {
        // For a maximum of 6.0, ilogb is 2 and the exponent -2, which scales it to 1.5.
        e[i] = -std::ilogb(clamp(m[i]));
    }
    ratio = std::max(smallest, kTiny) / std::min(largest, kHuge);
    return true;
}

}  // namespace

int equilibration(const double* a, int n, int lda, int* r, int* c) {
    const std::size_t m = static_cast<std::size_t>(n);
    // Zero exponents mean a factor of 1, so an early return leaves r and c describing no scaling.
    std::fill(r, r + m, 0);
    std::fill(c, c + m, 0);
    std::vector<double> row(m, 0.0), col(m, 0.0);
    for (int i = 0; i < n; ++i) {
        const double* ai = row_of(a, i, lda);
        for (int j = 0; j < n; ++j) {
            const double x = std::fabs(ai[j]);
            row[static_cast<std::size_t>(i)] =
                x > row[static_cast<std::size_t>(i)] ? x : row[static_cast<std::size_t>(i)];
        }
    }
    std::vector<int> rs(m), cs(m);
    double rowcnd = 0.0, amax = 0.0, colcnd = 0.0, cmax = 0.0;
    if (!exponents(row, rs.data(), rowcnd, amax)) {
        return kNone;
    }
    for (int i = 0; i < n; ++i) {
        const double* ai = row_of(a, i, lda);
        const double scale = std::ldexp(1.0, rs[static_cast<std::size_t>(i)]);
        for (int j = 0; j < n; ++j) {
            const double x = std::fabs(ai[j]) * scale;
            col[static_cast<std::size_t>(j)] =
                x > col[static_cast<std::size_t>(j)] ? x : col[static_cast<std::size_t>(j)];
        }
    }
    // A column can be empty when no row is, as in rows (1, 0) and (1, 0); rs has not reached r
    // yet.
    if (!exponents(col, cs.data(), colcnd, cmax)) {
        return kNone;
    }
    constexpr double kThreshold = 0.1;
    constexpr double kSmall = 0x1p-1022 / 0x1p-52;
    // Row maxima of 1 and 100 give 0.01 and are scaled; 1 and 5 give 0.2 and are not. The amax
    // bounds also catch rows that are alike but all extremely small or large.
    const bool rows = !(rowcnd >= kThreshold && amax >= kSmall && amax <= 1.0 / kSmall);
    const bool columns = !(colcnd >= kThreshold);
    if (rows) {
        std::copy(rs.begin(), rs.end(), r);
    }
    if (columns) {
        std::copy(cs.begin(), cs.end(), c);
    }
    return (rows ? kRows : kNone) | (columns ? kColumns : kNone);
}

void apply_equilibration(double* a, int n, int lda, const int* r, const int* c) {
    for (int i = 0; i < n; ++i) {
        double* ai = row_of(a, i, lda);
        const double row_scale = std::ldexp(1.0, r[i]);
        for (int j = 0; j < n; ++j) {
            // The two factors are applied one after the other, since their product could overflow
            // or underflow on its own: 2^1000 times 2^1000 is infinite.
            ai[j] = ai[j] * row_scale * std::ldexp(1.0, c[j]);
        }
    }
}

}  // namespace kernels
}  // namespace Norvalin

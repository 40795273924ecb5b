// SPDX-License-Identifier: MIT
// Test helper: what the solvers' plain reference versions (solver_reference.h) share: the
// dense matrix, the safe-range scaling and the blocked substitutions with a triangle,
// written from the library's documented order of operations, element by element.
// Compiled without contraction, like the library.
#ifndef NORVALIN_TESTS_SUBSTITUTION_REFERENCE_H
#define NORVALIN_TESTS_SUBSTITUTION_REFERENCE_H

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace norvalin_test {
namespace reference {

/// A row-major rows x columns matrix.
struct Dense {
    int rows = 0, columns = 0;
    std::vector<double> v;
    Dense() = default;
    Dense(int r, int c, double fill = 0.0)
        : rows(r), columns(c), v(r > 0 && c > 0 ? static_cast<std::size_t>(r) * c : 0, fill) {}
    double& operator()(int i, int j) { return v[static_cast<std::size_t>(i) * columns + j]; }
    double operator()(int i, int j) const { return v[static_cast<std::size_t>(i) * columns + j]; }
};

/// The power of two 2^e that the solvers scale an operand by, so that its largest
/// magnitude (of the elements i, j that `read` admits) lies in [2^-970, 2^971): 0 when
/// it already lies in [2^-970, 2^970], and when it is 0, infinite or NaN.
template <typename Read>
int safe_exponent(const Dense& a, Read read) {
    double largest = 0.0;
    for (int i = 0; i < a.rows; ++i) {
        for (int j = 0; j < a.columns; ++j) {
            if (!read(i, j)) {
                continue;
            }
            const double magnitude = std::fabs(a(i, j));
            if (std::isnan(magnitude)) {
                return 0;
            }
            largest = magnitude > largest ? magnitude : largest;
        }
    }
    if (largest == 0.0 || std::isinf(largest)) {
        return 0;
    }
    const int exponent = std::ilogb(largest);
    return exponent < -970 ? -970 - exponent : exponent > 970 ? 970 - exponent : 0;
}
inline int safe_exponent(const Dense& a) {
    return safe_exponent(a, [](int, int) { return true; });
}

/// Every element times 2^e, one multiplication each (none when e is 0).
inline void scale(Dense& a, int e) {
    if (e != 0) {
        const double factor = std::ldexp(1.0, e);
        for (double& x : a.v) {
            x = x * factor;
        }
    }
}

/// Rows per block of the substitutions, as documented by the library.
constexpr int kSubstitutionBlock = 64;

/// x = L^-1 x for the unit lower triangle of f, column by column: each block of rows
/// first subtracts, once, the sum from 0.0 over every column left of the block, then
/// substitutes within the block.
inline void forward_substitute(const Dense& f, Dense& x) {
    const int n = f.rows;
    for (int c = 0; c < x.columns; ++c) {
        for (int i0 = 0; i0 < n; i0 += kSubstitutionBlock) {
            const int i1 = std::min(n, i0 + kSubstitutionBlock);
            for (int i = i0; i < i1 && i0 > 0; ++i) {
                double s = 0.0;
                for (int j = 0; j < i0; ++j) {
                    s = s + f(i, j) * x(j, c);
                }
                x(i, c) = x(i, c) - s;
            }
            for (int i = i0; i < i1; ++i) {
                for (int j = i0; j < i; ++j) {
                    x(i, c) = x(i, c) - f(i, j) * x(j, c);
                }
            }
        }
    }
}

/// x = R^-1 x for the upper triangle of the first n rows and columns of r (n =
/// r.columns), column by column, the blocks from the last: each subtracts, once, the sum
/// from 0.0 over every column right of the block, then substitutes within the block.
inline void back_substitute(const Dense& r, Dense& x) {
    const int n = r.columns;
    for (int c = 0; c < x.columns; ++c) {
        for (int i0 = (n - 1) / kSubstitutionBlock * kSubstitutionBlock; i0 >= 0;
             i0 -= kSubstitutionBlock) {
            const int i1 = std::min(n, i0 + kSubstitutionBlock);
            for (int i = i0; i < i1 && i1 < n; ++i) {
                double s = 0.0;
                for (int j = i1; j < n; ++j) {
                    s = s + r(i, j) * x(j, c);
                }
                x(i, c) = x(i, c) - s;
            }
            for (int i = i1 - 1; i >= i0; --i) {
                for (int j = i + 1; j < i1; ++j) {
                    x(i, c) = x(i, c) - r(i, j) * x(j, c);
                }
                x(i, c) = x(i, c) / r(i, i);
            }
        }
    }
}

}  // namespace reference
}  // namespace norvalin_test

#endif  // NORVALIN_TESTS_SUBSTITUTION_REFERENCE_H

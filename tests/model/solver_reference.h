// SPDX-License-Identifier: MIT
// Test helper: plain reference versions of the solvers, written from their documented
// order of operations, element by element, with none of the library's packing or tiling.
// The library must give exactly their bits. Compiled without contraction, like the
// library.
#ifndef NORVALIN_TESTS_SOLVER_REFERENCE_H
#define NORVALIN_TESTS_SOLVER_REFERENCE_H

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace norvalin_test {
namespace reference {

/// Columns per panel of the blocked factorisations, as documented by the library.
constexpr int kPanel = 64;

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

/// P a = L U in place; the interchanges in `pivots`. The number of interchanges, or -1
/// when a column's candidates are all exactly zero (that column into *zero_column).
inline int lu(Dense& a, std::vector<int>& pivots, int* zero_column = nullptr) {
    const int n = a.rows;
    pivots.assign(static_cast<std::size_t>(n), 0);
    int interchanges = 0;
    for (int j0 = 0; j0 < n; j0 += kPanel) {
        const int j1 = std::min(n, j0 + kPanel);
        for (int j = j0; j < j1; ++j) {
            int p = j;
            for (int i = j + 1; i < n; ++i) {
                if (std::fabs(a(i, j)) > std::fabs(a(p, j))) {
                    p = i;
                }
            }
            if (a(p, j) == 0.0) {  // all zero or NaN: the first NaN, if any
                p = j;
                while (p < n && !std::isnan(a(p, j))) {
                    ++p;
                }
                if (p == n) {
                    if (zero_column != nullptr) {
                        *zero_column = j;
                    }
                    return -1;
                }
            }
            pivots[static_cast<std::size_t>(j)] = p;
            if (p != j) {
                ++interchanges;
                for (int c = 0; c < n; ++c) {
                    std::swap(a(p, c), a(j, c));
                }
            }
            for (int i = j + 1; i < n; ++i) {
                a(i, j) = a(i, j) / a(j, j);
                for (int c = j + 1; c < j1; ++c) {
                    a(i, c) = a(i, c) - a(i, j) * a(j, c);
                }
            }
        }
        for (int r = j0 + 1; r < j1; ++r) {
            for (int k = j0; k < r; ++k) {
                for (int c = j1; c < n; ++c) {
                    a(r, c) = a(r, c) - a(r, k) * a(k, c);
                }
            }
        }
        for (int i = j1; i < n; ++i) {
            for (int c = j1; c < n; ++c) {
                double s = 0.0;
                for (int k = j0; k < j1; ++k) {
                    s = s + a(i, k) * a(k, c);
                }
                a(i, c) = a(i, c) - s;
            }
        }
    }
    return interchanges;
}

/// x = U^-1 L^-1 P x, column by column.
inline void lu_substitute(const Dense& f, const std::vector<int>& pivots, Dense& x) {
    const int n = f.rows;
    for (int c = 0; c < x.columns; ++c) {
        for (int j = 0; j < n; ++j) {
            std::swap(x(j, c), x(pivots[static_cast<std::size_t>(j)], c));
        }
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < i; ++j) {
                x(i, c) = x(i, c) - f(i, j) * x(j, c);
            }
        }
        for (int i = n - 1; i >= 0; --i) {
            for (int j = i + 1; j < n; ++j) {
                x(i, c) = x(i, c) - f(i, j) * x(j, c);
            }
            x(i, c) = x(i, c) / f(i, i);
        }
    }
}

/// X with a X = b; false when singular. a 2^ea and b 2^eb are solved in the safe range,
/// and their solution times 2^(ea - eb) is X.
inline bool solve(Dense a, Dense b, Dense& x) {
    const int ea = safe_exponent(a);
    scale(a, ea);
    std::vector<int> pivots;
    if (lu(a, pivots) < 0) {
        return false;
    }
    const int eb = safe_exponent(b);
    scale(b, eb);
    lu_substitute(a, pivots, b);
    scale(b, ea - eb);
    x = std::move(b);
    return true;
}

inline double determinant(Dense a) {
    if (a.rows == 0) {
        return 1.0;
    }
    const int e = safe_exponent(a);
    scale(a, e);
    std::vector<int> pivots;
    const int interchanges = lu(a, pivots);
    if (interchanges < 0) {
        return 0.0;
    }
    double d = 1.0;
    for (int i = 0; i < a.rows; ++i) {
        d = d * a(i, i);
    }
    d = interchanges % 2 == 1 ? -d : d;
    return e == 0 ? d : std::ldexp(d, -a.rows * e);  // det(a 2^e) = det(a) 2^(n e)
}

/// L 2^h with (L 2^h) (L 2^h)^T = a 2^(2 h) from a's lower triangle, where 2 h is the
/// exponent that brings that triangle into the safe range rounded down to even; false at
/// a pivot that is not positive (its column into *failed).
inline bool cholesky_scaled(const Dense& a, Dense& l, int& h, int* failed = nullptr) {
    const int n = a.rows;
    const int e = safe_exponent(a, [](int i, int c) { return c <= i; });
    h = e >= 0 ? e / 2 : (e - 1) / 2;
    Dense w(n, n);
    for (int i = 0; i < n; ++i) {
        for (int c = 0; c <= i; ++c) {
            w(i, c) = a(i, c);
        }
    }
    scale(w, 2 * h);
    for (int j0 = 0; j0 < n; j0 += kPanel) {
        const int j1 = std::min(n, j0 + kPanel);
        for (int i = j0; i < n; ++i) {
            for (int c = j0; c < j1 && c <= i; ++c) {
                double s = w(i, c);
                for (int j = j0; j < c; ++j) {
                    s = s - w(i, j) * w(c, j);
                }
                if (c == i) {
                    if (s <= 0.0) {  // a NaN pivot is taken
                        if (failed != nullptr) {
                            *failed = i;
                        }
                        return false;
                    }
                    w(i, c) = std::sqrt(s);
                } else {
                    w(i, c) = s / w(c, c);
                }
            }
        }
        for (int i = j1; i < n; ++i) {
            for (int c = j1; c <= i; ++c) {
                double s = 0.0;
                for (int k = j0; k < j1; ++k) {
                    s = s + w(i, k) * w(c, k);
                }
                w(i, c) = w(i, c) - s;
            }
        }
    }
    l = std::move(w);
    return true;
}

/// L with L L^T = a from a's lower triangle; false at a pivot that is not positive.
inline bool cholesky(const Dense& a, Dense& l) {
    int h = 0;
    if (!cholesky_scaled(a, l, h)) {
        return false;
    }
    scale(l, -h);
    return true;
}

/// X with a X = b through the factor of a 2^(2 h) and b 2^eb: X is their solution
/// times 2^(2 h - eb).
inline bool cholesky_solve(const Dense& a, Dense b, Dense& x) {
    Dense l;
    int h = 0;
    if (!cholesky_scaled(a, l, h)) {
        return false;
    }
    const int eb = safe_exponent(b);
    scale(b, eb);
    const int n = a.rows;
    for (int c = 0; c < b.columns; ++c) {
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < i; ++j) {
                b(i, c) = b(i, c) - l(i, j) * b(j, c);
            }
            b(i, c) = b(i, c) / l(i, i);
        }
        for (int i = n - 1; i >= 0; --i) {
            for (int j = i + 1; j < n; ++j) {
                b(i, c) = b(i, c) - l(j, i) * b(j, c);
            }
            b(i, c) = b(i, c) / l(i, i);
        }
    }
    scale(b, 2 * h - eb);
    x = std::move(b);
    return true;
}

/// X minimising |a X - b| by Householder QR; false at an exactly zero column norm.
/// a 2^ea and b 2^eb are solved in the safe range, and their solution times 2^(ea - eb)
/// is X.
inline bool least_squares(Dense a, Dense b, Dense& x) {
    const int m = a.rows, n = a.columns;
    const int ea = safe_exponent(a);
    scale(a, ea);
    const int eb = safe_exponent(b);
    scale(b, eb);
    for (int j = 0; j < n; ++j) {
        double scale = 0.0;
        for (int i = j; i < m; ++i) {
            scale = std::fabs(a(i, j)) > scale ? std::fabs(a(i, j)) : scale;
        }
        for (int i = j; scale == 0.0 && i < m; ++i) {  // the first NaN, if any
            scale = std::isnan(a(i, j)) ? std::fabs(a(i, j)) : scale;
        }
        if (scale == 0.0) {
            return false;
        }
        double q = 0.0;
        for (int i = j; i < m; ++i) {
            q = q + (a(i, j) / scale) * (a(i, j) / scale);
        }
        const double norm = scale * std::sqrt(q);
        const double alpha = a(j, j);
        const double beta = alpha >= 0.0 ? -norm : norm;
        const double tau = (beta - alpha) / beta;
        std::vector<double> v(static_cast<std::size_t>(m - j), 1.0);
        for (int i = j + 1; i < m; ++i) {
            v[static_cast<std::size_t>(i - j)] = a(i, j) / (alpha - beta);
            a(i, j) = v[static_cast<std::size_t>(i - j)];
        }
        a(j, j) = beta;
        auto reflect = [&](Dense& y, int c) {
            double w = 0.0;
            for (int i = j; i < m; ++i) {
                w = w + v[static_cast<std::size_t>(i - j)] * y(i, c);
            }
            w = w * tau;
            for (int i = j; i < m; ++i) {
                y(i, c) = y(i, c) - v[static_cast<std::size_t>(i - j)] * w;
            }
        };
        for (int c = j + 1; c < n; ++c) {
            reflect(a, c);
        }
        for (int c = 0; c < b.columns; ++c) {
            reflect(b, c);
        }
    }
    Dense r(n, b.columns);
    for (int c = 0; c < b.columns; ++c) {
        for (int i = n - 1; i >= 0; --i) {
            double s = b(i, c);
            for (int j = i + 1; j < n; ++j) {
                s = s - a(i, j) * r(j, c);
            }
            r(i, c) = s / a(i, i);
        }
    }
    scale(r, ea - eb);
    x = std::move(r);
    return true;
}

}  // namespace reference
}  // namespace norvalin_test

#endif  // NORVALIN_TESTS_SOLVER_REFERENCE_H

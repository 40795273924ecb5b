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

/// P a = L U in place; the interchanges in `pivots`. The number of interchanges, or -1
/// when a column's candidates are all exactly zero.
inline int lu(Dense& a, std::vector<int>& pivots) {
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

/// X with a X = b; false when singular.
inline bool solve(Dense a, Dense b, Dense& x) {
    std::vector<int> pivots;
    if (lu(a, pivots) < 0) {
        return false;
    }
    lu_substitute(a, pivots, b);
    x = std::move(b);
    return true;
}

inline double determinant(Dense a) {
    if (a.rows == 0) {
        return 1.0;
    }
    std::vector<int> pivots;
    const int interchanges = lu(a, pivots);
    if (interchanges < 0) {
        return 0.0;
    }
    double d = 1.0;
    for (int i = 0; i < a.rows; ++i) {
        d = d * a(i, i);
    }
    return interchanges % 2 == 1 ? -d : d;
}

/// L with L L^T = a from a's lower triangle; false at a pivot that is not positive.
inline bool cholesky(const Dense& a, Dense& l) {
    const int n = a.rows;
    Dense w(n, n);
    for (int i = 0; i < n; ++i) {
        for (int c = 0; c <= i; ++c) {
            w(i, c) = a(i, c);
        }
    }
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

inline bool cholesky_solve(const Dense& a, Dense b, Dense& x) {
    Dense l;
    if (!cholesky(a, l)) {
        return false;
    }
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
    x = std::move(b);
    return true;
}

/// X minimising |a X - b| by Householder QR; false at an exactly zero column norm.
inline bool least_squares(Dense a, Dense b, Dense& x) {
    const int m = a.rows, n = a.columns;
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
    x = std::move(r);
    return true;
}

}  // namespace reference
}  // namespace norvalin_test

#endif  // NORVALIN_TESTS_SOLVER_REFERENCE_H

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

#include "substitution_reference.h"

namespace norvalin_test {
namespace reference {

/// Columns per panel of the blocked factorisations, as documented by the library.
constexpr int kPanel = 64;

/// Widest part of an LU panel factorised one column at a time, as documented by the
/// library; wider parts are halved.
constexpr int kPanelLeaf = 16;

/// Columns c0..c1-1 of the LU panel (with every row below), halved down to kPanelLeaf
/// columns; false when a column's candidates are all exactly zero (that column into
/// *zero_column).
inline bool lu_panel(Dense& a, int c0, int c1, std::vector<int>& pivots, int& interchanges,
                     int* zero_column) {
    const int n = a.rows;
    if (c1 - c0 > kPanelLeaf) {
        const int h = c0 + (c1 - c0) / 2;
        if (!lu_panel(a, c0, h, pivots, interchanges, zero_column)) {
            return false;
        }
        for (int r = c0 + 1; r < h; ++r) {
            for (int k = c0; k < r; ++k) {
                for (int c = h; c < c1; ++c) {
                    a(r, c) = a(r, c) - a(r, k) * a(k, c);
                }
            }
        }
        for (int i = h; i < n; ++i) {
            for (int c = h; c < c1; ++c) {
                double s = 0.0;
                for (int k = c0; k < h; ++k) {
                    s = s + a(i, k) * a(k, c);
                }
                a(i, c) = a(i, c) - s;
            }
        }
        return lu_panel(a, h, c1, pivots, interchanges, zero_column);
    }
    for (int j = c0; j < c1; ++j) {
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
                return false;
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
            for (int c = j + 1; c < c1; ++c) {
                a(i, c) = a(i, c) - a(i, j) * a(j, c);
            }
        }
    }
    return true;
}

/// P a = L U in place; the interchanges in `pivots`. The number of interchanges, or -1
/// when a column's candidates are all exactly zero (that column into *zero_column).
inline int lu(Dense& a, std::vector<int>& pivots, int* zero_column = nullptr) {
    const int n = a.rows;
    pivots.assign(static_cast<std::size_t>(n), 0);
    int interchanges = 0;
    for (int j0 = 0; j0 < n; j0 += kPanel) {
        const int j1 = std::min(n, j0 + kPanel);
        if (!lu_panel(a, j0, j1, pivots, interchanges, zero_column)) {
            return -1;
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

/// x = U^-1 L^-1 P x.
inline void lu_substitute(const Dense& f, const std::vector<int>& pivots, Dense& x) {
    const int n = f.rows;
    for (int c = 0; c < x.columns; ++c) {
        for (int j = 0; j < n; ++j) {
            std::swap(x(j, c), x(pivots[static_cast<std::size_t>(j)], c));
        }
    }
    forward_substitute(f, x);
    back_substitute(f, x);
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

/// Columns c0..c1-1 of the Cholesky panel (rows c0..n-1), halved down to kPanelLeaf
/// columns; false at a pivot that is not positive (its column into *failed).
inline bool cholesky_panel(Dense& w, int c0, int c1, int* failed) {
    const int n = w.rows;
    if (c1 - c0 > kPanelLeaf) {
        const int h = c0 + (c1 - c0) / 2;
        if (!cholesky_panel(w, c0, h, failed)) {
            return false;
        }
        for (int i = h; i < n; ++i) {
            for (int c = h; c < c1 && c <= i; ++c) {
                double s = 0.0;
                for (int k = c0; k < h; ++k) {
                    s = s + w(i, k) * w(c, k);
                }
                w(i, c) = w(i, c) - s;
            }
        }
        return cholesky_panel(w, h, c1, failed);
    }
    for (int i = c0; i < n; ++i) {
        for (int c = c0; c < c1 && c <= i; ++c) {
            double s = w(i, c);
            for (int j = c0; j < c; ++j) {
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
    return true;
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
        if (!cholesky_panel(w, j0, j1, failed)) {
            return false;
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

/// Columns per panel of the blocked QR, as documented by the library.
constexpr int kQrPanel = 32;

/// X minimising |a X - b| by blocked Householder QR; false at an exactly zero column
/// norm. a 2^ea and b 2^eb are solved in the safe range, and their solution times
/// 2^(ea - eb) is X. Each panel's reflectors are built and applied within the panel one
/// by one, then applied to the rest of a and to b as one block I - V T^T V^T.
inline bool least_squares(Dense a, Dense b, Dense& x) {
    const int m = a.rows, n = a.columns;
    const int ea = safe_exponent(a);
    scale(a, ea);
    const int eb = safe_exponent(b);
    scale(b, eb);
    for (int j0 = 0; j0 < n; j0 += kQrPanel) {
        const int j1 = std::min(n, j0 + kQrPanel), nb = j1 - j0;
        std::vector<double> taus(static_cast<std::size_t>(nb));
        for (int j = j0; j < j1; ++j) {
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
            taus[static_cast<std::size_t>(j - j0)] = tau;
            for (int i = j + 1; i < m; ++i) {
                a(i, j) = a(i, j) / (alpha - beta);
            }
            a(j, j) = beta;
            for (int c = j + 1; c < j1; ++c) {
                double w = 0.0;
                for (int i = j; i < m; ++i) {
                    w = w + (i == j ? 1.0 : a(i, j)) * a(i, c);
                }
                w = w * tau;
                for (int i = j; i < m; ++i) {
                    a(i, c) = a(i, c) - (i == j ? 1.0 : a(i, j)) * w;
                }
            }
        }
        // V (rows j0..m-1) and the upper triangular T with H(j0) ... H(j1-1) = I - V T V^T.
        auto v = [&](int i, int r) { return i < j0 + r ? 0.0 : i == j0 + r ? 1.0 : a(i, j0 + r); };
        Dense t(nb, nb);
        for (int r = 0; r < nb; ++r) {
            t(r, r) = taus[static_cast<std::size_t>(r)];
            std::vector<double> z(static_cast<std::size_t>(r));
            for (int u = 0; u < r; ++u) {
                double s = 0.0;
                for (int i = j0 + r; i < m; ++i) {
                    s = s + v(i, u) * v(i, r);
                }
                z[static_cast<std::size_t>(u)] = s;
            }
            for (int s = 0; s < r; ++s) {
                double sum = 0.0;
                for (int u = s; u < r; ++u) {
                    sum = sum + t(s, u) * z[static_cast<std::size_t>(u)];
                }
                t(s, r) = -t(r, r) * sum;
            }
        }
        // C = C - V (T^T (V^T C)) for a's columns right of the panel, then b's.
        auto reflect = [&](Dense& y, int c) {
            std::vector<double> zc(static_cast<std::size_t>(nb)), yc(zc.size());
            for (int r = 0; r < nb; ++r) {
                double s = 0.0;
                for (int i = j0; i < m; ++i) {
                    s = s + v(i, r) * y(i, c);
                }
                zc[static_cast<std::size_t>(r)] = s;
            }
            for (int r = 0; r < nb; ++r) {
                double s = 0.0;
                for (int u = 0; u <= r; ++u) {
                    s = s + t(u, r) * zc[static_cast<std::size_t>(u)];
                }
                yc[static_cast<std::size_t>(r)] = s;
            }
            for (int i = j0; i < m; ++i) {
                double s = 0.0;
                for (int r = 0; r < nb; ++r) {
                    s = s + v(i, r) * yc[static_cast<std::size_t>(r)];
                }
                y(i, c) = y(i, c) - s;
            }
        };
        for (int c = j1; c < n; ++c) {
            reflect(a, c);
        }
        for (int c = 0; c < b.columns; ++c) {
            reflect(b, c);
        }
    }
    Dense r(n, b.columns);
    for (int i = 0; i < n; ++i) {
        for (int c = 0; c < b.columns; ++c) {
            r(i, c) = b(i, c);
        }
    }
    back_substitute(a, r);
    scale(r, ea - eb);
    x = std::move(r);
    return true;
}

}  // namespace reference
}  // namespace norvalin_test

#endif  // NORVALIN_TESTS_SOLVER_REFERENCE_H

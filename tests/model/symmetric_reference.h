// SPDX-License-Identifier: MIT
// Test helper: the plain reference version of Symmetric_Eigen, written from the documented
// order of operations of library/detail/tridiagonal.h and symmetric_qr.h, element by
// element, with none of the library's blocking: every block product is a textbook loop.
// The library must give exactly its bits. Compiled without contraction, like the library.
// Operands are taken as accepted (finite).
#ifndef NORVALIN_TESTS_SYMMETRIC_REFERENCE_H
#define NORVALIN_TESTS_SYMMETRIC_REFERENCE_H

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <vector>

#include "decomposition_reference.h"

namespace norvalin_test {
namespace decomposition_reference {

/// Panel width and the order above which panels are taken (tridiagonal.h).
constexpr int kReferencePanel = 32;
constexpr int kReferenceBlockedAbove = 96;

/// The product of row-major p (rows x inner) and q (inner x columns), each element one sum
/// from +0.0 in increasing inner index.
inline Array times(const Array& p, const Array& q, int rows, int inner, int columns) {
    Array out(static_cast<std::size_t>(rows) * columns);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            double sum = 0.0;
            for (int t = 0; t < inner; ++t) {
                sum = sum + p[at(r, t, inner)] * q[at(t, c, columns)];
            }
            out[at(r, c, columns)] = sum;
        }
    }
    return out;
}

/// The reflector of column i of the n x n w as it stands: d(i), e(i), tau(i) and v in
/// row i right of the diagonal. False when tau(i) = 0.
inline bool reference_reflector(Array& w, int n, int i, Array& d, Array& e, Array& tau) {
    const int k = n - i - 1;
    Array x(k);
    for (int r = 0; r < k; ++r) {
        x[r] = w[at(i + 1 + r, i, n)];
    }
    d[i] = w[at(i, i, n)];
    double largest = 0.0;
    for (double value : x) {
        largest = std::max(largest, std::fabs(value));
    }
    int shift = 0;
    if (largest > 0.0 && largest < 0x1p-900) {
        std::frexp(largest, &shift);
    }
    auto times_two_to = [](double& value, int power) {
        while (power != 0) {
            const int step = std::max(-600, std::min(600, power));
            value = value * std::ldexp(1.0, step);
            power -= step;
        }
    };
    for (double& value : x) {
        times_two_to(value, -shift);
    }
    const double xnorm = norm2(x.data() + 1, k - 1);
    if (xnorm == 0.0) {
        for (double& value : x) {
            times_two_to(value, shift);
        }
        tau[i] = 0.0;
        e[i] = x[0];
        for (int r = 0; r < k; ++r) {
            w[at(i, i + 1 + r, n)] = x[r];
        }
        return false;
    }
    const double alpha = x[0];
    const double beta = alpha >= 0.0 ? -hypot2(alpha, xnorm) : hypot2(alpha, xnorm);
    w[at(i, i + 1, n)] = 1.0;
    for (int r = 1; r < k; ++r) {
        w[at(i, i + 1 + r, n)] = x[r] / (alpha - beta);
    }
    tau[i] = (beta - alpha) / beta;
    e[i] = beta;
    times_two_to(e[i], shift);
    return true;
}

/// y = B v, B the trailing block of w from (first, first), in four lanes per row.
inline Array reference_symmetric_times(const Array& w, int n, int first, const Array& v) {
    const int k = n - first;
    Array y(k, 0.0);
    for (int r = 0; r < k; ++r) {
        double lane[4] = {0.0, 0.0, 0.0, 0.0};
        for (int c = 0; c <= r; ++c) {
            lane[c % 4] = lane[c % 4] + w[at(first + r, first + c, n)] * v[c];
        }
        y[r] = y[r] + ((lane[0] + lane[1]) + (lane[2] + lane[3]));
        for (int c = 0; c < r; ++c) {
            y[c] = y[c] + w[at(first + r, first + c, n)] * v[r];
        }
    }
    return y;
}

/// The reduction of the n x n w (lower triangle) to tridiagonal d, e with the
/// reflectors in the strict upper triangle.
inline void reference_tridiagonal(Array& w, int n, Array& d, Array& e, Array& tau) {
    const int nb = kReferencePanel;
    int i0 = 0;
    for (; n - i0 > kReferenceBlockedAbove; i0 += nb) {
        // V and W by global row.
        Array vp(static_cast<std::size_t>(n) * nb, 0.0), wp(vp.size(), 0.0);
        for (int j = 0; j < nb; ++j) {
            const int i = i0 + j;
            for (int r = i; r < n; ++r) {
                double s1 = 0.0, s2 = 0.0;
                for (int q = 0; q < j; ++q) {
                    s1 = s1 + vp[at(r, q, nb)] * wp[at(i, q, nb)];
                    s2 = s2 + wp[at(r, q, nb)] * vp[at(i, q, nb)];
                }
                w[at(r, i, n)] = (w[at(r, i, n)] - s1) - s2;
            }
            if (!reference_reflector(w, n, i, d, e, tau)) {
                continue;
            }
            const int k = n - i - 1;
            Array v(k);
            for (int r = 0; r < k; ++r) {
                v[r] = w[at(i, i + 1 + r, n)];
            }
            Array y = reference_symmetric_times(w, n, i + 1, v);
            Array t1(j, 0.0), t2(j, 0.0);
            for (int r = 0; r < k; ++r) {
                for (int q = 0; q < j; ++q) {
                    t1[q] = t1[q] + wp[at(i + 1 + r, q, nb)] * v[r];
                    t2[q] = t2[q] + vp[at(i + 1 + r, q, nb)] * v[r];
                }
            }
            for (int r = 0; r < k; ++r) {
                double s1 = 0.0, s2 = 0.0;
                for (int q = 0; q < j; ++q) {
                    s1 = s1 + vp[at(i + 1 + r, q, nb)] * t1[q];
                    s2 = s2 + wp[at(i + 1 + r, q, nb)] * t2[q];
                }
                y[r] = (y[r] - s1) - s2;
            }
            double pv = 0.0;
            for (int r = 0; r < k; ++r) {
                y[r] = tau[i] * y[r];
                pv = pv + y[r] * v[r];
            }
            const double alpha2 = -(tau[i] * 0.5) * pv;
            for (int r = 0; r < k; ++r) {
                wp[at(i + 1 + r, j, nb)] = y[r] + alpha2 * v[r];
                vp[at(i + 1 + r, j, nb)] = v[r];
            }
        }
        const int s = i0 + nb;
        for (int r = s; r < n; ++r) {
            for (int c = s; c <= r; ++c) {
                double sum = 0.0;
                for (int q = 0; q < nb; ++q) {
                    sum = sum + vp[at(r, q, nb)] * wp[at(c, q, nb)];
                }
                for (int q = 0; q < nb; ++q) {
                    sum = sum + wp[at(r, q, nb)] * vp[at(c, q, nb)];
                }
                w[at(r, c, n)] = w[at(r, c, n)] - sum;
            }
        }
    }
    for (int i = i0; i + 1 < n; ++i) {
        if (!reference_reflector(w, n, i, d, e, tau)) {
            continue;
        }
        const int k = n - i - 1;
        Array v(k);
        for (int r = 0; r < k; ++r) {
            v[r] = w[at(i, i + 1 + r, n)];
        }
        Array y = reference_symmetric_times(w, n, i + 1, v);
        double pv = 0.0;
        for (int r = 0; r < k; ++r) {
            y[r] = tau[i] * y[r];
            pv = pv + y[r] * v[r];
        }
        const double alpha2 = -(tau[i] * 0.5) * pv;
        Array ww(k);
        for (int r = 0; r < k; ++r) {
            ww[r] = y[r] + alpha2 * v[r];
        }
        for (int r = 0; r < k; ++r) {
            for (int c = 0; c <= r; ++c) {
                double& b = w[at(i + 1 + r, i + 1 + c, n)];
                b = (b - v[r] * ww[c]) - ww[r] * v[c];
            }
        }
    }
    d[n - 1] = w[at(n - 1, n - 1, n)];
}

/// Symmetric_Eigen of the n x n a (lower triangle read): values ascending, and when
/// vectors is not null the eigenvectors by columns. False when the iteration fails.
inline bool symmetric_eigen(const Array& a, int n, Array& values, Array* vectors) {
    values.assign(static_cast<std::size_t>(n), 0.0);
    if (vectors) {
        vectors->assign(static_cast<std::size_t>(n) * n, 0.0);
    }
    if (n == 0) {
        return true;
    }
    Array w(static_cast<std::size_t>(n) * n, 0.0);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j <= i; ++j) {
            w[at(i, j, n)] = a[at(i, j, n)];
        }
    }
    const int ex = exponent_of(w);
    scale(w, -ex);
    Array d(n), e(n, 0.0), tau(n, 0.0);
    reference_tridiagonal(w, n, d, e, tau);
    // z = Q^T, built from the identity by groups of 32 reflectors from the last one down:
    // B = B - ((B V) T^T) V^T on the trailing block, each product a textbook loop.
    Array z;
    if (vectors) {
        z.assign(static_cast<std::size_t>(n) * n, 0.0);
        for (int i = 0; i < n; ++i) {
            z[at(i, i, n)] = 1.0;
        }
        auto times = [](const Array& p, const Array& q, int rows, int inner, int columns) {
            Array out(static_cast<std::size_t>(rows) * columns);
            for (int r = 0; r < rows; ++r) {
                for (int c = 0; c < columns; ++c) {
                    double sum = 0.0;
                    for (int t = 0; t < inner; ++t) {
                        sum = sum + p[at(r, t, inner)] * q[at(t, c, columns)];
                    }
                    out[at(r, c, columns)] = sum;
                }
            }
            return out;
        };
        for (int end = n - 1; end > 0; end -= 32) {
            const int j = std::max(0, end - 32), nb = end - j, k = n - j - 1;
            Array vm(static_cast<std::size_t>(k) * nb, 0.0), vtm(static_cast<std::size_t>(nb) * k, 0.0);
            for (int c = 0; c < nb; ++c) {
                for (int r = c; r < k; ++r) {
                    const double x = r == c ? 1.0 : w[at(j + c, j + 1 + r, n)];
                    vm[at(r, c, nb)] = x;
                    vtm[at(c, r, k)] = x;
                }
            }
            Array t(static_cast<std::size_t>(nb) * nb, 0.0), tt(t.size());
            for (int c = 0; c < nb; ++c) {
                Array wv(c);
                for (int q = 0; q < c; ++q) {
                    double sum = 0.0;
                    for (int r = c; r < k; ++r) {
                        sum = sum + vm[at(r, q, nb)] * vm[at(r, c, nb)];
                    }
                    wv[q] = -tau[j + c] * sum;
                }
                for (int q = 0; q < c; ++q) {
                    double sum = 0.0;
                    for (int p = q; p < c; ++p) {
                        sum = sum + t[at(q, p, nb)] * wv[p];
                    }
                    t[at(q, c, nb)] = sum;
                }
                t[at(c, c, nb)] = tau[j + c];
            }
            for (int r = 0; r < nb; ++r) {
                for (int c = 0; c < nb; ++c) {
                    tt[at(r, c, nb)] = t[at(c, r, nb)];
                }
            }
            Array b(static_cast<std::size_t>(k) * k);
            for (int r = 0; r < k; ++r) {
                for (int c = 0; c < k; ++c) {
                    b[at(r, c, k)] = z[at(j + 1 + r, j + 1 + c, n)];
                }
            }
            const Array prod = times(times(times(b, vm, k, k, nb), tt, k, nb, nb), vtm, k, nb, k);
            for (int r = 0; r < k; ++r) {
                for (int c = 0; c < k; ++c) {
                    z[at(j + 1 + r, j + 1 + c, n)] = z[at(j + 1 + r, j + 1 + c, n)] - prod[at(r, c, k)];
                }
            }
        }
    }
    // The QL iteration.
    double big = 0.0;
    for (int i = 0; i < n; ++i) {
        big = std::max(big, std::fabs(d[i]));
        if (i + 1 < n) {
            big = std::max(big, std::fabs(e[i]));
        }
    }
    const double eps = DBL_EPSILON, floor = eps * eps * big;
    e[n - 1] = 0.0;
    long long iterations = 0;
    for (int l = 0; l < n; ++l) {
        for (;;) {
            int m = l;
            while (m < n - 1 && !(std::fabs(e[m]) <= eps * (std::fabs(d[m]) + std::fabs(d[m + 1])) ||
                                  std::fabs(e[m]) <= floor || std::fabs(e[m]) < DBL_MIN)) {
                ++m;
            }
            if (m == l) {
                break;
            }
            if (++iterations > 30LL * n) {
                return false;
            }
            double g = (d[l + 1] - d[l]) / (2.0 * e[l]);
            double r = hypot2(g, 1.0);
            g = d[m] - d[l] + e[l] / (g + (g >= 0.0 ? r : -r));
            double s = 1.0, c = 1.0, p = 0.0;
            bool restart = false;
            for (int i = m - 1; i >= l; --i) {
                const double f = s * e[i], bb = c * e[i];
                r = hypot2(f, g);
                e[i + 1] = r;
                if (r == 0.0) {
                    d[i + 1] = d[i + 1] - p;
                    e[m] = 0.0;
                    restart = true;
                    break;
                }
                s = f / r;
                c = g / r;
                g = d[i + 1] - p;
                r = (d[i] - g) * s + 2.0 * c * bb;
                p = s * r;
                d[i + 1] = g + p;
                g = c * r - bb;
                for (int k = 0; vectors && k < n; ++k) {
                    const double lower = z[at(i + 1, k, n)], upper = z[at(i, k, n)];
                    z[at(i + 1, k, n)] = s * upper + c * lower;
                    z[at(i, k, n)] = c * upper - s * lower;
                }
            }
            if (restart) {
                continue;
            }
            d[l] = d[l] - p;
            e[l] = g;
            e[m] = 0.0;
        }
    }
    const std::vector<int> order = stable_order(n, [&](int x, int y) { return d[x] < d[y]; });
    for (int j = 0; j < n; ++j) {
        values[j] = d[order[j]];
        for (int i = 0; vectors && i < n; ++i) {
            (*vectors)[at(i, j, n)] = z[at(order[j], i, n)];
        }
    }
    scale(values, ex);
    return true;
}

}  // namespace decomposition_reference
}  // namespace norvalin_test

#endif  // NORVALIN_TESTS_SYMMETRIC_REFERENCE_H

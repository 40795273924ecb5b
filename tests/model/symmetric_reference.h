// SPDX-License-Identifier: MIT
// Test helper: the plain reference version of Symmetric_Eigen, written from the documented
// order of operations of library/detail/tridiagonal.h, divide_conquer.h, secular.h and
// symmetric_qr.h, element by element, with none of the library's blocking: every block
// product is a textbook loop.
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

// g++ 12 at -O3 for 32-bit x86 bounds these loops by the largest vector it can allocate
// and reports a false "undefined behavior" there; the loops stay within k.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Waggressive-loop-optimizations"
#endif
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
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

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

/// The QL iteration of d, e (n) with the n x width z (rows rotated): d ascending and z's
/// rows sorted with it. False past 30 n iterations.
inline bool reference_ql(double* d, double* e, int n, Array& z, int width) {
    double big = 0.0;
    for (int i = 0; i < n; ++i) {
        big = std::max(big, std::fabs(d[i]));
        if (i + 1 < n) {
            big = std::max(big, std::fabs(e[i]));
        }
    }
    // Below 1/2, scaled up by a power of two: rotations of subnormal numbers are not
    // orthogonal.
    int up = 0;
    if (big > 0.0 && big < 0.5) {
        std::frexp(big, &up);
        up = std::min(-up, 1022);
        for (int i = 0; i < n; ++i) {
            d[i] = d[i] * std::ldexp(1.0, up);
            if (i + 1 < n) {
                e[i] = e[i] * std::ldexp(1.0, up);
            }
        }
        big = big * std::ldexp(1.0, up);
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
                for (int k = 0; k < width; ++k) {
                    const double lower = z[at(i + 1, k, width)], upper = z[at(i, k, width)];
                    z[at(i + 1, k, width)] = s * upper + c * lower;
                    z[at(i, k, width)] = c * upper - s * lower;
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
    for (int i = 0; i < n; ++i) {
        d[i] = d[i] * std::ldexp(1.0, -up);
    }
    const std::vector<int> order = stable_order(n, [&](int x, int y) { return d[x] < d[y]; });
    Array sorted(n), rows(z.size());
    for (int j = 0; j < n; ++j) {
        sorted[j] = d[order[j]];
        for (int c = 0; c < width; ++c) {
            rows[at(j, c, width)] = z[at(order[j], c, width)];
        }
    }
    std::copy(sorted.begin(), sorted.end(), d);
    z = rows;
    return true;
}

/// Root i of the secular equation 1 / rho + sum z(j)^2 / (d(j) - x) (secular.h): the
/// pole origin and the difference tau. False past 30 iterations.
inline bool reference_root(const Array& d, const Array& z, int k, double rho, int i, int& origin,
                           double& tau) {
    const double eps = DBL_EPSILON, inverse = 1.0 / rho;
    const bool last = i == k - 1;
    const int a = last ? k - 2 : i, b = a + 1;
    double lo = 0.0, hi = 0.0;
    if (last) {
        double s = 0.0;
        for (int j = 0; j < k; ++j) {
            s = s + z[j] * z[j];
        }
        origin = b;
        hi = rho * s;
    } else {
        const double h = (d[b] - d[a]) / 2.0;
        double f = inverse, qa = 0.0, qb = 0.0;
        for (int j = 0; j < k; ++j) {
            const double q = z[j] * (z[j] / ((d[j] - d[a]) - h));
            qa = j == a ? q : qa;
            qb = j == b ? q : qb;
            f = f + q;
        }
        origin = f >= 0.0 ? a : b;
        (f >= 0.0 ? hi : lo) = f >= 0.0 ? h : -h;
        tau = z[origin] * (z[origin] / (f - (f >= 0.0 ? qa : qb)));
    }
    if (last || !(tau > lo && tau < hi)) {
        tau = (lo + hi) / 2.0;
    }
    for (int iteration = 0; iteration < 30; ++iteration) {
        double w = inverse, g = 0.0, dpsi = 0.0, dphi = 0.0, pole = 0.0;
        for (int j = 0; j < k; ++j) {
            const double t = z[j] / ((d[j] - d[origin]) - tau);
            pole = j == origin ? z[j] * t : pole;
            w = w + z[j] * t;
            g = g + std::fabs(z[j] * t);
            (j <= a ? dpsi : dphi) += t * t;
        }
        if (std::fabs(w) <= eps * (8.0 * (inverse + g) + std::fabs(tau) * (dpsi + dphi))) {
            return true;
        }
        (w < 0.0 ? lo : hi) = tau;
        const double da = (d[a] - d[origin]) - tau, db = (d[b] - d[origin]) - tau;
        double c = (w - da * dpsi) - db * dphi;
        const double p = (da + db) * w - (da * db) * (dpsi + dphi), q = (da * db) * w;
        double eta;
        if (last) {
            c = std::fabs(c);
            const double r = std::sqrt(std::fabs(p * p - 4.0 * (q * c)));
            eta = c == 0.0 ? hi - tau : p >= 0.0 ? (p + r) / (2.0 * c) : (2.0 * q) / (p - r);
        } else {
            const double r = std::sqrt(std::fabs(p * p - 4.0 * (q * c)));
            eta = c == 0.0 ? q / p : p <= 0.0 ? (p - r) / (2.0 * c) : (2.0 * q) / (p + r);
        }
        if (!(w * eta < 0.0)) {
            eta = -w / (dpsi + dphi);
        }
        double next = tau + eta;
        if (!(next > lo && next < hi)) {
            next = z[origin] * (z[origin] / (w - pole));
        }
        if (!(next > lo && next < hi)) {
            next = (lo + hi) / 2.0;
        }
        if (next == tau) {
            return true;
        }
        tau = next;
    }
    return false;
}

/// One merge of the divide and conquer (divide_conquer.h, step 3) on the m x m block qb
/// of eigenvectors and its m values d (two ascending halves of n1 and m - n1).
inline bool reference_merge(Array& d, Array& qb, int m, int n1, double beta) {
    Array z(m);
    for (int j = 0; j < m; ++j) {
        const double x = qb[at(j < n1 ? n1 - 1 : n1, j, m)];
        z[j] = (j >= n1 && beta < 0.0 ? -x : x) * (1.0 / std::sqrt(2.0));
    }
    const double rho = 2.0 * std::fabs(beta);
    std::vector<int> from(m);
    for (int t = 0, a = 0, b = n1; t < m; ++t) {
        from[t] = (b >= m || (a < n1 && d[a] <= d[b])) ? a++ : b++;
    }
    Array dp(m), zp(m), qp(static_cast<std::size_t>(m) * m);
    for (int t = 0; t < m; ++t) {
        dp[t] = d[from[t]];
        zp[t] = z[from[t]];
        for (int row = 0; row < m; ++row) {
            qp[at(row, t, m)] = qb[at(row, from[t], m)];
        }
    }
    double dmax = 0.0, zmax = 0.0;
    for (int j = 0; j < m; ++j) {
        dmax = std::max(dmax, std::fabs(dp[j]));
        zmax = std::max(zmax, std::fabs(zp[j]));
    }
    const double tol = 8.0 * DBL_EPSILON * std::max(dmax, zmax);
    std::vector<int> kept, deflated;
    int p = -1;
    for (int j = 0; j < m; ++j) {
        if (rho * zmax <= tol || rho * std::fabs(zp[j]) <= tol) {
            deflated.push_back(j);
        } else if (p < 0) {
            p = j;
        } else {
            const double t = hypot2(zp[j], zp[p]);
            const double c = zp[j] / t, s = -zp[p] / t;
            if (std::fabs(((dp[j] - dp[p]) * c) * s) <= tol) {
                zp[j] = t;
                zp[p] = 0.0;
                for (int row = 0; row < m; ++row) {
                    const double x = qp[at(row, p, m)], y = qp[at(row, j, m)];
                    qp[at(row, p, m)] = c * x + s * y;
                    qp[at(row, j, m)] = c * y - s * x;
                }
                const double f = dp[p] * (c * c) + dp[j] * (s * s);
                dp[j] = dp[p] * (s * s) + dp[j] * (c * c);
                dp[p] = f;
                deflated.push_back(p);
            } else {
                kept.push_back(p);
            }
            p = j;
        }
    }
    if (p >= 0) {
        kept.push_back(p);
    }
    const int k = static_cast<int>(kept.size());
    Array values(m), u(static_cast<std::size_t>(k) * k), dk(k), zk(k);
    for (int t = 0; t < k; ++t) {
        dk[t] = dp[kept[t]];
        zk[t] = zp[kept[t]];
    }
    std::vector<int> origin(k);
    Array tau(k);
    if (k == 1) {
        origin[0] = 0;
        tau[0] = (rho * zk[0]) * zk[0];
        u[0] = 1.0;
    } else if (k > 1) {
        for (int i = 0; i < k; ++i) {
            if (!reference_root(dk, zk, k, rho, i, origin[i], tau[i])) {
                return false;
            }
        }
        // Gu and Eisenstat's z, then the normalised vectors.
        auto delta = [&](int j, int i) { return (dk[j] - dk[origin[i]]) - tau[i]; };
        Array w(k);
        for (int j = 0; j < k; ++j) {
            w[j] = delta(j, j);
        }
        for (int i = 0; i < k; ++i) {
            for (int j = 0; j < k; ++j) {
                if (j != i) {
                    w[j] = w[j] * (delta(j, i) / (dk[j] - dk[i]));
                }
            }
        }
        for (int j = 0; j < k; ++j) {
            w[j] = zk[j] < 0.0 ? -std::sqrt(std::fabs(w[j])) : std::sqrt(std::fabs(w[j]));
        }
        for (int i = 0; i < k; ++i) {
            Array col(k);
            for (int j = 0; j < k; ++j) {
                col[j] = w[j] / delta(j, i);
            }
            const double norm = norm2(col.data(), k);
            for (int j = 0; j < k; ++j) {
                u[at(j, i, k)] = col[j] / norm;
            }
        }
    }
    for (int t = 0; t < k; ++t) {
        values[t] = dk[origin[t]] + tau[t];
    }
    for (int t = k; t < m; ++t) {
        values[t] = dp[deflated[t - k]];
    }
    Array qk(static_cast<std::size_t>(m) * k);
    for (int row = 0; row < m; ++row) {
        for (int t = 0; t < k; ++t) {
            qk[at(row, t, k)] = qp[at(row, kept[t], m)];
        }
    }
    const Array roots = times(qk, u, m, k, k);
    const std::vector<int> order =
        stable_order(m, [&](int x, int y) { return values[x] < values[y]; });
    for (int t = 0; t < m; ++t) {
        d[t] = values[order[t]];
        for (int row = 0; row < m; ++row) {
            qb[at(row, t, m)] = order[t] < k ? roots[at(row, order[t], k)]
                                             : qp[at(row, deflated[order[t] - k], m)];
        }
    }
    return true;
}

/// The divide and conquer of the tridiagonal d, e (divide_conquer.h): d ascending and q
/// (n x n) the eigenvectors by columns. False when a leaf or a merge does not converge.
inline bool reference_divide_conquer(Array& d, Array& e, int n, Array& q) {
    struct Block {
        int lo, mid, hi;
    };
    std::vector<Block> leaves, merges;
    auto plan = [&](auto&& self, int lo, int hi) -> void {
        if (hi - lo <= 32) {
            leaves.push_back({lo, lo, hi});
            return;
        }
        const int mid = lo + (hi - lo) / 2;
        self(self, lo, mid);
        self(self, mid, hi);
        merges.push_back({lo, mid, hi});
    };
    plan(plan, 0, n);
    Array beta(n, 0.0);
    for (const Block& b : merges) {
        beta[b.mid] = e[b.mid - 1];
        d[b.mid - 1] = d[b.mid - 1] - std::fabs(beta[b.mid]);
        d[b.mid] = d[b.mid] - std::fabs(beta[b.mid]);
    }
    q.assign(static_cast<std::size_t>(n) * n, 0.0);
    for (const Block& b : leaves) {
        const int m = b.hi - b.lo;
        Array z(static_cast<std::size_t>(m) * m, 0.0);
        for (int i = 0; i < m; ++i) {
            z[at(i, i, m)] = 1.0;
        }
        if (!reference_ql(d.data() + b.lo, e.data() + b.lo, m, z, m)) {
            return false;
        }
        for (int j = 0; j < m; ++j) {
            for (int c = 0; c < m; ++c) {
                q[at(b.lo + c, b.lo + j, n)] = z[at(j, c, m)];
            }
        }
    }
    for (const Block& b : merges) {
        const int m = b.hi - b.lo;
        Array qb(static_cast<std::size_t>(m) * m), db(d.begin() + b.lo, d.begin() + b.hi);
        for (int r = 0; r < m; ++r) {
            for (int c = 0; c < m; ++c) {
                qb[at(r, c, m)] = q[at(b.lo + r, b.lo + c, n)];
            }
        }
        if (!reference_merge(db, qb, m, b.mid - b.lo, beta[b.mid])) {
            return false;
        }
        for (int r = 0; r < m; ++r) {
            d[b.lo + r] = db[r];
            for (int c = 0; c < m; ++c) {
                q[at(b.lo + r, b.lo + c, n)] = qb[at(r, c, m)];
            }
        }
    }
    return true;
}

/// z = Q z for the n x n z, Q from the reflectors in w's strict upper triangle
/// (tridiagonal.h, apply_q): groups of 32 from the last one down, each product a
/// textbook loop.
inline void reference_apply_q(const Array& w, int n, const Array& tau, Array& z) {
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
        Array t(static_cast<std::size_t>(nb) * nb, 0.0);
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
        const Array rows(z.begin() + static_cast<std::ptrdiff_t>(j + 1) * n, z.end());
        const Array prod = times(vm, times(t, times(vtm, rows, nb, k, n), nb, nb, n), k, nb, n);
        for (int r = 0; r < k; ++r) {
            for (int c = 0; c < n; ++c) {
                z[at(j + 1 + r, c, n)] = z[at(j + 1 + r, c, n)] - prod[at(r, c, n)];
            }
        }
    }
}

/// Symmetric_Eigen of the n x n a (lower triangle read): values ascending, and when
/// vectors is not null the eigenvectors by columns. False when the iteration fails. The
/// values alone come from the same steps (the library keeps fewer rows of the vectors
/// for them, with the same bits).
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
    Array d(n), e(n, 0.0), tau(n, 0.0), q;
    reference_tridiagonal(w, n, d, e, tau);
    if (!reference_divide_conquer(d, e, n, q)) {
        return false;
    }
    values = d;
    scale(values, ex);
    if (vectors) {
        reference_apply_q(w, n, tau, q);
        *vectors = q;
    }
    return true;
}

}  // namespace decomposition_reference
}  // namespace norvalin_test

#endif  // NORVALIN_TESTS_SYMMETRIC_REFERENCE_H

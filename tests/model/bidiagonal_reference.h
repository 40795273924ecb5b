// SPDX-License-Identifier: MIT
// Test helper: the plain reference version of the singular value decomposition of an
// upper bidiagonal matrix, written from its documented order of operations
// (library/detail/bidiagonal_qr.h), element by element. Included by svd_reference.h.
#ifndef NORVALIN_TESTS_BIDIAGONAL_REFERENCE_H
#define NORVALIN_TESTS_BIDIAGONAL_REFERENCE_H

#include <cfloat>
#include <cmath>
#include <utility>
#include <vector>

#include "decomposition_reference.h"

namespace norvalin_test {
namespace decomposition_reference {
namespace svd {

struct Rot {
    double c, s, r;
};

inline Rot rot(double f, double g) {
    const double r = hypot2(f, g);
    return r == 0.0 ? Rot{1.0, 0.0, 0.0} : Rot{f / r, g / r, r};
}

/// Rows x, y of the len-wide rows (if any): x = c x + s y, y = c y - s x.
inline void rotate(Array* rows, int len, int x, int y, double c, double s) {
    if (!rows) return;
    for (int i = 0; i < len; ++i) {
        const double p = (*rows)[at(x, i, len)], q = (*rows)[at(y, i, len)];
        (*rows)[at(x, i, len)] = c * p + s * q;
        (*rows)[at(y, i, len)] = c * q - s * p;
    }
}

inline double smaller_singular_value(double f, double g, double h) {
    const double fa = std::fabs(f), ga = std::fabs(g), ha = std::fabs(h);
    const double mn = std::min(fa, ha), mx = std::max(fa, ha);
    if (mn == 0.0) return 0.0;
    if (ga < mx) {
        const double as = 1.0 + mn / mx, at2 = (mx - mn) / mx, au = (ga / mx) * (ga / mx);
        return mn * (2.0 / (std::sqrt(as * as + au) + std::sqrt(at2 * at2 + au)));
    }
    const double au = mx / ga;
    if (au == 0.0) return (mn * mx) / ga;
    const double as = 1.0 + mn / mx, at2 = (mx - mn) / mx;
    const double c = 1.0 / (std::sqrt(1.0 + (as * au) * (as * au)) +
                            std::sqrt(1.0 + (at2 * au) * (at2 * au)));
    return ((mn * c) * au) * 2.0;
}

/// Implicit QR on the n x n bidiagonal (d, e): d descending on return, ut and vt (when
/// given, n rows lu and lv wide) rotated with it. False past `limit` rotation pairs.
inline bool bidiagonal_qr_wide(double* d, double* e, int n, Array* ut, int lu, Array* vt,
                               int lv, double thresh, long long limit) {
    long long steps = 0;
    int hi = n - 1;
    while (hi > 0) {
        if (!(std::fabs(e[hi - 1]) > thresh)) {
            e[hi - 1] = 0.0;
            --hi;
            continue;
        }
        int lo = hi - 1;
        while (lo > 0 && std::fabs(e[lo - 1]) > thresh) --lo;
        int zero = -1;
        for (int i = lo; i <= hi && zero < 0; ++i) {
            if (!(std::fabs(d[i]) > thresh)) zero = i;
        }
        if (zero >= 0) {
            d[zero] = 0.0;
            if (zero < hi) {
                double f = e[zero];
                e[zero] = 0.0;
                for (int j = zero + 1; j <= hi; ++j) {
                    const Rot g = rot(d[j], f);
                    d[j] = g.r;
                    rotate(ut, lu, j, zero, g.c, g.s);
                    if (j < hi) {
                        f = -g.s * e[j];
                        e[j] = g.c * e[j];
                    }
                }
            } else {
                double f = e[hi - 1];
                e[hi - 1] = 0.0;
                for (int j = hi - 1; j >= lo; --j) {
                    const Rot g = rot(d[j], f);
                    d[j] = g.r;
                    rotate(vt, lv, j, hi, g.c, g.s);
                    if (j > lo) {
                        f = -g.s * e[j - 1];
                        e[j - 1] = g.c * e[j - 1];
                    }
                }
            }
            continue;
        }
        steps += hi - lo;
        if (steps > limit) return false;
        double shift = smaller_singular_value(d[hi - 1], e[hi - 1], d[hi]);
        if ((shift / std::fabs(d[lo])) * (shift / std::fabs(d[lo])) < DBL_EPSILON) shift = 0.0;
        double f = (std::fabs(d[lo]) - shift) * ((d[lo] >= 0.0 ? 1.0 : -1.0) + shift / d[lo]);
        double g = e[lo];
        for (int i = lo; i < hi; ++i) {
            const Rot right = rot(f, g);
            if (i > lo) e[i - 1] = right.r;
            f = right.c * d[i] + right.s * e[i];
            e[i] = right.c * e[i] - right.s * d[i];
            g = right.s * d[i + 1];
            d[i + 1] = right.c * d[i + 1];
            rotate(vt, lv, i, i + 1, right.c, right.s);
            const Rot left = rot(f, g);
            d[i] = left.r;
            f = left.c * e[i] + left.s * d[i + 1];
            d[i + 1] = left.c * d[i + 1] - left.s * e[i];
            if (i + 1 < hi) {
                g = left.s * e[i + 1];
                e[i + 1] = left.c * e[i + 1];
            }
            rotate(ut, lu, i, i + 1, left.c, left.s);
        }
        e[hi - 1] = f;
    }
    for (int i = 0; i < n; ++i) {
        if (d[i] < 0.0) {
            d[i] = -d[i];
            for (int c = 0; vt && c < lv; ++c) (*vt)[at(i, c, lv)] = -(*vt)[at(i, c, lv)];
        }
    }
    for (int i = 0; i + 1 < n; ++i) {
        int largest = i;
        for (int j = i + 1; j < n; ++j) largest = d[j] > d[largest] ? j : largest;
        if (largest != i) {
            std::swap(d[i], d[largest]);
            for (int c = 0; ut && c < lu; ++c) std::swap((*ut)[at(i, c, lu)], (*ut)[at(largest, c, lu)]);
            for (int c = 0; vt && c < lv; ++c) std::swap((*vt)[at(i, c, lv)], (*vt)[at(largest, c, lv)]);
        }
    }
    return true;
}

/// The secular roots (secular.h): origin and tau for each root. False past `limit`.
inline bool secular_roots(int k, const Array& dd, const Array& z, std::vector<int>& origin,
                          Array& tau, int limit) {
    origin.assign(k, 0);
    tau.assign(k, 0.0);
    if (k == 1) {
        tau[0] = std::fabs(z[0]);
        return true;
    }
    double zz = 0.0;
    for (int i = 0; i < k; ++i) zz = zz + z[i] * z[i];
    struct T {
        double psi = 0, phi = 0, dpsi = 0, dphi = 0, da = 0, db = 0, dlast = 0;
    };
    auto eval = [&](int j, int p, double t) {
        T r;
        for (int i = 0; i < k; ++i) {
            const double big = ((dd[i] - dd[p]) - t) * ((dd[i] + dd[p]) + t);
            const double term = (z[i] * z[i]) / big, slope = term / big;
            if (i <= j) {
                r.psi = r.psi + term;
                r.dpsi = r.dpsi + slope;
            } else {
                r.phi = r.phi + term;
                r.dphi = r.dphi + slope;
            }
            if (i == k - 1) r.dlast = slope;
            if (i == (j < k - 1 ? j : k - 2)) r.da = big;
            if (i == (j < k - 1 ? j + 1 : k - 1)) r.db = big;
        }
        return r;
    };
    for (int j = 0; j < k; ++j) {
        int p = j;
        double lo = 0.0, hi = 0.0;
        if (j < k - 1) {
            const double gap = dd[j + 1] - dd[j];
            const T m = eval(j, j, gap / 2.0);
            if ((1.0 + m.psi) + m.phi >= 0.0) {
                hi = gap / 2.0;
            } else {
                p = j + 1;
                lo = -gap / 2.0;
            }
        } else {
            hi = zz / (dd[j] + std::sqrt(dd[j] * dd[j] + zz));
        }
        double t = lo + (hi - lo) / 2.0;
        bool done = false;
        for (int it = 0; it < limit && !done; ++it) {
            const T r = eval(j, p, t);
            const double f = (1.0 + r.psi) + r.phi;
            if (std::fabs(f) <= DBL_EPSILON * (2.0 + (k + 4) * (std::fabs(r.psi) + std::fabs(r.phi)))) {
                done = true;
                break;
            }
            (f < 0.0 ? lo : hi) = t;
            if (hi - lo <= 2.0 * DBL_EPSILON * std::max(std::fabs(lo), std::fabs(hi))) {
                done = true;
                break;
            }
            const double wa = j < k - 1 ? r.dpsi : r.dpsi - r.dlast;
            const double wb = j < k - 1 ? r.dphi : r.dlast;
            const double s = (r.da * r.da) * wa, sb = (r.db * r.db) * wb;
            const double c = (f - r.da * wa) - r.db * wb;
            const double a = (c * (r.da + r.db) + s) + sb;
            const double bq = (c * r.da * r.db + s * r.db) + sb * r.da;
            double x = 0.0;
            bool found = false;
            auto consider = [&](double y) {
                const bool inside = j < k - 1 ? (y > r.da && y < r.db) : y > r.db;
                if (inside && std::isfinite(y) && (!found || std::fabs(y) < std::fabs(x))) {
                    x = y;
                    found = true;
                }
            };
            if (c == 0.0) {
                if (a != 0.0) consider(bq / a);
            } else {
                const double root = std::sqrt(std::max(a * a - 4.0 * c * bq, 0.0));
                const double q = -(-a + (-a >= 0.0 ? root : -root)) / 2.0;
                if (q != 0.0) {
                    consider(q / c);
                    consider(bq / q);
                }
            }
            double next = lo + (hi - lo) / 2.0;
            const double sg = dd[p] + t;
            if (found && sg * sg + x >= 0.0) {
                const double y = t + x / (sg + std::sqrt(sg * sg + x));
                if (y > lo && y < hi) next = y;
            }
            const bool small = std::fabs(next - t) <= 2.0 * DBL_EPSILON * std::fabs(t);
            t = next;
            done = small;
        }
        if (!done) return false;
        origin[j] = p;
        tau[j] = t;
    }
    return true;
}

/// One merge (bidiagonal_merge.h) on the n x n s, ut, vt.
inline bool merge(int f, int nl, int nrr, int sqre, double alpha, double beta, Array& sv,
                  Array& ut, Array& vt, int ld, int limit) {
    const int n = nl + 1 + nrr, nv = n + sqre, c = f + nl;
    Array z(n), dv(n, 0.0);
    for (int i = 0; i < nl; ++i) {
        dv[1 + i] = sv[f + i];
        z[1 + i] = alpha * vt[at(f + i, c, ld)];
    }
    for (int i = 0; i < nrr; ++i) {
        dv[nl + 1 + i] = sv[c + 1 + i];
        z[nl + 1 + i] = beta * vt[at(c + 1 + i, c + 1, ld)];
    }
    const double za = alpha * vt[at(c, c, ld)];
    double cn = 1.0, sn = 0.0;
    z[0] = za;
    if (sqre == 1) {
        const double zb = beta * vt[at(f + n, c + 1, ld)];
        const double r = hypot2(za, zb);
        if (r != 0.0) {
            cn = za / r;
            sn = zb / r;
        }
        z[0] = r;
    }
    double tol = std::max(std::fabs(alpha), std::fabs(beta));
    for (int o = 1; o < n; ++o) tol = std::max(tol, dv[o]);
    tol = 8.0 * DBL_EPSILON * tol;
    std::vector<int> all;
    for (int o = 1; o < n; ++o) all.push_back(o);
    const std::vector<int> pos = stable_order(n - 1, [&](int x, int y) { return dv[all[x]] < dv[all[y]]; });
    std::vector<int> sorted;
    for (int i : pos) sorted.push_back(all[i]);
    std::vector<char> deflated(n, 0);
    struct Turn {
        int p, o;
        double c, s;
    };
    std::vector<Turn> turns;
    int kept = -1;
    for (int o : sorted) {
        if (!(std::fabs(z[o]) > tol)) {
            deflated[o] = 1;
            continue;
        }
        if (kept >= 0 && dv[o] - dv[kept] <= tol) {
            const double r = hypot2(z[kept], z[o]);
            turns.push_back({kept, o, z[o] / r, z[kept] / r});
            z[o] = r;
            z[kept] = 0.0;
            deflated[kept] = 1;
        }
        kept = o;
    }
    std::vector<int> sec = {0};
    for (int o : sorted) {
        if (!deflated[o]) sec.push_back(o);
    }
    const int k = static_cast<int>(sec.size());
    Array dd(k), zz(k);
    for (int i = 0; i < k; ++i) {
        dd[i] = dv[sec[i]];
        zz[i] = z[sec[i]];
    }
    dd[0] = 0.0;
    if (k >= 2 && dd[1] <= tol) dd[1] = tol;
    if (!(std::fabs(zz[0]) > tol)) zz[0] = tol;
    std::vector<int> origin;
    Array tau;
    if (!secular_roots(k, dd, zz, origin, tau, limit)) return false;
    // Gu and Eisenstat's z, then the vectors.
    auto up = [&](int m, int i) {
        const double o = dd[origin[m]];
        return ((o - dd[i]) + tau[m]) * ((o + dd[i]) + tau[m]);
    };
    Array zh(k);
    for (int i = 0; i < k; ++i) {
        double q = up(k - 1, i);
        for (int m = 0; m < i; ++m) q = q * (up(m, i) / ((dd[m] - dd[i]) * (dd[m] + dd[i])));
        for (int m = i; m < k - 1; ++m) {
            q = q * (up(m, i) / ((dd[m + 1] - dd[i]) * (dd[m + 1] + dd[i])));
        }
        zh[i] = zz[i] >= 0.0 ? std::sqrt(std::fabs(q)) : -std::sqrt(std::fabs(q));
    }
    Array qu(static_cast<std::size_t>(n) * n, 0.0), qv(qu.size(), 0.0), values(n);
    for (int p = 0; p < k; ++p) {
        values[p] = dd[origin[p]] + tau[p];
        Array u(k), v(k);
        for (int i = 0; i < k; ++i) {
            const int o = origin[p];
            v[i] = zh[i] / (((dd[i] - dd[o]) - tau[p]) * ((dd[i] + dd[o]) + tau[p]));
            u[i] = i == 0 ? -1.0 : dd[i] * v[i];
        }
        const double nv2 = norm2(v.data(), k), nu2 = norm2(u.data(), k);
        for (int i = 0; i < k; ++i) {
            qu[at(p, sec[i], n)] = u[i] / nu2;
            qv[at(p, sec[i], n)] = v[i] / nv2;
        }
    }
    int p = k;
    for (int o : sorted) {
        if (deflated[o]) {
            values[p] = dv[o];
            qu[at(p, o, n)] = 1.0;
            qv[at(p, o, n)] = 1.0;
            ++p;
        }
    }
    for (int row = 0; row < n; ++row) {
        for (int t = static_cast<int>(turns.size()) - 1; t >= 0; --t) {
            const Turn& g = turns[t];
            for (Array* m : {&qu, &qv}) {
                double& xo = (*m)[at(row, g.o, n)];
                double& xp = (*m)[at(row, g.p, n)];
                const double a0 = xo, b0 = xp;
                xo = g.c * a0 - g.s * b0;
                xp = g.s * a0 + g.c * b0;
            }
        }
    }
    // The new vectors over the halves' rows: U side [middle, left, right], V side
    // [left (nl + 1), right (nrr + sqre)].
    const int wl = nl + 1, wr = nrr + sqre;
    Array vs(static_cast<std::size_t>(nv) * nv, 0.0);
    for (int row = 0; row < n; ++row) {
        for (int i = 0; i < nl; ++i) vs[at(row, i, nv)] = qv[at(row, 1 + i, n)];
        vs[at(row, nl, nv)] = cn * qv[at(row, 0, n)];
        for (int i = 0; i < nrr; ++i) vs[at(row, wl + i, nv)] = qv[at(row, nl + 1 + i, n)];
        if (sqre == 1) vs[at(row, wl + nrr, nv)] = sn * qv[at(row, 0, n)];
    }
    if (sqre == 1) {
        vs[at(n, nl, nv)] = -sn;
        vs[at(n, wl + nrr, nv)] = cn;
    }
    Array nu(static_cast<std::size_t>(n) * n), nvt(static_cast<std::size_t>(nv) * nv);
    for (int row = 0; row < n; ++row) {
        for (int col = 0; col < nl; ++col) {
            double s = 0.0;
            for (int i = 0; i < nl; ++i) s = s + qu[at(row, 1 + i, n)] * ut[at(f + i, f + col, ld)];
            nu[at(row, col, n)] = s;
        }
        nu[at(row, nl, n)] = qu[at(row, 0, n)];
        for (int col = 0; col < nrr; ++col) {
            double s = 0.0;
            for (int i = 0; i < nrr; ++i) {
                s = s + qu[at(row, nl + 1 + i, n)] * ut[at(c + 1 + i, c + 1 + col, ld)];
            }
            nu[at(row, nl + 1 + col, n)] = s;
        }
    }
    for (int row = 0; row < nv; ++row) {
        for (int col = 0; col < wl; ++col) {
            double s = 0.0;
            for (int i = 0; i < wl; ++i) s = s + vs[at(row, i, nv)] * vt[at(f + i, f + col, ld)];
            nvt[at(row, col, nv)] = s;
        }
        for (int col = 0; col < wr; ++col) {
            double s = 0.0;
            for (int i = 0; i < wr; ++i) {
                s = s + vs[at(row, wl + i, nv)] * vt[at(c + 1 + i, c + 1 + col, ld)];
            }
            nvt[at(row, wl + col, nv)] = s;
        }
    }
    for (int row = 0; row < n; ++row) {
        for (int col = 0; col < n; ++col) ut[at(f + row, f + col, ld)] = nu[at(row, col, n)];
        sv[f + row] = values[row];
    }
    for (int row = 0; row < nv; ++row) {
        for (int col = 0; col < nv; ++col) vt[at(f + row, f + col, ld)] = nvt[at(row, col, nv)];
    }
    return true;
}

constexpr int kLeaf = 24;  // bidiagonal_svd.h kLeafSize

/// A block of the divide and conquer (bidiagonal_svd.h).
inline bool solve(const Array& d, const Array& e, int f, int nr, int sqre, Array& sv, Array& ut,
                  Array& vt, int ld, double thresh, int limit, int secular_limit) {
    if (nr <= kLeaf) {
        const int w = nr + sqre;
        Array dl(d.begin() + f, d.begin() + f + nr), el(nr, 0.0);
        for (int i = 0; i + 1 < nr; ++i) el[i] = e[f + i];
        Array u(static_cast<std::size_t>(nr) * nr, 0.0), v(static_cast<std::size_t>(w) * w, 0.0);
        for (int i = 0; i < nr; ++i) u[at(i, i, nr)] = 1.0;
        for (int i = 0; i < w; ++i) v[at(i, i, w)] = 1.0;
        if (sqre == 1) {
            double fe = e[f + nr - 1];
            for (int i = nr - 1; i >= 0; --i) {
                const Rot g = rot(dl[i], fe);
                dl[i] = g.r;
                rotate(&v, w, i, nr, g.c, g.s);
                if (i > 0) {
                    fe = -g.s * el[i - 1];
                    el[i - 1] = g.c * el[i - 1];
                }
            }
        }
        // The rotations of the QR sweeps act on the leaf's own rows: u is nr wide, v w.
        Array uu = u, vv = v;
        if (!bidiagonal_qr_wide(dl.data(), el.data(), nr, &uu, nr, &vv, w, thresh,
                                limit > 0 ? limit : 6LL * nr * nr)) {
            return false;
        }
        for (int i = 0; i < nr; ++i) {
            sv[f + i] = dl[i];
            for (int c = 0; c < nr; ++c) ut[at(f + i, f + c, ld)] = uu[at(i, c, nr)];
        }
        for (int i = 0; i < w; ++i) {
            for (int c = 0; c < w; ++c) vt[at(f + i, f + c, ld)] = vv[at(i, c, w)];
        }
        return true;
    }
    const int nl = nr / 2, nrr = nr - nl - 1;
    return solve(d, e, f, nl, 1, sv, ut, vt, ld, thresh, limit, secular_limit) &&
           solve(d, e, f + nl + 1, nrr, sqre, sv, ut, vt, ld, thresh, limit, secular_limit) &&
           merge(f, nl, nrr, sqre, d[f + nl], e[f + nl], sv, ut, vt, ld,
                 secular_limit > 0 ? secular_limit : 100);
}

/// The SVD of the n x n bidiagonal (d, e): d descending, ut and vt the rows of U^T and
/// V^T (n x n each). False when the iteration fails; limits > 0 stand for those of the
/// library's testing switch (rotation pairs in all, iterations per root).
inline bool bidiagonal_svd(Array& d, Array& e, int n, Array& ut, Array& vt, double thresh,
                           int limit = 0, int secular_limit = 0) {
    ut.assign(static_cast<std::size_t>(n) * n, 0.0);
    vt.assign(static_cast<std::size_t>(n) * n, 0.0);
    Array sv(n);
    if (!solve(d, e, 0, n, 0, sv, ut, vt, n, thresh, limit, secular_limit)) return false;
    const std::vector<int> order = stable_order(n, [&](int x, int y) { return sv[x] > sv[y]; });
    const Array u0 = ut, v0 = vt;
    for (int j = 0; j < n; ++j) {
        d[j] = sv[order[j]];
        for (int c = 0; c < n; ++c) {
            ut[at(j, c, n)] = u0[at(order[j], c, n)];
            vt[at(j, c, n)] = v0[at(order[j], c, n)];
        }
    }
    return true;
}

}  // namespace svd
}  // namespace decomposition_reference
}  // namespace norvalin_test

#endif  // NORVALIN_TESTS_BIDIAGONAL_REFERENCE_H

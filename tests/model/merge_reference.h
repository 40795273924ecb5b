// SPDX-License-Identifier: MIT
// Test helper: the plain reference version of one merge of the bidiagonal divide and
// conquer and of its secular equation, written from their documented order of
// operations (library/detail/bidiagonal_merge.h and singular_secular.h), element by element, the
// merge's block products written as the sums they stand for. Included by
// bidiagonal_reference.h.
#ifndef NORVALIN_TESTS_MERGE_REFERENCE_H
#define NORVALIN_TESTS_MERGE_REFERENCE_H

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "decomposition_reference.h"

namespace norvalin_test {
namespace decomposition_reference {
namespace svd {

/// The secular roots (singular_secular.h): origin and tau for each root. False past `limit`.
inline bool singular_secular_roots(int k, const Array& dd, const Array& z, std::vector<int>& origin,
                          Array& tau, int limit) {
    // Root j solves 1 + sum of z[i]^2 / (dd[i]^2 - s^2) = 0 for s and is returned as dd[origin[j]]
    // + tau[j]. The two parts stay separate so that the caller can form dd[i] - s without
    // cancellation. dd must ascend from dd[0] = 0.
    origin.assign(k, 0);
    tau.assign(k, 0.0);
    if (k == 1) {
        // With dd[0] = 0 the equation is 1 - z[0]^2 / s^2 = 0, so the root is |z[0]|.
        tau[0] = std::fabs(z[0]);
        return true;
    }
    double zz = 0.0;
    for (int i = 0; i < k; ++i)
        zz = zz + z[i] * z[i];
    struct T {
        // psi sums the terms up to index j and phi the rest, with dpsi and dphi their slopes in
        // s^2. da and db are the denominators at the two poles used for interpolation.
        double psi = 0, phi = 0, dpsi = 0, dphi = 0, da = 0, db = 0, dlast = 0;
    };
    auto eval = [&](int j, int p, double t) {
        T r;
        for (int i = 0; i < k; ++i) {
            // big is dd[i]^2 - (dd[p] + t)^2 as a product; taking dd[i] - dd[p] first keeps a
            // small t from being lost.
            const double big = ((dd[i] - dd[p]) - t) * ((dd[i] + dd[p]) + t);
            const double term = (z[i] * z[i]) / big, slope = term / big;
            if (i <= j) {
                r.psi = r.psi + term;
                r.dpsi = r.dpsi + slope;
            } else {
                r.phi = r.phi + term;
                r.dphi = r.dphi + slope;
            }
            if (i == k - 1)
                r.dlast = slope;
            if (i == (j < k - 1 ? j : k - 2))
                r.da = big;
            if (i == (j < k - 1 ? j + 1 : k - 1))
                r.db = big;
        }
        return r;
    };
    for (int j = 0; j < k; ++j) {
        int p = j;
        double lo = 0.0, hi = 0.0;
        if (j < k - 1) {
            const double gap = dd[j + 1] - dd[j];
            const T m = eval(j, j, gap / 2.0);
            // The function rises between two poles, so its sign at the midpoint tells which pole
            // is nearer the root. For dd = {0, 1} and z = {1, 1} it is 1 - 4 + 1.33 < 0, so the
            // root 0.618 is stored as dd[1] with tau = -0.382.
            if ((1.0 + m.psi) + m.phi >= 0.0) {
                hi = gap / 2.0;
            } else {
                p = j + 1;
                lo = -gap / 2.0;
            }
        } else {
            // The last root has no pole above it, but its square is at most dd[j]^2 + zz. This is
            // the square root of that sum minus dd[j], without cancellation: 3 and 16 give 16 / (3
            // + 5) = 2.
            hi = zz / (dd[j] + std::sqrt(dd[j] * dd[j] + zz));
        }
        double t = lo + (hi - lo) / 2.0;
        bool done = false;
        for (int it = 0; it < limit && !done; ++it) {
            const T r = eval(j, p, t);
            // f rises with t inside the bracket, so a negative value makes t the new lower end and
            // any other the upper end.
            const double f = (1.0 + r.psi) + r.phi;
            if (std::fabs(f) <=
                DBL_EPSILON * (2.0 + (k + 4) * (std::fabs(r.psi) + std::fabs(r.phi)))) {
                done = true;
                break;
            }
            (f < 0.0 ? lo : hi) = t;
            if (hi - lo <= 2.0 * DBL_EPSILON * std::max(std::fabs(lo), std::fabs(hi))) {
                done = true;
                break;
            }
            // The step models f as c + s / (da - x) + sb / (db - x), where x is the change in the
            // squared root, matching f's value and slope at x = 0. Clearing the fractions gives c
            // x^2 - a x + bq = 0.
            const double wa = j < k - 1 ? r.dpsi : r.dpsi - r.dlast;
            const double wb = j < k - 1 ? r.dphi : r.dlast;
            const double s = (r.da * r.da) * wa, sb = (r.db * r.db) * wb;
            const double c = (f - r.da * wa) - r.db * wb;
            const double a = (c * (r.da + r.db) + s) + sb;
            const double bq = (c * r.da * r.db + s * r.db) + sb * r.da;
            double x = 0.0;
            bool found = false;
            auto consider = [&](double y) {
                // A solution counts only between the two poles, or above the last pole for the
                // last root; of two, the shorter step wins.
                const bool inside = j < k - 1 ? (y > r.da && y < r.db) : y > r.db;
                if (inside && std::isfinite(y) && (!found || std::fabs(y) < std::fabs(x))) {
                    x = y;
                    found = true;
                }
            };
            if (c == 0.0) {
                if (a != 0.0)
                    consider(bq / a);
            } else {
                const double root = std::sqrt(std::max(a * a - 4.0 * c * bq, 0.0));
                // q adds numbers of equal sign, so nothing cancels; the other solution follows
                // from their product, bq / c.
                const double q = -(-a + (-a >= 0.0 ? root : -root)) / 2.0;
                if (q != 0.0) {
                    consider(q / c);
                    consider(bq / q);
                }
            }
            // Bisection is the fallback when the model gives no step strictly inside the bracket.
            double next = lo + (hi - lo) / 2.0;
            const double sg = dd[p] + t;
            if (found && sg * sg + x >= 0.0) {
                // Turns the change in the square into a change in t: sg = 3 and x = 7 give 7 / (3
                // + 4) = 1.
                const double y = t + x / (sg + std::sqrt(sg * sg + x));
                if (y > lo && y < hi)
                    next = y;
            }
            const bool small = std::fabs(next - t) <= 2.0 * DBL_EPSILON * std::fabs(t);
            t = next;
            done = small;
        }
        if (!done)
            return false;
        origin[j] = p;
        tau[j] = t;
    }
    return true;
}

/// One merge (bidiagonal_merge.h) on the n x n s, ut, vt.
inline bool merge(int f, int nl, int nrr, int sqre, double alpha, double beta, Array& sv, Array& ut,
                  Array& vt, int ld, int limit) {
    // The left half holds rows f to c - 1, the middle row is c, and the right half starts at c +
    // 1. sqre = 1 adds one row and column on the V side. sv, ut and vt are written just at the
    // end, so a false return leaves them unchanged.
    const int n = nl + 1 + nrr, nv = n + sqre, c = f + nl;
    // The merge is solved scaled by a power of two to norm [1/2, 1) (as dlasd1 scales by
    // its norm): the secular equation's squares of values far below 1 underflow.
    double norm = std::max(std::fabs(alpha), std::fabs(beta));
    for (int i = 0; i < nl; ++i) {
        norm = std::max(norm, std::fabs(sv[f + i]));
    }
    for (int i = 0; i < nrr; ++i) {
        norm = std::max(norm, std::fabs(sv[c + 1 + i]));
    }
    int shift = 0;
    if (norm > 0.0) {
        std::frexp(norm, &shift);
        // A norm of 6 is 0.75 * 2^3, so shift is -3, upward 1/8 and down 8. The limits keep both
        // factors finite and normal.
        shift = std::max(-1021, std::min(1022, -shift));
    }
    const double upward = std::ldexp(1.0, shift), down = std::ldexp(1.0, -shift);
    alpha = alpha * upward;
    beta = beta * upward;
    // Slot 0 is the middle row, 1 to nl the left half, and nl + 1 onwards the right half; the
    // columns of qu and qv use the same slots.
    Array z(n), dv(n, 0.0);
    for (int i = 0; i < nl; ++i) {
        dv[1 + i] = sv[f + i] * upward;
        z[1 + i] = alpha * vt[at(f + i, c, ld)];
    }
    for (int i = 0; i < nrr; ++i) {
        dv[nl + 1 + i] = sv[c + 1 + i] * upward;
        z[nl + 1 + i] = beta * vt[at(c + 1 + i, c + 1, ld)];
    }
    const double za = alpha * vt[at(c, c, ld)];
    double cn = 1.0, sn = 0.0;
    z[0] = za;
    if (sqre == 1) {
        const double zb = beta * vt[at(f + n, c + 1, ld)];
        // The extra column gives the middle slot a second component; the rotation folds both into
        // z[0], and cn and sn split it again when vs is built.
        const Rot g = rot(za, zb);
        cn = g.c;
        sn = g.s;
        z[0] = g.r;
    }
    double tol = std::max(std::fabs(alpha), std::fabs(beta));
    for (int o = 1; o < n; ++o)
        tol = std::max(tol, dv[o]);
    tol = 8.0 * DBL_EPSILON * tol;
    std::vector<int> all;
    for (int o = 1; o < n; ++o)
        all.push_back(o);
    const std::vector<int> pos =
        stable_order(n - 1, [&](int x, int y) { return dv[all[x]] < dv[all[y]]; });
    std::vector<int> sorted;
    for (int i : pos)
        sorted.push_back(all[i]);
    std::vector<char> deflated(n, 0);
    struct Turn {
        int p, o;
        double c, s;
    };
    std::vector<Turn> turns;
    int kept = -1;
    for (int o : sorted) {
        // A negligible z[o] means that dv[o] is already a value of the merged problem and needs no
        // root.
        if (!(std::fabs(z[o]) > tol)) {
            deflated[o] = 1;
            continue;
        }
        // Values within tol count as equal, and a rotation moves the whole weight to the later
        // one: z of 3 and 4 become 0 and 5, with c = 0.8 and s = 0.6. turns records it for the
        // vectors.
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
        if (!deflated[o])
            sec.push_back(o);
    }
    const int k = static_cast<int>(sec.size());
    Array dd(k), zz(k);
    for (int i = 0; i < k; ++i) {
        dd[i] = dv[sec[i]];
        zz[i] = z[sec[i]];
    }
    dd[0] = 0.0;
    // When tol is positive, this floor keeps dd[1] apart from dd[0] = 0, and the next keeps zz[0]
    // from vanishing.
    if (k >= 2 && dd[1] <= tol)
        dd[1] = tol;
    if (!(std::fabs(zz[0]) > tol))
        zz[0] = tol;
    std::vector<int> origin;
    Array tau;
    if (!singular_secular_roots(k, dd, zz, origin, tau, limit))
        return false;
    // Gu and Eisenstat's z, then the vectors.
    auto up = [&](int m, int i) {
        // The square of root m minus dd[i]^2, formed from origin and tau so that nearby values do
        // not cancel.
        const double o = dd[origin[m]];
        return ((o - dd[i]) + tau[m]) * ((o + dd[i]) + tau[m]);
    };
    // zh is the z for which the computed roots are exact, which keeps the vectors orthogonal even
    // for close roots. For dd = {0, 1} and squared roots 0.382 and 2.618, zh[0]^2 = 2.618 * 0.382
    // / 1 = 1.
    Array zh(k);
    for (int i = 0; i < k; ++i) {
        double q = up(k - 1, i);
        for (int m = 0; m < i; ++m)
            q = q * (up(m, i) / ((dd[m] - dd[i]) * (dd[m] + dd[i])));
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
        if (k == 1) {
            u[0] = -1.0;
            v[0] = zz[0] >= 0.0 ? -1.0 : 1.0;
        }
        const double nv2 = norm2(v.data(), k), nu2 = norm2(u.data(), k);
        for (int i = 0; i < k; ++i) {
            qu[at(p, sec[i], n)] = u[i] / nu2;
            qv[at(p, sec[i], n)] = v[i] / nv2;
        }
    }
    // Deflated values follow the k roots, each with a unit vector on its own slot.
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
        // The last rotation is undone first, because a later one can act on a slot that an earlier
        // one changed.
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
        for (int i = 0; i < nl; ++i)
            vs[at(row, i, nv)] = qv[at(row, 1 + i, n)];
        vs[at(row, nl, nv)] = cn * qv[at(row, 0, n)];
        for (int i = 0; i < nrr; ++i)
            vs[at(row, wl + i, nv)] = qv[at(row, nl + 1 + i, n)];
        if (sqre == 1)
            vs[at(row, wl + nrr, nv)] = sn * qv[at(row, 0, n)];
    }
    if (sqre == 1) {
        // The extra row (-sn, cn) is orthogonal to the pair (cn, sn) that scales slot 0 in the
        // other rows.
        vs[at(n, nl, nv)] = -sn;
        vs[at(n, wl + nrr, nv)] = cn;
    }
    // The products read ut and vt, so they go into new arrays; writing in place would destroy rows
    // still needed.
    Array nu(static_cast<std::size_t>(n) * n), nvt(static_cast<std::size_t>(nv) * nv);
    for (int row = 0; row < n; ++row) {
        for (int col = 0; col < nl; ++col) {
            double s = 0.0;
            for (int i = 0; i < nl; ++i)
                s = s + qu[at(row, 1 + i, n)] * ut[at(f + i, f + col, ld)];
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
            for (int i = 0; i < wl; ++i)
                s = s + vs[at(row, i, nv)] * vt[at(f + i, f + col, ld)];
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
        for (int col = 0; col < n; ++col)
            ut[at(f + row, f + col, ld)] = nu[at(row, col, n)];
        sv[f + row] = values[row] * down;
    }
    for (int row = 0; row < nv; ++row) {
        for (int col = 0; col < nv; ++col)
            vt[at(f + row, f + col, ld)] = nvt[at(row, col, nv)];
    }
    return true;
}

}  // namespace svd
}  // namespace decomposition_reference
}  // namespace norvalin_test

#endif  // NORVALIN_TESTS_MERGE_REFERENCE_H

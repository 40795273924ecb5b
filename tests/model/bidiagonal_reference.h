// SPDX-License-Identifier: MIT
// Test helper: the plain reference version of the singular value decomposition of an
// upper bidiagonal matrix, written from its documented order of operations
// (library/detail/bidiagonal_svd.h and bidiagonal_qr.h), element by element; its merges
// in merge_reference.h. Included by svd_reference.h.
#ifndef NORVALIN_TESTS_BIDIAGONAL_REFERENCE_H
#define NORVALIN_TESTS_BIDIAGONAL_REFERENCE_H

#include <cfloat>
#include <cmath>
#include <utility>
#include <vector>

#include "decomposition_reference.h"
#include "merge_reference.h"

namespace norvalin_test {
namespace decomposition_reference {
namespace svd {


/// Rows x, y of the len-wide rows (if any): x = c x + s y, y = c y - s x.
inline void rotate(Array* rows, int len, int x, int y, double c, double s) {
    if (!rows)
        return;
    for (int i = 0; i < len; ++i) {
        const double p = (*rows)[at(x, i, len)], q = (*rows)[at(y, i, len)];
        (*rows)[at(x, i, len)] = c * p + s * q;
        (*rows)[at(y, i, len)] = c * q - s * p;
    }
}

inline double smaller_singular_value(double f, double g, double h) {
    const double fa = std::fabs(f), ga = std::fabs(g), ha = std::fabs(h);
    const double mn = std::min(fa, ha), mx = std::max(fa, ha);
    if (mn == 0.0)
        return 0.0;
    if (ga < mx) {
        const double as = 1.0 + mn / mx, at2 = (mx - mn) / mx, au = (ga / mx) * (ga / mx);
        return mn * (2.0 / (std::sqrt(as * as + au) + std::sqrt(at2 * at2 + au)));
    }
    const double au = mx / ga;
    if (au == 0.0)
        return (mn * mx) / ga;
    const double as = 1.0 + mn / mx, at2 = (mx - mn) / mx;
    const double c =
        1.0 / (std::sqrt(1.0 + (as * au) * (as * au)) + std::sqrt(1.0 + (at2 * au) * (at2 * au)));
    return ((mn * c) * au) * 2.0;
}

/// Implicit QR on the n x n bidiagonal (d, e): d descending on return, ut and vt (when
/// given, n rows lu and lv wide) rotated with it. False past `limit` rotation pairs.
inline bool bidiagonal_qr_wide(double* d, double* e, int n, Array* ut, int lu, Array* vt, int lv,
                               double thresh, long long limit) {
    long long steps = 0;
    int hi = n - 1;
    while (hi > 0) {
        if (!(std::fabs(e[hi - 1]) > thresh)) {
            e[hi - 1] = 0.0;
            --hi;
            continue;
        }
        int lo = hi - 1;
        while (lo > 0 && std::fabs(e[lo - 1]) > thresh)
            --lo;
        int zero = -1;
        for (int i = lo; i <= hi && zero < 0; ++i) {
            if (!(std::fabs(d[i]) > thresh))
                zero = i;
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
        if (steps > limit)
            return false;
        double shift = smaller_singular_value(d[hi - 1], e[hi - 1], d[hi]);
        if ((shift / std::fabs(d[lo])) * (shift / std::fabs(d[lo])) < DBL_EPSILON)
            shift = 0.0;
        double f = (std::fabs(d[lo]) - shift) * ((d[lo] >= 0.0 ? 1.0 : -1.0) + shift / d[lo]);
        double g = e[lo];
        for (int i = lo; i < hi; ++i) {
            const Rot right = rot(f, g);
            if (i > lo)
                e[i - 1] = right.r;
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
            for (int c = 0; vt && c < lv; ++c)
                (*vt)[at(i, c, lv)] = -(*vt)[at(i, c, lv)];
        }
    }
    for (int i = 0; i + 1 < n; ++i) {
        int largest = i;
        for (int j = i + 1; j < n; ++j)
            largest = d[j] > d[largest] ? j : largest;
        if (largest != i) {
            std::swap(d[i], d[largest]);
            for (int c = 0; ut && c < lu; ++c)
                std::swap((*ut)[at(i, c, lu)], (*ut)[at(largest, c, lu)]);
            for (int c = 0; vt && c < lv; ++c)
                std::swap((*vt)[at(i, c, lv)], (*vt)[at(largest, c, lv)]);
        }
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
        for (int i = 0; i + 1 < nr; ++i)
            el[i] = e[f + i];
        Array u(static_cast<std::size_t>(nr) * nr, 0.0), v(static_cast<std::size_t>(w) * w, 0.0);
        for (int i = 0; i < nr; ++i)
            u[at(i, i, nr)] = 1.0;
        for (int i = 0; i < w; ++i)
            v[at(i, i, w)] = 1.0;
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
            for (int c = 0; c < nr; ++c)
                ut[at(f + i, f + c, ld)] = uu[at(i, c, nr)];
        }
        for (int i = 0; i < w; ++i) {
            for (int c = 0; c < w; ++c)
                vt[at(f + i, f + c, ld)] = vv[at(i, c, w)];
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
    if (!solve(d, e, 0, n, 0, sv, ut, vt, n, thresh, limit, secular_limit))
        return false;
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

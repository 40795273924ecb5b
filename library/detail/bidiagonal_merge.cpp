// SPDX-License-Identifier: MIT
// Norvalin internal: one merge of the bidiagonal divide and conquer (bidiagonal_merge.h).
#include "bidiagonal_merge.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <vector>

#include "plane.h"
#include "singular_secular.h"
#include "variants.h"

namespace Norvalin {
namespace kernels {

namespace {

// Joins two solved halves of a bidiagonal block into the decomposition of the whole. The coupling
// row, written in the halves' right vectors, gives an arrow matrix with first row z and diagonal
// dv; coordinates that barely couple are set aside, the rest go to the secular solver, and the
// small vectors it yields are multiplied back through the halves' blocks. Everything is built in
// local buffers, and s, ut and vt are written only after the solver has accepted. The values come
// out unsorted.
std::size_t at(int r, int c, int ld) {
    return static_cast<std::size_t>(r) * static_cast<std::size_t>(ld) + static_cast<std::size_t>(c);
}

// One rotation that moved the weight of z(p) into z(o). It is kept because the vectors found later
// must have it undone.
struct Turn {
    int p, o;
    double c, s;
};

/// block (rows x width of the ld-wide m from (r0, c0)) = left (rows x inner) times the
/// inner x width block of m at (i0, c0).
void product_into(std::vector<double>& out, const std::vector<double>& left, int rows, int inner,
                  const double* m, int ld, int i0, int width) {
    // The block sits on the diagonal, so i0 is both its first row and its first column. It is
    // packed first because multiply is given no row stride, while m's rows are ld apart.
    std::vector<double> right(static_cast<std::size_t>(inner) * width);
    for (int i = 0; i < inner; ++i) {
        std::copy(m + at(i0 + i, i0, ld), m + at(i0 + i, i0, ld) + width,
                  right.data() + at(i, 0, width));
    }
    out.resize(static_cast<std::size_t>(rows) * width);
    multiply(out.data(), left.data(), right.data(), rows, inner, width);
}

}  // namespace

bool bidiagonal_merge(int f, int nl, int nrr, int sqre, double alpha, double beta, double* s,
                      double* ut, double* vt, int ld) {
    const int n = nl + 1 + nrr, nv = n + sqre, c = f + nl;
    // The merge is solved scaled by a power of two to norm [1/2, 1) (as dlasd1 scales by
    // its norm): the secular equation's squares of values far below 1 underflow.
    double norm = std::max(std::fabs(alpha), std::fabs(beta));
    for (int i = 0; i < nl; ++i) {
        norm = std::max(norm, std::fabs(s[f + i]));
    }
    for (int i = 0; i < nrr; ++i) {
        norm = std::max(norm, std::fabs(s[c + 1 + i]));
    }
    // For norm 6 = 0.75 * 2^3, up becomes -3 and the scaled norm 0.75. The clamp keeps both 2^up
    // and 2^-up finite and normal; a zero norm leaves both factors at 1.
    int up = 0;
    if (norm > 0.0) {
        std::frexp(norm, &up);
        up = std::max(-1021, std::min(1022, -up));
    }
    const double upward = std::ldexp(1.0, up), down = std::ldexp(1.0, -up);
    alpha = alpha * upward;
    beta = beta * upward;
    std::vector<double> z(static_cast<std::size_t>(n)), dv(static_cast<std::size_t>(n), 0.0);
    for (int i = 0; i < nl; ++i) {
        dv[1 + i] = s[f + i] * upward;
        z[1 + i] = alpha * vt[at(f + i, c, ld)];
    }
    for (int i = 0; i < nrr; ++i) {
        dv[nl + 1 + i] = s[c + 1 + i] * upward;
        z[nl + 1 + i] = beta * vt[at(c + 1 + i, c + 1, ld)];
    }
    // Row c is the last row of the left vt block, its null vector, so za is that vector's share of
    // the coupling row.
    const double za = alpha * vt[at(c, c, ld)];
    double cn = 1.0, sn = 0.0;
    z[0] = za;
    // With an extra column the right half has a null vector too. Rotating the two together leaves
    // one coordinate that couples, r, and one combination that does not, which becomes the merged
    // null vector.
    if (sqre == 1) {
        const double zb = beta * vt[at(f + n, c + 1, ld)];
        const Plane g = plane_rotation(za, zb);
        cn = g.c;
        sn = g.s;
        z[0] = g.r;
    }
    double tol = std::max(std::fabs(alpha), std::fabs(beta));
    for (int o = 1; o < n; ++o) {
        tol = std::max(tol, dv[o]);
    }
    tol = 8.0 * DBL_EPSILON * tol;
    std::vector<int> sorted;
    sorted.reserve(static_cast<std::size_t>(n - 1));
    // The halves' values cannot be taken as ordered: a leaf leaves them descending, an earlier
    // merge puts its deflated ones last. Coordinate 0 stays out of the sort.
    for (int o = 1; o < n; ++o) {
        std::size_t i = sorted.size();
        sorted.push_back(o);
        for (; i > 0 && dv[sorted[i - 1]] > dv[o]; --i) {
            sorted[i] = sorted[i - 1];
        }
        sorted[i] = o;
    }
    std::vector<char> deflated(static_cast<std::size_t>(n), 0);
    std::vector<Turn> turns;
    int kept = -1;
    for (int o : sorted) {
        if (!(std::fabs(z[o]) > tol)) {
            deflated[o] = 1;
            continue;
        }
        // Two nearly equal values allow a rotation that empties one z entry while dv is left as it
        // is. With z(kept) = 3 and z(o) = 4, r is 5, c 0.8 and s 0.6, so z(o) becomes 5 and
        // z(kept) 0. Both entries exceed tol here, so r is not zero.
        if (kept >= 0 && dv[o] - dv[kept] <= tol) {
            const double r = pythagoras(z[kept], z[o]);
            turns.push_back({kept, o, z[o] / r, z[kept] / r});
            z[o] = r;
            z[kept] = 0.0;
            deflated[kept] = 1;
        }
        kept = o;
    }
    // Coordinate 0 is kept whatever its z, so k is at least 1.
    std::vector<int> secular = {0};
    for (int o : sorted) {
        if (!deflated[o]) {
            secular.push_back(o);
        }
    }
    const int k = static_cast<int>(secular.size());
    std::vector<double> dd(static_cast<std::size_t>(k)), zz(static_cast<std::size_t>(k));
    for (int i = 0; i < k; ++i) {
        dd[i] = dv[secular[i]];
        zz[i] = z[secular[i]];
    }
    dd[0] = 0.0;
    // Separates the first value from dd[0] = 0. The next kept value lies more than tol above the
    // old dd[1], so dd stays in increasing order.
    if (k >= 2 && dd[1] <= tol) {
        dd[1] = tol;
    }
    if (!(std::fabs(zz[0]) > tol)) {
        zz[0] = tol;
    }
    std::vector<int> origin(static_cast<std::size_t>(k));
    std::vector<double> tau(static_cast<std::size_t>(k));
    // Must stay ahead of the first write to s, ut or vt, since a refusal promises them unchanged.
    if (!singular_secular_roots(k, dd.data(), zz.data(), origin.data(), tau.data())) {
        return false;
    }
    std::vector<double> uk(static_cast<std::size_t>(k) * k), vk(uk.size()),
        w(static_cast<std::size_t>(k));
    singular_secular_vectors(k, dd.data(), zz.data(), origin.data(), tau.data(), uk.data(),
                             vk.data(), w.data());
    // The new vectors in o coordinates, rows the vectors.
    std::vector<double> qu(static_cast<std::size_t>(n) * n, 0.0), qv(qu.size(), 0.0);
    std::vector<double> values(static_cast<std::size_t>(n));
    for (int p = 0; p < k; ++p) {
        // A root is held as an offset from one of the dd, and only here is it added up. The loop
        // below spreads the k compact columns over their original coordinates.
        values[p] = dd[origin[p]] + tau[p];
        for (int i = 0; i < k; ++i) {
            qu[at(p, secular[i], n)] = uk[at(p, i, k)];
            qv[at(p, secular[i], n)] = vk[at(p, i, k)];
        }
    }
    // Rows k to n - 1 take the deflated coordinates, which number exactly n - k.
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
        double* x = &qu[at(row, 0, n)];
        double* y = &qv[at(row, 0, n)];
        // Turns can chain: the o of one may be the p of the next, as in (1, 2) then (2, 3).
        // Undoing the last one first is what restores the original coordinates.
        for (std::size_t t = turns.size(); t-- > 0;) {
            const Turn& g = turns[t];
            const double xo = x[g.o], xp = x[g.p];
            x[g.o] = g.c * xo - g.s * xp;
            x[g.p] = g.s * xo + g.c * xp;
            const double yo = y[g.o], yp = y[g.p];
            y[g.o] = g.c * yo - g.s * yp;
            y[g.p] = g.s * yo + g.c * yp;
        }
    }
    // Left and right parts of the new vectors over the halves' rows.
    const int wl = nl + 1, wr = nrr + sqre;
    std::vector<double> ul(static_cast<std::size_t>(n) * nl), ur(static_cast<std::size_t>(n) * nrr);
    for (int row = 0; row < n; ++row) {
        for (int i = 0; i < nl; ++i) {
            ul[at(row, i, nl)] = qu[at(row, 1 + i, n)];
        }
        for (int i = 0; i < nrr; ++i) {
            ur[at(row, i, nrr)] = qu[at(row, nl + 1 + i, n)];
        }
    }
    std::vector<double> vl(static_cast<std::size_t>(nv) * wl, 0.0),
        vr(static_cast<std::size_t>(nv) * wr, 0.0);
    for (int row = 0; row < n; ++row) {
        for (int i = 0; i < nl; ++i) {
            vl[at(row, i, wl)] = qv[at(row, 1 + i, n)];
        }
        // Coordinate 0 stands for the combined null vector, so its weight is shared between the
        // left null row (cn) and the right one (sn).
        vl[at(row, nl, wl)] = cn * qv[at(row, 0, n)];
        for (int i = 0; i < nrr; ++i) {
            vr[at(row, i, wr)] = qv[at(row, nl + 1 + i, n)];
        }
        if (sqre == 1) {
            vr[at(row, nrr, wr)] = sn * qv[at(row, 0, n)];
        }
    }
    // The extra row is orthogonal to the combination (cn, sn) used above and becomes the null
    // vector that the next merge up reads.
    if (sqre == 1) {
        vl[at(n, nl, wl)] = -sn;
        vr[at(n, nrr, wr)] = cn;
    }
    // All four products must be finished before the copying below, which overwrites the blocks
    // they read.
    std::vector<double> out_ul, out_ur, out_vl, out_vr;
    product_into(out_ul, ul, n, nl, ut, ld, f, nl);
    product_into(out_ur, ur, n, nrr, ut, ld, c + 1, nrr);
    product_into(out_vl, vl, nv, wl, vt, ld, f, wl);
    product_into(out_vr, vr, nv, wr, vt, ld, c + 1, wr);
    for (int row = 0; row < n; ++row) {
        double* to = ut + at(f + row, f, ld);
        std::copy(&out_ul[at(row, 0, nl)], &out_ul[at(row, 0, nl)] + nl, to);
        // On the left side coordinate 0 is the coupling row itself, which belongs to neither
        // half's ut block, so its element goes straight into column c.
        to[nl] = qu[at(row, 0, n)];
        std::copy(&out_ur[at(row, 0, nrr)], &out_ur[at(row, 0, nrr)] + nrr, to + nl + 1);
        s[f + row] = values[row] * down;
    }
    for (int row = 0; row < nv; ++row) {
        double* to = vt + at(f + row, f, ld);
        std::copy(&out_vl[at(row, 0, wl)], &out_vl[at(row, 0, wl)] + wl, to);
        std::copy(&out_vr[at(row, 0, wr)], &out_vr[at(row, 0, wr)] + wr, to + wl);
    }
    return true;
}

}  // namespace kernels
}  // namespace Norvalin

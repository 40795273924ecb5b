// SPDX-License-Identifier: MIT
// Norvalin internal: bidiagonal divide and conquer (bidiagonal_svd.h).
#include "bidiagonal_svd.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "bidiagonal_merge.h"
#include "bidiagonal_qr.h"
#include "plane.h"

namespace Norvalin {
namespace kernels {

namespace {

// Splits the bidiagonal matrix recursively around a coupling row, solves small blocks by QR and
// merges upwards. The blocks of one level occupy separate diagonal blocks of the shared ut and vt
// and separate stretches of s, so each result is stored in place. The input d and e are only read
// during the recursion; sorting, and the writing of d, come once at the end.
std::size_t at(int r, int c, int ld) {
    return static_cast<std::size_t>(r) * static_cast<std::size_t>(ld) + static_cast<std::size_t>(c);
}

// Here n is the size of the whole matrix and so the row stride of ut and vt, whatever block is
// being solved.
struct Problem {
    double* d;
    double* e;
    double* s;
    double* ut;
    double* vt;
    int n;
    double thresh;
};

bool leaf(const Problem& pr, int f, int nr, int sqre) {
    const int w = nr + sqre;
    // Works on copies because a later merge still reads the original d and e at its coupling row.
    std::vector<double> d(pr.d + f, pr.d + f + nr);
    std::vector<double> e(static_cast<std::size_t>(nr), 0.0);
    std::copy(pr.e + f, pr.e + f + nr - 1, e.begin());
    std::vector<double> ut(static_cast<std::size_t>(nr) * nr, 0.0);
    std::vector<double> vt(static_cast<std::size_t>(w) * w, 0.0);
    for (int i = 0; i < nr; ++i) {
        ut[at(i, i, nr)] = 1.0;
    }
    for (int i = 0; i < w; ++i) {
        vt[at(i, i, w)] = 1.0;
    }
    // Rotates the extra column's entry upwards until it is gone, leaving a square problem for QR.
    // Row nr of vt ends up as the null vector.
    if (sqre == 1) {
        double fe = pr.e[f + nr - 1];
        for (int i = nr - 1; i >= 0; --i) {
            const Plane g = plane_rotation(d[i], fe);
            const double c = g.c, s = g.s;
            d[i] = g.r;
            double* x = &vt[at(i, 0, w)];
            double* y = &vt[at(nr, 0, w)];
            for (int j = 0; j < w; ++j) {
                const double u = x[j], v = y[j];
                x[j] = c * u + s * v;
                y[j] = c * v - s * u;
            }
            if (i > 0) {
                fe = -s * e[i - 1];
                e[i - 1] = c * e[i - 1];
            }
        }
    }
    // QR gets nr rows of width w, so the null vector in row nr is not touched.
    if (!bidiagonal_qr(d.data(), e.data(), nr, ut.data(), nr, vt.data(), w, pr.thresh)) {
        return false;
    }
    for (int i = 0; i < nr; ++i) {
        pr.s[f + i] = d[i];
        std::copy(&ut[at(i, 0, nr)], &ut[at(i, 0, nr)] + nr, pr.ut + at(f + i, f, pr.n));
    }
    for (int i = 0; i < w; ++i) {
        std::copy(&vt[at(i, 0, w)], &vt[at(i, 0, w)] + w, pr.vt + at(f + i, f, pr.n));
    }
    return true;
}

bool solve(const Problem& pr, int f, int nr, int sqre) {
    if (nr <= kLeafSize) {
        return leaf(pr, f, nr, sqre);
    }
    // For nr = 25, nl = 12, row 12 couples and nrr = 12. The left half always has an extra column,
    // the one holding the coupling row's diagonal element.
    const int nl = nr / 2;
    const int nrr = nr - nl - 1;
    // The merge needs both halves finished, and the first refusal stops the rest.
    return solve(pr, f, nl, 1) && solve(pr, f + nl + 1, nrr, sqre) &&
           bidiagonal_merge(f, nl, nrr, sqre, pr.d[f + nl], pr.e[f + nl], pr.s, pr.ut, pr.vt, pr.n);
}

}  // namespace

bool bidiagonal_svd(double* d, double* e, int n, double* ut, double* vt, double thresh) {
    std::fill(ut, ut + at(n, 0, n), 0.0);
    std::fill(vt, vt + at(n, 0, n), 0.0);
    std::vector<double> s(static_cast<std::size_t>(n));
    const Problem pr{d, e, s.data(), ut, vt, n, thresh};
    if (!solve(pr, 0, n, 0)) {
        return false;
    }
    // For s = 2, 5, 3 the order becomes 1, 2, 0. The strict comparison keeps equal values in their
    // original order.
    std::vector<int> order(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j) {
        int i = j;
        for (; i > 0 && s[order[i - 1]] < s[j]; --i) {
            order[i] = order[i - 1];
        }
        order[i] = j;
    }
    // Rows are taken from a copy, since permuting in place would overwrite rows still to be read.
    std::vector<double> copy(static_cast<std::size_t>(n) * n);
    for (int pass = 0; pass < 2; ++pass) {
        double* m = pass == 0 ? ut : vt;
        std::copy(m, m + copy.size(), copy.begin());
        for (int j = 0; j < n; ++j) {
            std::copy(&copy[at(order[j], 0, n)], &copy[at(order[j], 0, n)] + n, m + at(j, 0, n));
        }
    }
    for (int j = 0; j < n; ++j) {
        d[j] = s[order[j]];
    }
    return true;
}

}  // namespace kernels
}  // namespace Norvalin

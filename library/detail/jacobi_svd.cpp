// SPDX-License-Identifier: MIT
// Norvalin internal: the one-sided Jacobi singular value decomposition (jacobi_svd.h).
#include "jacobi_svd.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>
#include <cstdio>
#include <cstdlib>

#include "arrays.h"
#include "plane.h"

namespace Norvalin {
namespace kernels {

namespace {

/// Four partial sums, lane j over the c with c mod 4 == j in increasing c, then
/// (s0 + s1) + (s2 + s3): four independent chains of additions instead of one.
double dot(const double* x, const double* y, int n) {
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    int c = 0;
    for (; c + 4 <= n; c += 4) {
        s0 = s0 + x[c] * y[c];
        s1 = s1 + x[c + 1] * y[c + 1];
        s2 = s2 + x[c + 2] * y[c + 2];
        s3 = s3 + x[c + 3] * y[c + 3];
    }
    if (c < n) {
        s0 = s0 + x[c] * y[c];
    }
    if (c + 1 < n) {
        s1 = s1 + x[c + 1] * y[c + 1];
    }
    if (c + 2 < n) {
        s2 = s2 + x[c + 2] * y[c + 2];
    }
    return (s0 + s1) + (s2 + s3);
}

void rotate(double* x, double* y, int n, double c, double s) {
    for (int i = 0; i < n; ++i) {
        const double u = x[i];
        const double v = y[i];
        x[i] = c * u - s * v;
        y[i] = s * u + c * v;
    }
}

}  // namespace

bool jacobi_svd(double* g, int k, int l, double* vt, double* norms) {
    const double tol = DBL_EPSILON * std::sqrt(static_cast<double>(l));
    for (int p = 0; p < k; ++p) {
        norms[p] = dot(row_of(g, p, l), row_of(g, p, l), l);
    }
    for (int sweep = 0; sweep < kJacobiSweeps; ++sweep) {
        bool rotated = false;
        for (int p = 0; p + 1 < k; ++p) {
            // de Rijk's pivot: the row of largest norm among p .. k - 1 (the first one)
            // moves to p, which makes the rotations converge in far fewer sweeps.
            int largest = p;
            for (int q = p + 1; q < k; ++q) {
                if (norms[q] > norms[largest]) {
                    largest = q;
                }
            }
            if (largest != p) {
                std::swap_ranges(row_of(g, p, l), row_of(g, p, l) + l, row_of(g, largest, l));
                if (vt != nullptr) {
                    std::swap_ranges(row_of(vt, p, k), row_of(vt, p, k) + k,
                                     row_of(vt, largest, k));
                }
                std::swap(norms[p], norms[largest]);
            }
            double* gp = row_of(g, p, l);
            for (int q = p + 1; q < k; ++q) {
                if (!(norms[p] >= kNormFloor && norms[q] >= kNormFloor)) {
                    continue;
                }
                double* gq = row_of(g, q, l);
                const double gamma = dot(gp, gq, l);
                if (!(std::fabs(gamma) > tol * std::sqrt(norms[p]) * std::sqrt(norms[q]))) {
                    continue;
                }
                rotated = true;
                const double zeta = (norms[q] - norms[p]) / (2.0 * gamma);
                const double t = (zeta >= 0.0 ? 1.0 : -1.0) /
                                 (std::fabs(zeta) + pythagoras(1.0, zeta));
                const double c = 1.0 / std::sqrt(1.0 + t * t);
                const double s = c * t;
                rotate(gp, gq, l, c, s);
                if (vt != nullptr) {
                    rotate(row_of(vt, p, k), row_of(vt, q, k), k, c, s);
                }
                norms[p] = dot(gp, gp, l);
                norms[q] = dot(gq, gq, l);
            }
        }
        if (!rotated) {
            return true;
        }
    }
    return false;
}

}  // namespace kernels
}  // namespace Norvalin

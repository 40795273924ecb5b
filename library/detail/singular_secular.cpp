// SPDX-License-Identifier: MIT
// Norvalin internal: the secular equation of a broken arrow matrix (singular_secular.h).
#include "singular_secular.h"

#include <cfloat>
#include <cmath>
#include <cstddef>

#include "bidiagonal_qr.h"
#include "plane.h"

namespace Norvalin {
namespace kernels {

namespace {

// Finds the singular values of a broken arrow matrix as roots of a secular equation, then builds
// both sets of singular vectors from them. singular_secular_roots brackets a root on the side of
// its nearer pole and refines it, calling evaluate for the sums at each trial offset; these travel
// back in this struct. The iteration works in the squared variable, while the bracket and the
// result are offsets from a pole. singular_secular_vectors must follow a successful root search
// and take its origin and tau with unchanged dd and z.
struct Terms {
    double psi = 0.0, phi = 0.0, dpsi = 0.0, dphi = 0.0;
    double da = 0.0, db = 0.0;  // D(a), D(b)
    double dlast = 0.0;         // the last term of dpsi (root k - 1)
};

/// psi, phi and their derivatives at dd(p) + t for root j.
Terms evaluate(int k, const double* dd, const double* z, int j, int p, double t) {
    Terms r;
    for (int i = 0; i < k; ++i) {
        const double delta = (dd[i] - dd[p]) - t;
        const double sum = (dd[i] + dd[p]) + t;
        // This is dd(i)^2 - s^2 for s = dd(p) + t, formed as a product so that close squares are
        // not subtracted. Example: dd(i) = dd(p) = 3 and t = 1 give -1 times 7 = -7, which is 9 -
        // 16.
        const double big = delta * sum;
        const double term = (z[i] * z[i]) / big;
        const double slope = term / big;
        if (i <= j) {
            r.psi = r.psi + term;
            r.dpsi = r.dpsi + slope;
        } else {
            r.phi = r.phi + term;
            r.dphi = r.dphi + slope;
        }
        // For the last root i <= j holds throughout, so phi stays 0 and the term of the last pole
        // has to be kept apart here.
        if (i == k - 1) {
            r.dlast = slope;
        }
        if (j < k - 1 ? i == j : i == k - 2) {
            r.da = big;
        }
        if (j < k - 1 ? i == j + 1 : i == k - 1) {
            r.db = big;
        }
    }
    return r;
}

bool strictly_between(double x, double lo, double hi) {
    return x > lo && x < hi;
}

}  // namespace

bool singular_secular_roots(int k, const double* dd, const double* z, int* origin, double* tau) {
    if (k == 1) {
        origin[0] = 0;
        tau[0] = std::fabs(z[0]);
        return true;
    }
    const int forced = secular_limit_for_testing();
    const int limit = forced > 0 ? forced : kSingularSecularIterations;
    double zz = 0.0;
    for (int i = 0; i < k; ++i) {
        zz = zz + z[i] * z[i];
    }
    for (int j = 0; j < k; ++j) {
        int p = j;
        double lo = 0.0, hi = 0.0;
        if (j < k - 1) {
            const double gap = dd[j + 1] - dd[j];
            const Terms m = evaluate(k, dd, z, j, j, gap / 2.0);
            // f increases between the poles, so a value >= 0 at the middle puts the root in the
            // lower half. Example: dd = {0, 2}, z = {1, 1}, j = 0 gives t = 1 and f = 1 - 1 + 1/3,
            // so p = 0 and the bracket ends at 1.
            if ((1.0 + m.psi) + m.phi >= 0.0) {
                hi = gap / 2.0;
            } else {
                p = j + 1;
                lo = -gap / 2.0;
            }
        } else {
            // Equals sqrt(dd(j)^2 + zz) - dd(j) without the cancellation: dd(j) = 4 and zz = 9
            // give 9 / (4 + 5) = 1.
            hi = zz / (dd[j] + std::sqrt(dd[j] * dd[j] + zz));
        }
        double t = lo + (hi - lo) / 2.0;
        bool done = false;
        for (int it = 0; it < limit && !done; ++it) {
            const Terms r = evaluate(k, dd, z, j, p, t);
            const double f = (1.0 + r.psi) + r.phi;
            const double bound =
                DBL_EPSILON * (2.0 + (k + 4) * (std::fabs(r.psi) + std::fabs(r.phi)));
            if (std::fabs(f) <= bound) {
                done = true;
                break;
            }
            if (f < 0.0) {
                lo = t;
            } else {
                hi = t;
            }
            // The bracket has shrunk to rounding level, so t, now one of its ends, is accepted
            // even though f missed its bound.
            if (hi - lo <= 2.0 * DBL_EPSILON * std::fmax(std::fabs(lo), std::fabs(hi))) {
                done = true;
                break;
            }
            // The model needs a weight at two poles. For the last root both lie below it, so the
            // last term is taken out of dpsi and given to the second pole.
            const double wa = j < k - 1 ? r.dpsi : r.dpsi - r.dlast;
            const double wb = j < k - 1 ? r.dphi : r.dlast;
            const double s = (r.da * r.da) * wa;
            const double sb = (r.db * r.db) * wb;
            const double c = (f - r.da * wa) - r.db * wb;
            const double a = (c * (r.da + r.db) + s) + sb;
            const double bq = (c * r.da * r.db + s * r.db) + sb * r.da;
            double x = 0.0;
            bool found = false;
            // A candidate x is a change of s^2. It must not carry s^2 across a neighbouring pole,
            // and of two admissible candidates the smaller move is kept.
            auto consider = [&](double candidate) {
                const bool inside =
                    j < k - 1 ? strictly_between(candidate, r.da, r.db) : candidate > r.db;
                if (inside && std::isfinite(candidate) &&
                    (!found || std::fabs(candidate) < std::fabs(x))) {
                    x = candidate;
                    found = true;
                }
            };
            if (c == 0.0) {
                if (a != 0.0) {
                    consider(bq / a);
                }
            } else {
                // Rounding can push the discriminant slightly below zero, which would make the
                // square root NaN.
                const double disc = std::fmax(a * a - 4.0 * c * bq, 0.0);
                const double root = std::sqrt(disc);
                // root takes the sign of -a, so the two add without cancellation; the second zero
                // then follows from the product of the zeros, bq / c.
                const double q = -(-a + (-a >= 0.0 ? root : -root)) / 2.0;
                if (q != 0.0) {
                    consider(q / c);
                    consider(bq / q);
                }
            }
            // The midpoint stands unless the model yields a step inside the bracket, so each
            // further pass at least halves the bracket or takes a model step.
            double next = lo + (hi - lo) / 2.0;
            const double sg = dd[p] + t;
            if (found && sg * sg + x >= 0.0) {
                // Turns the change x of s^2 into a change of s, sqrt(sg^2 + x) - sg, again without
                // subtraction: sg = 3 and x = 7 give 7 / (3 + 4) = 1.
                const double step = x / (sg + std::sqrt(sg * sg + x));
                const double candidate = t + step;
                if (strictly_between(candidate, lo, hi)) {
                    next = candidate;
                }
            }
            if (std::fabs(next - t) <= 2.0 * DBL_EPSILON * std::fabs(t)) {
                t = next;
                done = true;
                break;
            }
            t = next;
        }
        if (!done) {
            // Roots before j are already stored; the entries from j on are untouched.
            return false;
        }
        origin[j] = p;
        tau[j] = t;
    }
    return true;
}

void singular_secular_vectors(int k, const double* dd, const double* z, const int* origin,
                              const double* tau, double* u, double* v, double* w) {
    if (k == 1) {
        // M = [z(0)]: the signs the formulas below give, also when z(0) is 0.
        u[0] = -1.0;
        v[0] = z[0] >= 0.0 ? -1.0 : 1.0;
        return;
    }
    auto gap_up = [&](int m, int i) {  // s(m)^2 - dd(i)^2
        const double o = dd[origin[m]];
        return ((o - dd[i]) + tau[m]) * ((o + dd[i]) + tau[m]);
    };
    auto pole_gap = [&](int a, int b) { return (dd[a] - dd[b]) * (dd[a] + dd[b]); };
    for (int i = 0; i < k; ++i) {
        // Recomputes z from the roots, which keeps the vectors orthogonal. As roots and poles
        // interlace, the quotients below lie between 0 and 1 apart from rounding, so the product
        // does not grow past this first factor. Example: dd = {0, 2}, z = {1, 1} has s^2 = 0.764
        // and 5.236, and i = 0 gives 5.236 (0.764 / 4) = 1 = z(0)^2.
        double zh = gap_up(k - 1, i);
        for (int m = 0; m < i; ++m) {
            zh = zh * (gap_up(m, i) / pole_gap(m, i));
        }
        for (int m = i; m < k - 1; ++m) {
            zh = zh * (gap_up(m, i) / pole_gap(m + 1, i));
        }
        const double r = std::sqrt(std::fabs(zh));
        w[i] = z[i] >= 0.0 ? r : -r;
    }
    for (int j = 0; j < k; ++j) {
        double* vr = v + static_cast<std::size_t>(j) * static_cast<std::size_t>(k);
        double* ur = u + static_cast<std::size_t>(j) * static_cast<std::size_t>(k);
        const int p = origin[j];
        for (int i = 0; i < k; ++i) {
            const double delta = (dd[i] - dd[p]) - tau[j];
            const double sum = (dd[i] + dd[p]) + tau[j];
            vr[i] = w[i] / (delta * sum);
            // The left vector is M times the right one. Its element 0 is the sum of z(i)^2 /
            // (dd(i)^2 - s^2), which the secular equation makes -1. This holds only for the
            // unscaled vr, so the division by the norms has to wait until the row is complete.
            ur[i] = i == 0 ? -1.0 : dd[i] * vr[i];
        }
        const double nv = scaled_norm(vr, k);
        const double nu = scaled_norm(ur, k);
        for (int i = 0; i < k; ++i) {
            vr[i] = vr[i] / nv;
            ur[i] = ur[i] / nu;
        }
    }
}

}  // namespace kernels
}  // namespace Norvalin

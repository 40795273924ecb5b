// SPDX-License-Identifier: MIT
// Norvalin internal: the secular equation of D + rho z z^T (secular.h).
#include "secular.h"

#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <vector>

namespace Norvalin {
namespace kernels {

namespace {

// Solves a rank-one update of a diagonal in two stages. secular_roots passes one root at a time to
// one_root, which brackets it between neighbouring poles and refines it with a two-pole model,
// falling back to simpler steps when the model's answer is unusable. A root leaves as a pole index
// and an offset, never as their sum, and secular_vectors needs those arrays, with the same d and
// z, from a call that returned true. The state shared between calls is this iteration limit.
std::atomic<int> lowered_limit{-1};

/// Root i (steps 1 .. 4 of the header). False when it did not converge within `limit`.
bool one_root(const double* d, const double* z, int k, double rho, int i, int limit,
              int& origin, double& tau) {
    const double eps = DBL_EPSILON;
    const double inverse = 1.0 / rho;
    const bool last = i == k - 1;
    const int a = last ? k - 2 : i;
    const int b = a + 1;
    const double gap = d[b] - d[a];
    double lo = 0.0;
    double hi = 0.0;
    if (last) {
        double s = 0.0;
        for (int j = 0; j < k; ++j) {
            s = s + z[j] * z[j];
        }
        origin = b;
        hi = rho * s;
    } else {
        // f rises from minus to plus infinity between two poles, so its sign at the middle tells
        // which half holds the root. Example: d = {0, 2}, z = {1, 1}, rho = 1, i = 0 gives h = 1
        // and f = 1 - 1 + 1 = 1, so the origin is a, the bracket (0, 1) and the start 1 / (1 + 1)
        // = 0.5; the root is 2 - sqrt(2), about 0.586.
        const double h = gap / 2.0;
        double f = inverse;
        double qa = 0.0;
        double qb = 0.0;
        for (int j = 0; j < k; ++j) {
            const double q = z[j] * (z[j] / ((d[j] - d[a]) - h));
            qa = j == a ? q : qa;
            qb = j == b ? q : qb;
            f = f + q;
        }
        if (f >= 0.0) {
            origin = a;
            hi = h;
        } else {
            origin = b;
            lo = -h;
        }
        // The start: the origin's pole exact, the other terms as at the middle.
        const double pole = f >= 0.0 ? qa : qb;
        tau = z[origin] * (z[origin] / (f - pole));
    }
    const double base = d[origin];
    // The last root has no start yet, so last is tested first and tau is not read for it. The
    // negated test also sends a NaN to the midpoint.
    if (last || !(tau > lo && tau < hi)) {
        tau = (lo + hi) / 2.0;
    }
    for (int iteration = 0; iteration < limit; ++iteration) {
        double w = inverse;
        double g = 0.0;
        double dpsi = 0.0;
        double dphi = 0.0;
        double pole = 0.0;
        for (int j = 0; j < k; ++j) {
            // Subtracting base before tau keeps the small distance to a near pole: for j == origin
            // the first difference is exactly 0 and the divisor exactly -tau.
            const double t = z[j] / ((d[j] - base) - tau);
            const double q = z[j] * t;
            pole = j == origin ? q : pole;
            w = w + q;
            g = g + std::fabs(q);
            if (j <= a) {
                dpsi = dpsi + t * t;
            } else {
                dphi = dphi + t * t;
            }
        }
        // The tolerance estimates the rounding error of the sum w, plus what a relative error of
        // eps in tau would change through the slope.
        if (std::fabs(w) <= eps * (8.0 * (inverse + g) + std::fabs(tau) * (dpsi + dphi))) {
            return true;
        }
        if (w < 0.0) {
            lo = tau;
        } else {
            hi = tau;
        }
        const double da = (d[a] - base) - tau;
        const double db = (d[b] - base) - tau;
        // The model c + A^2 dpsi / (A - eta) + B^2 dphi / (B - eta) has the value w and the slope
        // dpsi + dphi at eta = 0.
        double c = (w - da * dpsi) - db * dphi;
        const double p = (da + db) * w - (da * db) * (dpsi + dphi);
        const double q = (da * db) * w;
        double eta = 0.0;
        if (last) {
            // The zero right of both poles.
            c = std::fabs(c);
            const double r = std::sqrt(std::fabs(p * p - 4.0 * (q * c)));
            eta = c == 0.0 ? hi - tau : p >= 0.0 ? (p + r) / (2.0 * c) : (2.0 * q) / (p - r);
        } else {
            // The zero between the poles.
            const double r = std::sqrt(std::fabs(p * p - 4.0 * (q * c)));
            // Both forms give the same zero; the sign of p selects the one in which p and r do not
            // cancel.
            eta = c == 0.0 ? q / p : p <= 0.0 ? (p - r) / (2.0 * c) : (2.0 * q) / (p + r);
        }
        // Since f increases, a useful step has the sign opposite to w. A NaN eta fails this test
        // too and is replaced.
        if (!(w * eta < 0.0)) {
            eta = -w / (dpsi + dphi);
        }
        double next = tau + eta;
        if (!(next > lo && next < hi)) {
            // The origin's pole taken exactly, the other terms as they are now.
            next = z[origin] * (z[origin] / (w - pole));
        }
        // The ends stay excluded because one of them can be the origin's pole, tau = 0, where the
        // next pass would divide by zero.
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

}  // namespace

int secular_iteration_limit() {
    const int lowered = lowered_limit.load(std::memory_order_relaxed);
    // Zero counts as a set limit: with k > 1 the loop in one_root then never runs and
    // secular_roots returns false.
    return lowered >= 0 ? lowered : kSecularIterations;
}

void limit_secular_iterations_for_testing(int iterations) {
    lowered_limit.store(iterations < 0 ? -1 : iterations, std::memory_order_relaxed);
}

bool secular_roots(const double* d, const double* z, int k, double rho, int* origin, double* tau) {
    if (k == 1) {
        origin[0] = 0;
        tau[0] = (rho * z[0]) * z[0];
        return true;
    }
    // Read once, so the roots of one call share a limit even if another thread changes it
    // meanwhile.
    const int limit = secular_iteration_limit();
    for (int i = 0; i < k; ++i) {
        if (!one_root(d, z, k, rho, i, limit, origin[i], tau[i])) {
            return false;
        }
    }
    return true;
}

void secular_vectors(const double* d, const double* z, int k, const int* origin,
                     const double* tau, double* u, double* w) {
    const auto at = [k](int j, int i) {
        return static_cast<std::size_t>(j) * static_cast<std::size_t>(k) +
               static_cast<std::size_t>(i);
    };
    if (k == 1) {
        u[0] = 1.0;
        return;
    }
    for (int j = 0; j < k; ++j) {
        for (int i = 0; i < k; ++i) {
            // u holds the differences D(j, i) first; the later passes turn them into the vectors
            // in place.
            u[at(j, i)] = (d[j] - d[origin[i]]) - tau[i];
        }
    }
    // Row by row, each w(j) and each column's sums still in increasing index.
    for (int j = 0; j < k; ++j) {
        const double* row = u + at(j, 0);
        // Rebuilds z from the computed roots, so that the vectors come out orthogonal even when
        // the roots carry rounding errors. Example: d = {0, 2}, z = {1, 1}, rho = 1 has the roots
        // 2 -+ sqrt(2); for j = 0, x = -0.586 (-3.414 / -2) = -1, and its root gives back |z(0)| =
        // 1. Another rho leaves a common factor sqrt(rho), which the normalisation removes.
        double x = row[j];
        for (int i = 0; i < k; ++i) {
            if (i != j) {
                x = x * (row[i] / (d[j] - d[i]));
            }
        }
        const double root = std::sqrt(std::fabs(x));
        w[j] = z[j] < 0.0 ? -root : root;
    }
    // Column i: s(j) = zhat(j) / D(j, i), kept in u's column, then divided by
    // scaled_norm (plane.h) of the column.
    std::vector<double> largest(static_cast<std::size_t>(k), 0.0);
    std::vector<double> sum(static_cast<std::size_t>(k), 0.0);
    for (int j = 0; j < k; ++j) {
        double* row = u + at(j, 0);
        for (int i = 0; i < k; ++i) {
            row[i] = w[j] / row[i];
            const double v = std::fabs(row[i]);
            largest[i] = v > largest[i] ? v : largest[i];
        }
    }
    for (int j = 0; j < k; ++j) {
        const double* row = u + at(j, 0);
        for (int i = 0; i < k; ++i) {
            // Dividing by the column's largest element keeps the squares from overflowing, and the
            // sum from vanishing when the whole column is tiny.
            const double r = row[i] / largest[i];
            sum[i] = sum[i] + r * r;
        }
    }
    for (int i = 0; i < k; ++i) {
        // From here sum holds the column norms, no longer sums of squares.
        sum[i] = largest[i] * std::sqrt(sum[i]);
    }
    for (int j = 0; j < k; ++j) {
        double* row = u + at(j, 0);
        for (int i = 0; i < k; ++i) {
            row[i] = row[i] / sum[i];
        }
    }
}

}  // namespace kernels
}  // namespace Norvalin

// SPDX-License-Identifier: MIT
// Norvalin internal: iterative refinement and error bounds (refinement.h).
#include "refinement.h"

#include <cmath>
#include <cstddef>
#include <vector>

#include "arrays.h"
#include "condition.h"

namespace Norvalin {
namespace kernels {

namespace {

// Limits the corrections, not the residuals: a column gets at most five solves and six residual
// evaluations.
constexpr int kMaxSteps = 5;
constexpr double kEps = 0x1p-53;

/// r = b - a x and w = |b| + |a| |x| for one column; returns the backward error.
double residual(const double* a, int n, int lda, const std::vector<double>& b,
                const std::vector<double>& x, std::vector<double>& r, std::vector<double>& w,
                double safe1, double safe2) {
    double error = 0.0;
    for (int i = 0; i < n; ++i) {
        const double* ai = row_of(a, i, lda);
        const std::size_t si = static_cast<std::size_t>(i);
        double ri = b[si];
        double wi = std::fabs(b[si]);
        for (int j = 0; j < n; ++j) {
            ri = ri - ai[j] * x[static_cast<std::size_t>(j)];
            wi = wi + std::fabs(ai[j]) * std::fabs(x[static_cast<std::size_t>(j)]);
        }
        r[si] = ri;
        w[si] = wi;
        // The safe1 terms keep a tiny denominator usable: a zero row with a zero right-hand side
        // gives safe1 / safe1 = 1 instead of 0 / 0.
        const double ratio =
            wi > safe2 ? std::fabs(ri) / wi : (std::fabs(ri) + safe1) / (wi + safe1);
        // Once error is NaN, no later ordinary ratio replaces it, since comparisons with NaN are
        // false.
        if (ratio > error || std::isnan(ratio)) {
            error = ratio;
        }
    }
    return error;
}

}  // namespace

// Each column is handled on its own: correct it until the backward error stops halving, turn the
// final residual into weights, estimate the forward bound, then store the column. The four work
// vectors are reused from column to column.
void refine(const double* a, int n, int lda, const std::function<void(double*, bool)>& solve,
            const double* b, double* x, int k, double* forward, double* backward) {
    const std::size_t m = static_cast<std::size_t>(n);
    const double nz = static_cast<double>(n) + 1.0;
    const double safe1 = nz * 0x1p-1022;
    const double safe2 = safe1 / kEps;
    std::vector<double> bc(m), xc(m), r(m), w(m);
    for (int c = 0; c < k; ++c) {
        for (std::size_t i = 0; i < m; ++i) {
            bc[i] = b[i * static_cast<std::size_t>(k) + static_cast<std::size_t>(c)];
            xc[i] = x[i * static_cast<std::size_t>(k) + static_cast<std::size_t>(c)];
        }
        double last = 3.0;
        double error = 0.0;
        for (int count = 1;; ++count) {
            error = residual(a, n, lda, bc, xc, r, w, safe1, safe2);
            // Written as a negation so that a NaN error also stops the loop. From 1e-10, an error
            // of 6e-11 stops it, as 1.2e-10 exceeds last. The latest correction is kept, and r and
            // w then belong to the current xc.
            if (!(error > kEps && 2.0 * error <= last && count <= kMaxSteps)) {
                break;
            }
            solve(r.data(), false);
            for (std::size_t i = 0; i < m; ++i) {
                xc[i] = xc[i] + r[i];
            }
            last = error;
        }
        backward[c] = error;
        for (std::size_t i = 0; i < m; ++i) {
            // The nz * kEps * w term allows for rounding in the computed residual itself.
            w[i] = w[i] > safe2 ? std::fabs(r[i]) + nz * kEps * w[i]
                                : std::fabs(r[i]) + nz * kEps * w[i] + safe1;
        }
        // The 1-norm of diag(w) a^-T equals the infinity norm of a^-1 diag(w), which bounds the
        // largest error in x. Hence the flags look reversed: the transposed product scales first,
        // then solves with a itself.
        double bound = one_norm_estimate(n, [&](double* v, bool transposed) {
            if (transposed) {
                for (std::size_t i = 0; i < m; ++i) {
                    v[i] = w[i] * v[i];
                }
                solve(v, false);
            } else {
                solve(v, true);
                for (std::size_t i = 0; i < m; ++i) {
                    v[i] = w[i] * v[i];
                }
            }
        });
        double largest = 0.0;
        for (std::size_t i = 0; i < m; ++i) {
            largest = std::fabs(xc[i]) > largest ? std::fabs(xc[i]) : largest;
        }
        // For an all-zero solution the bound stays absolute, avoiding a division by zero.
        forward[c] = largest != 0.0 ? bound / largest : bound;
        for (std::size_t i = 0; i < m; ++i) {
            x[i * static_cast<std::size_t>(k) + static_cast<std::size_t>(c)] = xc[i];
        }
    }
}

}  // namespace kernels
}  // namespace Norvalin

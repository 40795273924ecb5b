// SPDX-License-Identifier: MIT
// Norvalin internal: the Householder tridiagonalisation (tridiagonal.h).
#include "tridiagonal.h"

#include <algorithm>

#include "arrays.h"
#include "plane.h"

namespace Norvalin {
namespace kernels {

void tridiagonalise(double* a, int n, int lda, double* d, double* e, double* tau, double* w) {
    double* y = w + n;
    for (int i = 0; i + 1 < n; ++i) {
        const int first = i + 1;
        const int k = n - first;
        // x = column i below the diagonal, gathered into row i right of the diagonal,
        // where the reflector stays.
        double* v = row_of(a, i, lda) + first;
        for (int r = 0; r < k; ++r) {
            v[r] = row_of(a, first + r, lda)[i];
        }
        d[i] = row_of(a, i, lda)[i];
        const double alpha = v[0];
        const double xnorm = scaled_norm(v + 1, k - 1);
        if (xnorm == 0.0) {
            tau[i] = 0.0;
            e[i] = alpha;
            continue;
        }
        const double norm = pythagoras(alpha, xnorm);
        const double beta = alpha >= 0.0 ? -norm : norm;
        const double t = (beta - alpha) / beta;
        const double scale = alpha - beta;
        for (int r = 1; r < k; ++r) {
            v[r] = v[r] / scale;
        }
        v[0] = 1.0;
        tau[i] = t;
        e[i] = beta;
        std::fill(y, y + k, 0.0);
        for (int r = 0; r < k; ++r) {
            const double* b = row_of(a, first + r, lda) + first;
            double s = 0.0;
            for (int c = 0; c <= r; ++c) {
                s = s + b[c] * v[c];
            }
            y[r] = y[r] + s;
            const double vr = v[r];
            for (int c = 0; c < r; ++c) {
                y[c] = y[c] + b[c] * vr;
            }
        }
        double pv = 0.0;
        for (int r = 0; r < k; ++r) {
            y[r] = t * y[r];
            pv = pv + y[r] * v[r];
        }
        const double alpha2 = -(t * 0.5) * pv;
        for (int r = 0; r < k; ++r) {
            w[r] = y[r] + alpha2 * v[r];
        }
        for (int r = 0; r < k; ++r) {
            double* b = row_of(a, first + r, lda) + first;
            const double vr = v[r];
            const double wr = w[r];
            for (int c = 0; c <= r; ++c) {
                b[c] = (b[c] - vr * w[c]) - wr * v[c];
            }
        }
    }
    d[n - 1] = row_of(a, n - 1, lda)[n - 1];
}

void form_q_transposed(const double* a, int n, int lda, const double* tau, double* qt) {
    std::fill(qt, qt + static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 0.0);
    for (int i = 0; i < n; ++i) {
        row_of(qt, i, n)[i] = 1.0;
    }
    for (int i = n - 2; i >= 0; --i) {
        const double t = tau[i];
        if (t == 0.0) {
            continue;
        }
        const int first = i + 1;
        const int k = n - first;
        const double* v = row_of(a, i, lda) + first;
        for (int r = first; r < n; ++r) {
            double* m = row_of(qt, r, n) + first;
            double s = 0.0;
            for (int c = 0; c < k; ++c) {
                s = s + m[c] * v[c];
            }
            s = t * s;
            for (int c = 0; c < k; ++c) {
                m[c] = m[c] - s * v[c];
            }
        }
    }
}

}  // namespace kernels
}  // namespace Norvalin

// SPDX-License-Identifier: MIT
// Norvalin internal: the Householder tridiagonalisation (tridiagonal.h).
#include "tridiagonal.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "arrays.h"
#include "plane.h"
#include "variants.h"

namespace Norvalin {
namespace kernels {

namespace {

/// The x for which the largest |v[r]| lies in [2^(x - 1), 2^x) when it is below 2^-900
/// (and not 0); else 0.
int tiny_exponent(const double* v, int k) {
    double largest = 0.0;
    for (int r = 0; r < k; ++r) {
        largest = std::max(largest, std::fabs(v[r]));
    }
    int x = 0;
    if (largest > 0.0 && largest < 0x1p-900) {
        std::frexp(largest, &x);
    }
    return x;
}

/// v times 2^e, in steps of at most 600 in magnitude (each factor a normal double).
void scale_by_two(double* v, int k, int e) {
    while (e != 0) {
        const int step = std::max(-600, std::min(600, e));
        const double f = std::ldexp(1.0, step);
        for (int r = 0; r < k; ++r) {
            v[r] = v[r] * f;
        }
        e -= step;
    }
}

}  // namespace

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
        // A column below 2^-900 is scaled by a power of two into the normal range first,
        // as LAPACK's dlarfg rescales: a reflector made of subnormal numbers is not
        // orthogonal. v and tau do not depend on the scale; beta is scaled back.
        const int shift = tiny_exponent(v, k);
        scale_by_two(v, k, -shift);
        const double alpha = v[0];
        const double xnorm = scaled_norm(v + 1, k - 1);
        if (xnorm == 0.0) {
            scale_by_two(v, k, shift);
            tau[i] = 0.0;
            e[i] = v[0];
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
        scale_by_two(e + i, 1, shift);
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
    const int reflectors = n - 1;
    std::vector<double> v, vt, t, x, y;
    // Groups j .. j + nb - 1 from the last one down: M = M - ((M V) T^T) V^T.
    for (int end = reflectors; end > 0; end -= kQBlock) {
        const int j = std::max(0, end - kQBlock);
        const int nb = end - j;
        const int first = j + 1;
        const int k = n - first;
        // V: k x nb, column c the vector of reflector j + c (zero above its unit element).
        v.assign(static_cast<std::size_t>(k) * nb, 0.0);
        vt.assign(static_cast<std::size_t>(nb) * k, 0.0);
        for (int c = 0; c < nb; ++c) {
            const double* from = row_of(a, j + c, lda) + j + c + 1;
            for (int r = c; r < k; ++r) {
                const double x_rc = r == c ? 1.0 : from[r - c];
                v[static_cast<std::size_t>(r) * nb + c] = x_rc;
                vt[static_cast<std::size_t>(c) * k + r] = x_rc;
            }
        }
        // T: nb x nb upper triangular, H(j) .. H(j + nb - 1) = I - V T V^T.
        t.assign(static_cast<std::size_t>(nb) * nb, 0.0);
        std::vector<double> w(static_cast<std::size_t>(nb));
        for (int c = 0; c < nb; ++c) {
            const double tc = tau[j + c];
            for (int q = 0; q < c; ++q) {
                double sum = 0.0;
                for (int r = c; r < k; ++r) {
                    sum = sum + vt[static_cast<std::size_t>(q) * k + r] *
                                    vt[static_cast<std::size_t>(c) * k + r];
                }
                w[q] = -tc * sum;
            }
            for (int q = 0; q < c; ++q) {
                double sum = 0.0;
                for (int p = q; p < c; ++p) {
                    sum = sum + t[static_cast<std::size_t>(q) * nb + p] * w[p];
                }
                t[static_cast<std::size_t>(q) * nb + c] = sum;
            }
            t[static_cast<std::size_t>(c) * nb + c] = tc;
        }
        // The k x k block of M at (first, first): X = M V, Y = X T^T, M = M - Y V^T.
        std::vector<double> block(static_cast<std::size_t>(k) * k);
        for (int r = 0; r < k; ++r) {
            std::copy(row_of(qt, first + r, n) + first, row_of(qt, first + r, n) + n,
                      block.begin() + static_cast<std::ptrdiff_t>(r) * k);
        }
        x.assign(static_cast<std::size_t>(k) * nb, 0.0);
        multiply(x.data(), block.data(), v.data(), k, k, nb);
        std::vector<double> tt(static_cast<std::size_t>(nb) * nb);
        for (int r = 0; r < nb; ++r) {
            for (int c = 0; c < nb; ++c) {
                tt[static_cast<std::size_t>(r) * nb + c] = t[static_cast<std::size_t>(c) * nb + r];
            }
        }
        y.assign(static_cast<std::size_t>(k) * nb, 0.0);
        multiply(y.data(), x.data(), tt.data(), k, nb, nb);
        multiply(block.data(), y.data(), vt.data(), k, nb, k);
        for (int r = 0; r < k; ++r) {
            double* target = row_of(qt, first + r, n) + first;
            const double* p = block.data() + static_cast<std::ptrdiff_t>(r) * k;
            for (int c = 0; c < k; ++c) {
                target[c] = target[c] - p[c];
            }
        }
    }
}

}  // namespace kernels
}  // namespace Norvalin

// SPDX-License-Identifier: MIT
// Norvalin internal: Householder QR (householder.h).
#include "householder.h"

#include <algorithm>
#include <cmath>

#include "arrays.h"

namespace Norvalin {
namespace kernels {

namespace {

/// y = (I - tau v v^T) y for the rows first..first+height-1 and columns c0..c0+width-1 of
/// the row-major y with `stride` columns, v(0) = 1 and v(i) = a(first + i, column) of the
/// row-major a with a_stride columns for i > 0.
void apply_reflector(const double* a, int a_stride, int column, double tau, int first, int height,
                     double* y, int stride, int c0, int width, double* w) {
    if (width == 0) {
        return;
    }
    std::fill(w, w + width, 0.0);
    for (int i = 0; i < height; ++i) {
        const double v = i == 0 ? 1.0 : row_of(a, first + i, a_stride)[column];
        const double* yi = row_of(y, first + i, stride) + c0;
        for (int c = 0; c < width; ++c) {
            w[c] = w[c] + v * yi[c];
        }
    }
    for (int c = 0; c < width; ++c) {
        w[c] = w[c] * tau;
    }
    for (int i = 0; i < height; ++i) {
        const double v = i == 0 ? 1.0 : row_of(a, first + i, a_stride)[column];
        double* yi = row_of(y, first + i, stride) + c0;
        for (int c = 0; c < width; ++c) {
            yi[c] = yi[c] - v * w[c];
        }
    }
}

}  // namespace

bool householder_qr(double* a, int m, int n, double* b, int k, double* w) {
    for (int j = 0; j < n; ++j) {
        double scale = 0.0;
        for (int i = j; i < m; ++i) {
            const double magnitude = std::fabs(row_of(a, i, n)[j]);
            if (magnitude > scale) {
                scale = magnitude;
            }
        }
        if (scale == 0.0) {
            // Every candidate is zero or NaN: the first NaN is the scale, so that it
            // propagates. Only a column of zeros is rank deficient whatever a NaN
            // stands for.
            int i = j;
            while (i < m && !std::isnan(row_of(a, i, n)[j])) {
                ++i;
            }
            if (i == m) {
                return false;
            }
            scale = std::fabs(row_of(a, i, n)[j]);
        }
        double q = 0.0;
        for (int i = j; i < m; ++i) {
            const double t = row_of(a, i, n)[j] / scale;
            q = q + t * t;
        }
        const double norm = scale * std::sqrt(q);
        double* diagonal = row_of(a, j, n) + j;
        const double alpha = *diagonal;
        const double beta = alpha >= 0.0 ? -norm : norm;
        const double v0 = alpha - beta;
        const double tau = (beta - alpha) / beta;
        for (int i = j + 1; i < m; ++i) {
            double* element = row_of(a, i, n) + j;
            *element = *element / v0;
        }
        *diagonal = beta;
        apply_reflector(a, n, j, tau, j, m - j, a, n, j + 1, n - j - 1, w);
        apply_reflector(a, n, j, tau, j, m - j, b, k, 0, k, w);
    }
    return true;
}

}  // namespace kernels
}  // namespace Norvalin

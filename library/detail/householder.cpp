// SPDX-License-Identifier: MIT
// Norvalin internal: blocked Householder QR (householder.h).
#include "householder.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>

#include "arrays.h"
#include "panel_loops.h"
#include "variants.h"

namespace Norvalin {
namespace kernels {

namespace {

std::unique_ptr<double[]> doubles(int rows, int columns) {
    return std::unique_ptr<double[]>(
        new double[static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns)]);
}

/// The buffers of the block reflectors, allocated once per factorisation: V and V^T of
/// one panel, its T, and one tile of a target with the three products made from it.
struct Reflectors {
    int panel, width;
    std::unique_ptr<double[]> v, vt, t, tile, z, y, p;
    Reflectors(int m, int n, int k)
        : panel(std::min(kQrPanel, n)),
          width(std::max(1, std::min(kReflectorColumns, std::max(n, k)))),
          v(doubles(m, panel)),
          vt(doubles(panel, m)),
          t(doubles(panel, panel)),
          tile(doubles(m, width)),
          z(doubles(panel, width)),
          y(doubles(panel, width)),
          p(doubles(std::min(m, kReflectorRows), width)) {}
};

/// Step 1 of the order on the panel p, its height x nb elements copied out of a (rows
/// j0..m-1 of columns j0..j1-1) so that its rows lie close together: its reflectors,
/// tau(j0 + r) stored as T(r, r). False at a column of exact zeros.
bool factor_panel(double* p, int height, int nb, double* t, double* w) {
    for (int j = 0; j < nb; ++j) {
        double scale = 0.0;
        for (int i = j; i < height; ++i) {
            const double magnitude = std::fabs(row_of(p, i, nb)[j]);
            if (magnitude > scale) {
                scale = magnitude;
            }
        }
        if (scale == 0.0) {
            // Every candidate is zero or NaN: the first NaN is the scale, so that it
            // propagates. Only a column of zeros is rank deficient whatever a NaN
            // stands for.
            int i = j;
            while (i < height && !std::isnan(row_of(p, i, nb)[j])) {
                ++i;
            }
            if (i == height) {
                return false;
            }
            scale = std::fabs(row_of(p, i, nb)[j]);
        }
        double q = 0.0;
        for (int i = j; i < height; ++i) {
            const double x = row_of(p, i, nb)[j] / scale;
            q = q + x * x;
        }
        const double norm = scale * std::sqrt(q);
        double* diagonal = row_of(p, j, nb) + j;
        const double alpha = *diagonal;
        const double beta = alpha >= 0.0 ? -norm : norm;
        const double v0 = alpha - beta;
        const double tau = (beta - alpha) / beta;
        for (int i = j + 1; i < height; ++i) {
            double* element = row_of(p, i, nb) + j;
            *element = *element / v0;
        }
        *diagonal = beta;
        row_of(t, j, nb)[j] = tau;
        panel_loops().apply_reflector(p, height, nb, j, tau, j, j + 1, nb - j - 1, w);
    }
    return true;
}

/// Steps 1 and 2 for the panel j0..j0+nb-1: the panel factorised in r.v and stored back
/// into a, then V made of it in r.v, V^T in r.vt and T in r.t. w is max(nb, 1) doubles.
bool form_block(double* a, int m, int n, int j0, int nb, Reflectors& r, double* w) {
    const int height = m - j0;
    double* v = r.v.get();
    double* t = r.t.get();
    for (int i = 0; i < height; ++i) {
        const double* from = row_of(a, j0 + i, n) + j0;
        std::copy(from, from + nb, row_of(v, i, nb));
    }
    if (!factor_panel(v, height, nb, t, w)) {
        return false;
    }
    double* vt = r.vt.get();
    for (int i = 0; i < height; ++i) {
        double* vi = row_of(v, i, nb);
        std::copy(vi, vi + nb, row_of(a, j0 + i, n) + j0);
        for (int c = 0; c < nb; ++c) {
            vi[c] = i < c ? 0.0 : i == c ? 1.0 : vi[c];
            row_of(vt, c, height)[i] = vi[c];
        }
    }
    for (int c = 0; c < nb; ++c) {
        const double* vc = row_of(vt, c, height);
        for (int u = 0; u < c; ++u) {
            const double* vu = row_of(vt, u, height);
            double s = 0.0;
            for (int i = c; i < height; ++i) {
                s = s + vu[i] * vc[i];
            }
            w[u] = s;
        }
        const double minus_tau = -row_of(t, c, nb)[c];
        for (int s = 0; s < c; ++s) {
            const double* ts = row_of(t, s, nb);
            double sum = 0.0;
            for (int u = s; u < c; ++u) {
                sum = sum + ts[u] * w[u];
            }
            row_of(t, s, nb)[c] = minus_tau * sum;
        }
    }
    return true;
}

/// Step 3 on one target: the rows j0..m-1 of the row-major y (stride columns), its
/// columns c_begin..c_end-1, become (I - V T^T V^T) times them.
void apply_block(double* y, int stride, int c_begin, int c_end, int m, int j0, int nb,
                 Reflectors& r) {
    const int height = m - j0;
    double* tile = r.tile.get();
    double* z = r.z.get();
    double* yz = r.y.get();
    double* p = r.p.get();
    const double* t = r.t.get();
    for (int c0 = c_begin; c0 < c_end; c0 += r.width) {
        const int width = std::min(r.width, c_end - c0);
        for (int i = 0; i < height; ++i) {
            const double* from = row_of(y, j0 + i, stride) + c0;
            std::copy(from, from + width, row_of(tile, i, width));
        }
        multiply(z, r.vt.get(), tile, nb, height, width);
        for (int row = 0; row < nb; ++row) {
            double* out = row_of(yz, row, width);
            std::fill(out, out + width, 0.0);
            for (int s = 0; s <= row; ++s) {
                const double tsr = row_of(t, s, nb)[row];
                const double* zs = row_of(z, s, width);
                for (int c = 0; c < width; ++c) {
                    out[c] = out[c] + tsr * zs[c];
                }
            }
        }
        // P = V Y in bands of kReflectorRows rows, each subtracted in the kernel's pass.
        for (int i0 = 0; i0 < height; i0 += kReflectorRows) {
            const int band = std::min(kReflectorRows, height - i0);
            subtract_product(row_of(y, j0 + i0, stride) + c0, static_cast<std::size_t>(stride),
                             row_of(r.v.get(), i0, nb), static_cast<std::size_t>(nb), yz,
                             static_cast<std::size_t>(width), band, nb, width, p);
        }
    }
}

}  // namespace

bool householder_qr(double* a, int m, int n, double* b, int k, double* w) {
    Reflectors reflectors(m, n, k);
    for (int j0 = 0; j0 < n; j0 += kQrPanel) {
        const int j1 = std::min(n, j0 + kQrPanel);
        const int nb = j1 - j0;
        if (!form_block(a, m, n, j0, nb, reflectors, w)) {
            return false;
        }
        apply_block(a, n, j1, n, m, j0, nb, reflectors);
        apply_block(b, k, 0, k, m, j0, nb, reflectors);
    }
    return true;
}

}  // namespace kernels
}  // namespace Norvalin

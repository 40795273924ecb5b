// SPDX-License-Identifier: MIT
// Norvalin internal: the bidiagonal reduction's reflectors applied by blocks
// (bidiagonal_vectors.h).
#include "bidiagonal_vectors.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "variants.h"

namespace Norvalin {
namespace kernels {

namespace {

std::size_t at(int r, int c, int ld) {
    return static_cast<std::size_t>(r) * static_cast<std::size_t>(ld) + static_cast<std::size_t>(c);
}

/// c (len x cols, rows cols apart) = (I - V T V^T) c for the len x nb v and its taus.
void apply_block(const std::vector<double>& v, int len, int nb, const double* tau, double* c,
                 int cols) {
    std::vector<double> t(static_cast<std::size_t>(nb) * nb, 0.0);
    std::vector<double> z(static_cast<std::size_t>(nb));
    for (int r = 0; r < nb; ++r) {
        t[at(r, r, nb)] = tau[r];
        for (int q = 0; q < r; ++q) {
            double s = 0.0;
            for (int i = r; i < len; ++i) {
                s = s + v[at(i, q, nb)] * v[at(i, r, nb)];
            }
            z[q] = s;
        }
        for (int s = 0; s < r; ++s) {
            double sum = 0.0;
            for (int q = s; q < r; ++q) {
                sum = sum + t[at(s, q, nb)] * z[q];
            }
            t[at(s, r, nb)] = (-tau[r]) * sum;
        }
    }
    std::vector<double> vt(static_cast<std::size_t>(nb) * len);
    for (int i = 0; i < len; ++i) {
        for (int r = 0; r < nb; ++r) {
            vt[at(r, i, len)] = v[at(i, r, nb)];
        }
    }
    std::vector<double> zc(static_cast<std::size_t>(nb) * cols);
    multiply(zc.data(), vt.data(), c, nb, len, cols);
    // T's zeros below the diagonal add +0.0 or -0.0 to sums that start from +0.0, so the
    // full product has the bits of the sums over s >= r.
    std::vector<double> y(static_cast<std::size_t>(nb) * cols);
    multiply(y.data(), t.data(), zc.data(), nb, nb, cols);
    std::vector<double> p(static_cast<std::size_t>(len) * cols);
    multiply(p.data(), v.data(), y.data(), len, nb, cols);
    for (std::size_t i = 0; i < p.size(); ++i) {
        c[i] = c[i] - p[i];
    }
}

}  // namespace

void apply_q(const double* a, int m, int n, const double* tauq, double* w, int cols) {
    const int groups = (n + kVectorBlock - 1) / kVectorBlock;
    std::vector<double> v;
    for (int g = groups - 1; g >= 0; --g) {
        const int j = g * kVectorBlock;
        const int nb = std::min(kVectorBlock, n - j);
        const int len = m - j;
        v.assign(static_cast<std::size_t>(len) * nb, 0.0);
        for (int i = 0; i < len; ++i) {
            for (int c = 0; c < nb && c <= i; ++c) {
                v[at(i, c, nb)] = i == c ? 1.0 : a[at(j + i, j + c, n)];
            }
        }
        apply_block(v, len, nb, tauq + j, w + at(j, 0, cols), cols);
    }
}

void apply_p(const double* a, int n, const double* taup, double* w, int cols) {
    const int count = n - 1;
    const int groups = (count + kVectorBlock - 1) / kVectorBlock;
    std::vector<double> v;
    for (int g = groups - 1; g >= 0; --g) {
        const int j = g * kVectorBlock;
        const int nb = std::min(kVectorBlock, count - j);
        const int len = n - j - 1;
        v.assign(static_cast<std::size_t>(len) * nb, 0.0);
        for (int i = 0; i < len; ++i) {
            for (int c = 0; c < nb && c <= i; ++c) {
                v[at(i, c, nb)] = i == c ? 1.0 : a[at(j + c, j + 1 + i, n)];
            }
        }
        apply_block(v, len, nb, taup + j, w + at(j + 1, 0, cols), cols);
    }
}

}  // namespace kernels
}  // namespace Norvalin

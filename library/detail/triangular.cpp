// SPDX-License-Identifier: MIT
// Norvalin internal: the solve with one triangle (triangular.h).
#include "triangular.h"

#include "arrays.h"

namespace Norvalin {
namespace kernels {

namespace {

/// Row i of x minus e * row j, k elements.
NORVALIN_ALWAYS_INLINE void subtract_row(double* xi, const double* xj, double e, int k) {
    for (int c = 0; c < k; ++c) {
        xi[c] = xi[c] - e * xj[c];
    }
}

}  // namespace

void triangular_solve(const double* t, int n, int ldt, bool lower, bool unit, bool transposed,
                      double* x, int k) {
    if (transposed) {
        // By columns of op(T), that is rows of t, read contiguously: row j of x is final
        // once divided, then subtracted from every row it enters.
        for (int s = 0; s < n; ++s) {
            const int j = lower ? n - 1 - s : s;
            const double* tj = row_of(t, j, ldt);
            double* xj = row_of(x, j, k);
            if (!unit) {
                for (int c = 0; c < k; ++c) {
                    xj[c] = xj[c] / tj[j];
                }
            }
            for (int i = lower ? 0 : j + 1; i < (lower ? j : n); ++i) {
                subtract_row(row_of(x, i, k), xj, tj[i], k);
            }
        }
        return;
    }
    for (int s = 0; s < n; ++s) {
        const int i = lower ? s : n - 1 - s;
        double* xi = row_of(x, i, k);
        const double* ti = row_of(t, i, ldt);
        for (int j = lower ? 0 : i + 1; j < (lower ? i : n); ++j) {
            subtract_row(xi, row_of(x, j, k), ti[j], k);
        }
        if (!unit) {
            for (int c = 0; c < k; ++c) {
                xi[c] = xi[c] / ti[i];
            }
        }
    }
}

}  // namespace kernels
}  // namespace Norvalin

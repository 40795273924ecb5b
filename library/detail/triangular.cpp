// SPDX-License-Identifier: MIT
// Norvalin internal: the solve with one triangle (triangular.h).
#include "triangular.h"

#include <cstddef>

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
    const bool forward = lower != transposed;
    const std::size_t step_i = transposed ? 1 : static_cast<std::size_t>(ldt);
    const std::size_t step_j = transposed ? static_cast<std::size_t>(ldt) : 1;
    for (int s = 0; s < n; ++s) {
        const int i = forward ? s : n - 1 - s;
        double* xi = row_of(x, i, k);
        const double* ei = t + static_cast<std::size_t>(i) * step_i;  // e(i, 0)
        const int first = forward ? 0 : i + 1;
        const int last = forward ? i : n;
        for (int j = first; j < last; ++j) {
            subtract_row(xi, row_of(x, j, k), ei[static_cast<std::size_t>(j) * step_j], k);
        }
        if (!unit) {
            const double d = ei[static_cast<std::size_t>(i) * step_j];
            for (int c = 0; c < k; ++c) {
                xi[c] = xi[c] / d;
            }
        }
    }
}

}  // namespace kernels
}  // namespace Norvalin

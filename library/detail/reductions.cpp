// SPDX-License-Identifier: MIT
// Norvalin internal: the scans and line sums (reductions.h).
#include "reductions.h"

#include <cmath>

#include "arrays.h"

namespace Norvalin {
namespace kernels {

namespace {

/// Whether x is kept in place of the best so far: below it (above it for the largest),
/// -0.0 below +0.0. Neither is NaN.
bool beats(double x, double best, bool largest) {
    if (x == best) {
        return largest ? !std::signbit(x) && std::signbit(best)
                       : std::signbit(x) && !std::signbit(best);
    }
    return largest ? x > best : x < best;
}

}  // namespace

std::size_t extreme(const double* a, std::size_t count, bool largest) {
    std::size_t found = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (std::isnan(a[i])) {
            return i;
        }
        if (beats(a[i], a[found], largest)) {
            found = i;
        }
    }
    return found;
}

void line_sums(double* out, const double* a, int rows, int columns, bool by_rows) {
    if (by_rows) {
        for (int i = 0; i < rows; ++i) {
            const double* row = row_of(a, i, columns);
            double sum = 0.0;
            for (int j = 0; j < columns; ++j) {
                sum = sum + row[j];
            }
            out[i] = sum;
        }
        return;
    }
    for (int j = 0; j < columns; ++j) {
        out[j] = 0.0;
    }
    for (int i = 0; i < rows; ++i) {
        const double* row = row_of(a, i, columns);
        for (int j = 0; j < columns; ++j) {
            out[j] = out[j] + row[j];
        }
    }
}

}  // namespace kernels
}  // namespace Norvalin

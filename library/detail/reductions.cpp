// SPDX-License-Identifier: MIT
// Norvalin internal: the scans and line sums (reductions.h).
#include "reductions.h"

#include <cmath>

#include "arrays.h"

namespace Norvalin {
namespace kernels {

namespace {

/// The scan of extreme: the best so far is kept in a register, and a NaN ends the scan.
template <bool largest>
std::size_t scan(const double* a, std::size_t count) {
    std::size_t found = 0;
    double best = a[0];
    for (std::size_t i = 0; i < count; ++i) {
        const double x = a[i];
        if (x != x) {
            return i;
        }
        // Below (above) the best, or an equal zero of the sign that orders first.
        const bool beats = largest
                               ? x > best || (x == best && !std::signbit(x) && std::signbit(best))
                               : x < best || (x == best && std::signbit(x) && !std::signbit(best));
        if (beats) {
            best = x;
            found = i;
        }
    }
    return found;
}

}  // namespace

std::size_t extreme(const double* a, std::size_t count, bool largest) {
    return largest ? scan<true>(a, count) : scan<false>(a, count);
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

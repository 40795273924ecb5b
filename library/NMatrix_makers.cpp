// SPDX-License-Identifier: MIT
// NMatrix: the makers of new matrices (ones, a constant, a linear range, random elements)
// and the random fill of an existing one.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "NMatrix.h"
#include "detail/random_stream.h"
#include "internal.h"
#include "reports.h"

namespace Norvalin {

namespace {

/// True when [low, high) is a range the random fill can draw from.
bool drawable(double low, double high) {
    // A NaN bound fails the comparison, and equal bounds are refused. The difference must be
    // finite too: -1e308 and 1e308 are finite, but their distance overflows to infinity.
    return low < high && std::isfinite(high - low);
}

}  // namespace

NMatrix NMatrix::Ones(int new_rows, int new_columns) {
    return Constant(new_rows, new_columns, 1.0);
}

NMatrix NMatrix::Constant(int new_rows, int new_columns, double value) {
    NMatrix result(new_rows, new_columns);
    result.Fill(value);
    return result;
}

// The result is a count x 1 column; five values from 0 to 1 have four intervals and a step of
// 0.25.
NMatrix NMatrix::Linspace(double first, double last, int count) {
    NMatrix result(count, 1);
    if (count <= 0) {
        return result;
    }
    result.data[0] = first;
    if (count == 1) {
        return result;
    }
    const double intervals = static_cast<double>(count - 1);
    double step = (last - first) / intervals;
    // From -1e308 to 1e308 with count 3, dividing first gives 5e307 + 5e307 = 1e308, so the middle
    // element is 0. Infinite endpoints keep their infinite step.
    if (std::isinf(step) && std::isfinite(first) && std::isfinite(last)) {
        step = last / intervals - first / intervals;  // the difference overflowed
    }
    for (int i = 1; i < count - 1; ++i) {
        // Multiplying by i instead of adding step repeatedly keeps rounding errors from
        // accumulating.
        result.data[i] = first + static_cast<double>(i) * step;
    }
    // Stored directly, so rounding in step cannot shift the endpoint.
    result.data[count - 1] = last;
    return result;
}

NMatrix NMatrix::Random(int new_rows, int new_columns, std::uint64_t seed) {
    NMatrix result(new_rows, new_columns);
    kernels::fill_unit(result.data, result.element_count(), seed);
    return result;
}

NMatrix NMatrix::Random(int new_rows, int new_columns, std::uint64_t seed, double low,
                        double high) {
    NMatrix result(new_rows, new_columns);
    if (!drawable(low, high)) {
        // A refused range still returns a matrix of the requested shape, undrawn.
        reports::write(result, reports::kRandomRange);
        return result;
    }
    kernels::fill_range(result.data, result.element_count(), seed, low, high);
    return result;
}

int NMatrix::Fill_Random(std::uint64_t seed) {
    if (data == nullptr) {
        return 1;
    }
    kernels::fill_unit(data, element_count(), seed);
    return 0;
}

int NMatrix::Fill_Random(std::uint64_t seed, double low, double high) {
    // Checked before the buffer, so a bad range is reported even when data is null; a null buffer
    // alone returns 1 silently.
    if (!drawable(low, high)) {
        reports::write(*this, reports::kFillRandomRange);
        return 1;
    }
    if (data == nullptr) {
        return 1;
    }
    kernels::fill_range(data, element_count(), seed, low, high);
    return 0;
}

}  // namespace Norvalin

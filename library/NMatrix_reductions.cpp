// SPDX-License-Identifier: MIT
// NMatrix: the extremes and their positions, and the mean.
#include <cstddef>
#include <limits>

#include "NMatrix.h"
#include "detail/reductions.h"
#include "internal.h"
#include "reports.h"

namespace Norvalin {

namespace {

/// The elements of a matrix with both dimensions positive, else 0.
std::size_t visited(const NMatrix& m) {
    return m.rows > 0 && m.columns > 0 ? internal::stored_count(m) : 0;
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

/// The element Min (largest false) or Max gives, or NaN after the report of a matrix
/// without elements.
double extreme_value(const NMatrix& m, bool largest, const reports::Report& refusal) {
    const std::size_t n = visited(m);
    if (n == 0) {
        reports::write(m, refusal);
        return kNaN;
    }
    return m.data[kernels::extreme(m.data, n, largest)];
}

/// Its position, as Min_Position and Max_Position give it.
int extreme_position(const NMatrix& m, bool largest, const reports::Report& refusal, int& row,
                     int& column) {
    const std::size_t n = visited(m);
    if (n == 0) {
        reports::write(m, refusal);
        return 1;
    }
    const std::size_t k = kernels::extreme(m.data, n, largest);
    const std::size_t width = static_cast<std::size_t>(m.columns);
    row = static_cast<int>(k / width);
    column = static_cast<int>(k % width);
    return 0;
}

}  // namespace

double NMatrix::Min() const {
    return extreme_value(*this, false, reports::kMin);
}

double NMatrix::Max() const {
    return extreme_value(*this, true, reports::kMax);
}

int NMatrix::Min_Position(int& row, int& column) const {
    return extreme_position(*this, false, reports::kMinPosition, row, column);
}

int NMatrix::Max_Position(int& row, int& column) const {
    return extreme_position(*this, true, reports::kMaxPosition, row, column);
}

double NMatrix::Mean() const {
    const std::size_t n = visited(*this);
    if (n == 0) {
        reports::write(*this, reports::kMean);
        return kNaN;
    }
    return Sum() / static_cast<double>(n);
}

}  // namespace Norvalin

// SPDX-License-Identifier: MIT
// Reference model: Min, Max, their positions and Mean.
#include <cmath>
#include <limits>
#include <string>

#include "operations.h"
#include "texts.h"

namespace norvalin_model {

namespace {

/// The index of the element Min (Max) gives: the first NaN, else the first element equal
/// in bits to the IEEE minimum (maximum) of all; -1 without elements.
long long find(const Matrix& m, bool largest) {
    const long long n = m.visited();
    if (n == 0) {
        return -1;
    }
    double best = m.get(0);
    for (long long k = 1; k < n; ++k) {
        best = largest ? ieee_maximum(best, m.get(k)) : ieee_minimum(best, m.get(k));
    }
    for (long long k = 0; k < n; ++k) {
        const double x = m.get(k);
        if (std::isnan(best) ? std::isnan(x) : x == best && std::signbit(x) == std::signbit(best)) {
            return k;
        }
    }
    return -1;
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

double extreme(const Matrix& m, bool largest, std::string& err) {
    const long long k = find(m, largest);
    if (k < 0) {
        err += report(location(m.class_name, largest ? "Max" : "Min"), kNoElements);
        return kNaN;
    }
    return m.get(k);
}

int extreme_position(const Matrix& m, bool largest, long long& row, long long& column,
                     std::string& err) {
    const long long k = find(m, largest);
    if (k < 0) {
        err +=
            report(location(m.class_name, largest ? "Max_Position" : "Min_Position"), kNoElements);
        return 1;
    }
    row = k / m.columns;
    column = k % m.columns;
    return 0;
}

double mean(const Matrix& m, std::string& err) {
    if (m.visited() == 0) {
        err += report(location(m.class_name, "Mean"), kNoElements);
        return kNaN;
    }
    return reduce(m, Reduction::Sum) / static_cast<double>(m.visited());
}

}  // namespace norvalin_model

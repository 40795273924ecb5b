// SPDX-License-Identifier: MIT
// NVector: construction from lengths and values, the const dot product, and the exchange
// of two vectors, through the vector rules of internal.h.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <limits>
#include <new>
#include <vector>

#include "NVector.h"
#include "internal.h"
#include "reports.h"

namespace Norvalin {

using internal::vector_read;

namespace {

/// The length of a std::vector as an int; more than INT_MAX elements throw as a count
/// beyond the int range does.
int length_of(const std::vector<double>& values) {
    if (values.size() > static_cast<std::size_t>(INT_MAX)) {
        throw std::bad_array_new_length();
    }
    return static_cast<int>(values.size());
}

}  // namespace

NVector::NVector(int length, int orientation) : NVector(length, orientation, nullptr) {
    std::fill_n(data, internal::stored_count(*this), 0.0);
}

NVector::NVector(const std::vector<double>& values, int orientation)
    : NVector(length_of(values), orientation) {
    std::copy(values.begin(), values.end(), data);
}

NVector NVector::Copy_Of(int length, int orientation, const double* values) {
    NVector result(length, orientation);
    const std::size_t n = internal::stored_count(result);
    if (values != nullptr) {
        std::copy_n(values, n, result.data);
    } else if (n != 0) {
        reports::write(result, reports::kVectorValueCount);
    }
    return result;
}

int NVector::view_length() const {
    return internal::vector_length(*this);
}

double NVector::Dot(const NMatrix& first, const NMatrix& second) {
    const int n = internal::vector_length(first);
    if (n != internal::vector_length(second)) {
        reports::write(first, reports::kDot);
        return std::numeric_limits<double>::quiet_NaN();
    }
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        sum = sum + vector_read(first, i) * vector_read(second, i);
    }
    return sum;
}

void swap(NVector& a, NVector& b) noexcept {
    swap(static_cast<NMatrix&>(a), static_cast<NMatrix&>(b));
}

}  // namespace Norvalin

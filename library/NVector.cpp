// SPDX-License-Identifier: MIT
// NVector: construction, the norm, the products and the range copy, through the vector
// rules of internal.h.
#include "NVector.h"

#include <climits>
#include <cmath>
#include <utility>
#include <vector>

#include "internal.h"
#include "reports.h"

namespace Norvalin {

using internal::is_general_shape;
using internal::vector_length;
using internal::vector_read;
using internal::vector_write;

NVector::NVector() {
    class_name = "NVector";
}

NVector::NVector(int length, int orientation, double* array) : NMatrix(1, length, array) {
    class_name = "NVector";
    if (orientation == 1) {
        Reshape(1, length);
    } else if (orientation == 0) {
        Reshape(length, 1);
    } else {
        reports::write(*this, reports::kVectorType);
    }
}

NVector::NVector(const NVector& source) : NMatrix(source) {
    class_name = "NVector";
}

NVector::NVector(NVector&& source) noexcept : NMatrix(std::move(source)) {
    class_name = "NVector";
}

NVector::~NVector() = default;

double NVector::Norm() {
    const int n = vector_length(*this);
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const double x = vector_read(*this, i);
        sum = sum + x * x;
    }
    return std::sqrt(sum);
}

void NVector::Cross_Product(NVector& a, NVector& b) {
    if (vector_length(a) != 3 || vector_length(b) != 3 ||
        (!is_general_shape(*this) && vector_length(*this) < 3)) {
        reports::write(a, reports::kCrossProduct);
        return;
    }
    const double a0 = vector_read(a, 0), a1 = vector_read(a, 1), a2 = vector_read(a, 2);
    const double b0 = vector_read(b, 0), b1 = vector_read(b, 1), b2 = vector_read(b, 2);
    // All three components come from the operands as they were, so the receiver may be
    // one of them.
    const double e0 = a1 * b2 - a2 * b1;
    const double e1 = a2 * b0 - a0 * b2;
    const double e2 = a0 * b1 - a1 * b0;
    vector_write(*this, 0, e0);
    vector_write(*this, 1, e1);
    vector_write(*this, 2, e2);
}

double NVector::Dot_Product(NVector& first, NVector& second) {
    const int n = vector_length(first);
    if (first.rows != 1 || second.columns != 1 || n != vector_length(second)) {
        reports::write(first, reports::kDotProduct);
        return -1.0;
    }
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        sum += vector_read(first, i) * vector_read(second, i);
    }
    return sum;
}

int NVector::Copy(const NVector& source, int start, int end, int pos) {
    // 64-bit arithmetic: a range whose int arithmetic would overflow is refused, never
    // wrapped. With start >= 0 only end - start can leave the int range, downwards; that
    // is so exactly when count <= INT_MIN. pos + count beyond INT_MAX exceeds any length.
    const long long count = static_cast<long long>(end) - start + 1;
    const long long last = pos + count;
    const int source_length = vector_length(source);
    if (start < 0 || start >= source_length || end >= source_length || pos < 0 ||
        count <= INT_MIN || last > vector_length(*this)) {
        reports::write(*this, reports::kRangeCopy);
        return 1;
    }
    if (count <= 0 || is_general_shape(*this)) {
        return 0;  // nothing to copy, or every store would be dropped
    }
    const int n = static_cast<int>(count);
    // When the two buffers meet, read the whole range before writing any of it.
    if (internal::share_storage(source, *this)) {
        std::vector<double> range(static_cast<std::size_t>(n));
        for (int j = 0; j < n; ++j) {
            range[static_cast<std::size_t>(j)] = vector_read(source, start + j);
        }
        for (int j = 0; j < n; ++j) {
            vector_write(*this, pos + j, range[static_cast<std::size_t>(j)]);
        }
        return 0;
    }
    for (int j = 0; j < n; ++j) {
        vector_write(*this, pos + j, vector_read(source, start + j));
    }
    return 0;
}

}  // namespace Norvalin

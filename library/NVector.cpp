// SPDX-License-Identifier: MIT
#include "NVector.h"

#include <climits>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "NError_Output.h"

namespace Norvalin {

namespace {
const char* const kShapesInvalid = "Shapes of specified vector are invalid.";
}  // namespace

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
        IO::NError_Output::Puts(class_name + "::NVector", "Specified vector type is invalid.");
    }
}

NVector::NVector(const NVector& source) : NMatrix(source) {
    class_name = "NVector";
}

NVector::NVector(NVector&& source) noexcept : NMatrix(std::move(source)) {
    class_name = "NVector";
}

NVector::~NVector() = default;

int NVector::length() const {
    if (data == nullptr || static_cast<long long>(rows) * columns <= 0) {
        return 0;
    }
    const int n = rows == 1 ? columns : rows;
    return n > 0 ? n : 0;
}

double NVector::read(int i) const {
    return is_general_shape() ? data[static_cast<std::size_t>(i) * columns] : data[i];
}

void NVector::write(int i, double value) {
    if (!is_general_shape()) {
        data[i] = value;
    }
}

double NVector::Norm() {
    const int n = length();
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const double x = read(i);
        sum = sum + x * x;
    }
    return std::sqrt(sum);
}

void NVector::Cross_Product(NVector& a, NVector& b) {
    if (a.length() != 3 || b.length() != 3 || (!is_general_shape() && length() < 3)) {
        IO::NError_Output::Puts(a.class_name + "::Cross_Product", kShapesInvalid);
        return;
    }
    const double a0 = a.read(0), a1 = a.read(1), a2 = a.read(2);
    const double b0 = b.read(0), b1 = b.read(1), b2 = b.read(2);
    // All three components come from the operands as they were, so the receiver may be
    // one of them.
    const double e0 = a1 * b2 - a2 * b1;
    const double e1 = a2 * b0 - a0 * b2;
    const double e2 = a0 * b1 - a1 * b0;
    write(0, e0);
    write(1, e1);
    write(2, e2);
}

double NVector::Dot_Product(NVector& first, NVector& second) {
    const int n = first.length();
    if (first.rows != 1 || second.columns != 1 || n != second.length()) {
        IO::NError_Output::Puts(first.class_name + "::Dot_Product", kShapesInvalid);
        return -1.0;
    }
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        sum += first.read(i) * second.read(i);
    }
    return sum;
}

int NVector::Copy(const NVector& source, int start, int end, int pos) {
    // 64-bit arithmetic: a range whose int arithmetic would overflow is refused, never
    // wrapped. With start >= 0 only end - start can leave the int range, downwards; that
    // is so exactly when count <= INT_MIN. pos + count beyond INT_MAX exceeds any length.
    const long long count = static_cast<long long>(end) - start + 1;
    const long long last = pos + count;
    const int source_length = source.length();
    if (start < 0 || start >= source_length || end >= source_length || pos < 0 ||
        count <= INT_MIN || last > length()) {
        IO::NError_Output::Puts(class_name + "::Copy(NVector, int, int, int)",
                                "Specified range or position is inappropriate.");
        return 1;
    }
    if (count <= 0 || is_general_shape()) {
        return 0;  // nothing to copy, or every store would be dropped
    }
    const int n = static_cast<int>(count);
    // Source elements lie in [data, data + rows * columns) of each vector; when the two
    // buffers meet, read the whole range before writing any of it.
    const std::less<const double*> before;
    const double* source_end = source.data + static_cast<long long>(source.rows) * source.columns;
    const double* target_end = data + static_cast<long long>(rows) * columns;
    if (before(source.data, target_end) && before(data, source_end)) {
        std::vector<double> range(static_cast<std::size_t>(n));
        for (int j = 0; j < n; ++j) {
            range[static_cast<std::size_t>(j)] = source.read(start + j);
        }
        for (int j = 0; j < n; ++j) {
            write(pos + j, range[static_cast<std::size_t>(j)]);
        }
        return 0;
    }
    for (int j = 0; j < n; ++j) {
        write(pos + j, source.read(start + j));
    }
    return 0;
}

}  // namespace Norvalin

// SPDX-License-Identifier: MIT
// NMatrix: values from and to standard vectors and const arrays, the operators for a
// const left operand, and the exchange of two matrices.
#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "NMatrix.h"
#include "internal.h"
#include "reports.h"

namespace Norvalin {

using internal::checked_count;

namespace {

/// Fills m's fresh buffer of `count` elements with the first of `available` values, then
/// 0.0; reports at m when the number differs. The report's texts are made before the
/// buffer is allocated, so that nothing throws once it is.
void fill_from(NMatrix& m, int rows, int columns, const double* values, std::size_t available) {
    const std::size_t count = checked_count(rows, columns);
    std::string location, message;
    const bool mismatch = available != count;
    if (mismatch) {
        location = m.class_name + reports::kValueCount.operation;
        message = reports::kValueCount.message;
    }
    m.allocate_initialize(rows, columns, nullptr);
    const std::size_t n = std::min(available, count);
    if (n != 0) {
        std::copy_n(values, n, m.data);
    }
    std::fill(m.data + n, m.data + count, 0.0);
    if (mismatch) {
        IO::NError_Output::Puts(std::move(location), std::move(message));
    }
}

}  // namespace

NMatrix::NMatrix(int new_rows, int new_columns, const std::vector<double>& values) {
    class_name = "NMatrix";
    fill_from(*this, new_rows, new_columns, values.data(), values.size());
}

NMatrix NMatrix::Copy_Of(int new_rows, int new_columns, const double* values) {
    NMatrix result;
    const std::size_t count = checked_count(new_rows, new_columns);
    fill_from(result, new_rows, new_columns, values, values == nullptr ? 0 : count);
    return result;
}

std::vector<double> NMatrix::To_Std_Vector() const {
    const std::size_t n = rows > 0 && columns > 0 ? internal::stored_count(*this) : 0;
    return std::vector<double>(data, data + n);
}

// The member operators only read their left operand; they are called through a non-const
// reference so that both forms write the same results and reports.
NMatrix operator+(const NMatrix& l, const NMatrix& r) {
    return const_cast<NMatrix&>(l) + r;
}

NMatrix operator-(const NMatrix& l, const NMatrix& r) {
    return const_cast<NMatrix&>(l) - r;
}

NMatrix operator*(const NMatrix& l, const NMatrix& r) {
    return const_cast<NMatrix&>(l) * r;
}

void swap(NMatrix& a, NMatrix& b) noexcept {
    std::swap(a.data, b.data);
    std::swap(a.rows, b.rows);
    std::swap(a.columns, b.columns);
    std::swap(a.owns_data, b.owns_data);
}

}  // namespace Norvalin

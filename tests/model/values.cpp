// SPDX-License-Identifier: MIT
// Reference model: matrices and vectors from values, the copy-out, the const dot product
// and the exchange.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "operations.h"
#include "texts.h"

namespace norvalin_model {

// A wrong number of values is reported, yet a matrix still comes back. With a count of 4, three
// values leave the last element as zeros made it, and a fifth value is ignored.
Matrix from_values(long long rows, long long columns, const std::vector<double>& values,
                   std::string& err) {
    Matrix r = zeros(rows, columns);  // BadLength before any report, as the library throws
    const long long n = std::min(static_cast<long long>(values.size()), r.count());
    for (long long k = 0; k < n; ++k) {
        r.set(k, values[static_cast<std::size_t>(k)]);
    }
    if (static_cast<long long>(values.size()) != r.count()) {
        err += report("NMatrix::NMatrix", kValueCount);
    }
    return r;
}

Matrix copy_of(long long rows, long long columns, const std::vector<double>* values,
               std::string& err) {
    // A null pointer acts as an empty list, so it is reported unless the matrix has a count of 0.
    if (values == nullptr) {
        return from_values(rows, columns, {}, err);
    }
    return from_values(rows, columns, *values, err);
}

std::vector<double> to_std_vector(const Matrix& m) {
    return m.elements(m.visited());
}

// A null values pointer leaves the vector as zero set it. Otherwise values must hold at least n
// entries, since n alone bounds the loop.
Matrix vector_of(long long n, int code, const std::vector<double>* values, std::string& err) {
    Matrix r = new_vector(n, code, nullptr, 0, err);
    zero(r);
    for (long long k = 0; values != nullptr && k < n; ++k) {
        r.set(k, (*values)[static_cast<std::size_t>(k)]);
    }
    return r;
}

// Only the lengths have to agree; unlike dot, rows and columns are not looked at. A mismatch gives
// NaN, and two empty vectors give 0.
double dot_any(const Matrix& first, const Matrix& second, std::string& err) {
    if (first.length() != second.length()) {
        err += report(location(first.class_name, "Dot"), kDotLengths);
        return std::numeric_limits<double>::quiet_NaN();
    }
    double sum = 0.0;
    for (long long k = 0; k < first.length(); ++k) {
        sum = sum + first.read(k) * second.read(k);
    }
    return sum;
}

// Block, offset, shape and ownership move together, so the owns flag stays with the block it
// describes. No element is copied, and class_name stays with each object.
void exchange(Matrix& a, Matrix& b) {
    std::swap(a.block, b.block);
    std::swap(a.offset, b.offset);
    std::swap(a.rows, b.rows);
    std::swap(a.columns, b.columns);
    std::swap(a.owns, b.owns);
}

}  // namespace norvalin_model

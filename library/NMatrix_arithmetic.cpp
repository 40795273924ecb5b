// SPDX-License-Identifier: MIT
// NMatrix: element-wise arithmetic, the product, the operators, comparison and the
// reductions.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "NMatrix.h"
#include "detail/elementwise.h"
#include "detail/product.h"
#include "detail/variants.h"
#include "internal.h"
#include "reports.h"

namespace Norvalin {

using internal::same_shape;
using internal::stored_count;
using internal::zero;

namespace {

/// Shared body of Add, Sub and Hadamard: the same shape test, report and element loop.
int elementwise(NMatrix& out, const NMatrix& a, const NMatrix& b, const reports::Report& refusal,
                kernels::ElementwiseFn kernel) {
    // The three shapes must agree exactly, since nothing here resizes out. On a mismatch the
    // return comes before the kernel, so out keeps its elements.
    if (b.rows != a.rows || out.rows != b.rows || b.columns != a.columns ||
        out.columns != b.columns) {
        reports::write(out, refusal);
        return 1;
    }
    // A receiver with 0 or fewer rows or columns has no element to write, also when both
    // dimensions are negative and their product is not.
    const std::size_t n = out.rows > 0 && out.columns > 0 ? stored_count(out) : 0;
    // The compound operators += and -= pass the same matrix as out and a, so a kernel given here
    // must accept out.data equal to a.data.
    kernel(out.data, a.data, b.data, static_cast<long long>(n));
    return 0;
}

/// Shared body of both Multi forms: out = a x b on at most `threads` threads (1: the
/// calling thread only; 0 or less: the OpenMP runtime's default).
int product(NMatrix& out, const NMatrix& a, const NMatrix& b, int threads) {
    // For a of 2 x 3 and b of 3 x 4, out must already be 2 x 4.
    if (out.rows != a.rows || out.columns != b.columns || a.columns != b.rows) {
        reports::write(out, reports::kMulti);
        return 1;
    }
    // The braces hold the rows of the result, the length shared by a and b, and the columns of the
    // result: {2, 3, 4} for a 2 x 3 by 3 x 4 product.
    kernels::product(out.data, a.data, b.data, {out.rows, a.columns, out.columns}, threads);
    return 0;
}

}  // namespace

int NMatrix::Add(const NMatrix& a, const NMatrix& b) {
    return elementwise(*this, a, b, reports::kAdd, kernels::add);
}

int NMatrix::Sub(const NMatrix& a, const NMatrix& b) {
    return elementwise(*this, a, b, reports::kSub, kernels::sub);
}

int NMatrix::Hadamard(const NMatrix& a, const NMatrix& b) {
    return elementwise(*this, a, b, reports::kHadamard, kernels::hadamard);
}

int NMatrix::Multi(const NMatrix& a, const NMatrix& b) {
    return product(*this, a, b, 1);
}

int NMatrix::Multi(const NMatrix& a, const NMatrix& b, int threads) {
    return product(*this, a, b, threads);
}

void NMatrix::scale_elements(double* v, std::size_t count, double x) {
    kernels::scale(v, static_cast<long long>(count), x);
}

// A refused sum still returns a matrix: 2 x 3 plus 4 x 5 gives a 4 x 5 of zeros, with the shape of
// the right operand. The report is the sign of the refusal. Add's status can be ignored because
// the shapes were compared first.
NMatrix NMatrix::operator+(const NMatrix& m) {
    NMatrix result(m.rows, m.columns, nullptr);
    if (same_shape(m, *this)) {
        result.Add(*this, m);
    } else {
        reports::write(*this, reports::kPlus);
        zero(result);
    }
    return result;
}

NMatrix NMatrix::operator-(const NMatrix& m) {
    NMatrix result(m.rows, m.columns, nullptr);
    if (same_shape(m, *this)) {
        result.Sub(*this, m);
    } else {
        reports::write(*this, reports::kMinus);
        zero(result);
    }
    return result;
}

// The result takes its rows from the left operand and its columns from m even when refused, so 2 x
// 3 times 4 x 5 gives a 2 x 5 of zeros. An accepted product runs on the calling thread.
NMatrix NMatrix::operator*(const NMatrix& m) {
    NMatrix result(rows, m.columns, nullptr);
    if (m.rows == columns) {
        result.Multi(*this, m);
    } else {
        reports::write(*this, reports::kTimes);
        zero(result);
    }
    return result;
}

// Add's status is dropped: with a different shape *this keeps its elements, and the report is what
// tells the caller.
NMatrix& NMatrix::operator+=(const NMatrix& m) {
    Add(*this, m);
    return *this;
}

NMatrix& NMatrix::operator-=(const NMatrix& m) {
    Sub(*this, m);
    return *this;
}

NMatrix& NMatrix::operator*=(double x) {
    Scalar_Product(x);
    return *this;
}

NMatrix& NMatrix::operator/=(double x) {
    kernels::divide(data, static_cast<long long>(element_count()), x);
    return *this;
}

NMatrix NMatrix::operator-() const {
    NMatrix result(*this);
    // The negation runs in place on the copy, so *this is left unchanged.
    kernels::negate(result.data, result.data, static_cast<long long>(stored_count(result)));
    return result;
}

bool NMatrix::operator==(const NMatrix& m) const {
    if (!same_shape(*this, m)) {
        return false;
    }
    const std::size_t n = element_count();
    for (std::size_t i = 0; i < n; ++i) {
        // Equality is exact, without a tolerance. A NaN equals nothing, so a matrix holding one
        // differs even from itself, while 0.0 and -0.0 match.
        if (!(data[i] == m.data[i])) {
            return false;
        }
    }
    return true;
}

double NMatrix::Sum() const {
    const std::size_t n = element_count();
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        // Elements are added in storage order; another order could round differently.
        sum = sum + data[i];
    }
    return sum;
}

double NMatrix::Trace() const {
    if (element_count() == 0) {
        return 0.0;
    }
    // A rectangular matrix uses its leading square, so a 2 x 3 has two diagonal elements.
    const std::size_t diagonal = static_cast<std::size_t>(std::min(rows, columns));
    // Rows are stored one after another, so diagonal elements lie columns + 1 apart: indexes 0 and
    // 4 in a 2 x 3.
    const std::size_t step = static_cast<std::size_t>(columns) + 1;
    double sum = 0.0;
    for (std::size_t i = 0; i < diagonal; ++i) {
        sum = sum + data[i * step];
    }
    return sum;
}

double NMatrix::Frobenius_Norm() const {
    const std::size_t n = element_count();
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = data[i];
        sum = sum + x * x;
    }
    return std::sqrt(sum);
}

double NMatrix::Max_Abs() const {
    const std::size_t n = element_count();
    double largest = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = std::fabs(data[i]);
        // A NaN would fail the comparison below and be passed over, so it is returned at once. The
        // norms rely on this to hand back a NaN.
        if (std::isnan(x)) {
            return x;
        }
        largest = x > largest ? x : largest;
    }
    return largest;
}

}  // namespace Norvalin

// SPDX-License-Identifier: MIT
// NMatrix: the element-wise functions: absolute value, square root, minimum and maximum
// of two matrices, clamping, and a function of the caller's on every element.
#include <cmath>
#include <cstddef>

#include "NMatrix.h"
#include "detail/elementwise_functions.h"
#include "internal.h"
#include "reports.h"

namespace Norvalin {

using internal::same_shape;

namespace {

/// The elements the loops visit: rows * columns when both are positive, else 0 (also
/// when both dimensions are negative and their product is not).
long long visited(const NMatrix& m) {
    return m.rows > 0 && m.columns > 0 ? static_cast<long long>(internal::stored_count(m)) : 0;
}

/// Shared body of the one-operand functions: the shape test, its report, then the loop.
template <typename Loop>
int unary(NMatrix& out, const NMatrix& a, const reports::Report& refusal, Loop loop) {
    if (!same_shape(out, a)) {
        reports::write(out, refusal);
        return 1;
    }
    loop(out.data, a.data, visited(out));
    return 0;
}

/// Shared body of the two-operand functions, as Add's.
int binary(NMatrix& out, const NMatrix& a, const NMatrix& b, const reports::Report& refusal,
           void (*loop)(double*, const double*, const double*, long long)) {
    if (!same_shape(out, a) || !same_shape(out, b)) {
        reports::write(out, refusal);
        return 1;
    }
    loop(out.data, a.data, b.data, visited(out));
    return 0;
}

}  // namespace

int NMatrix::Abs(const NMatrix& a) {
    return unary(*this, a, reports::kAbs, kernels::absolute);
}

int NMatrix::Sqrt(const NMatrix& a) {
    return unary(*this, a, reports::kSqrt, kernels::root);
}

int NMatrix::Elementwise_Min(const NMatrix& a, const NMatrix& b) {
    return binary(*this, a, b, reports::kElementwiseMin, kernels::minimum);
}

int NMatrix::Elementwise_Max(const NMatrix& a, const NMatrix& b) {
    return binary(*this, a, b, reports::kElementwiseMax, kernels::maximum);
}

int NMatrix::Clamp(const NMatrix& a, double low, double high) {
    if (!same_shape(*this, a)) {
        reports::write(*this, reports::kClamp);
        return 1;
    }
    if (!(low <= high)) {  // also when either bound is NaN
        reports::write(*this, reports::kClampBounds);
        return 1;
    }
    kernels::clamp(data, a.data, visited(*this), low, high);
    return 0;
}

int NMatrix::Apply(const NMatrix& a, const std::function<double(double)>& function) {
    if (!same_shape(*this, a)) {
        reports::write(*this, reports::kApply);
        return 1;
    }
    if (!function) {
        reports::write(*this, reports::kApplyEmpty);
        return 1;
    }
    const long long n = visited(*this);
    for (long long i = 0; i < n; ++i) {
        data[i] = function(a.data[i]);
    }
    return 0;
}

}  // namespace Norvalin

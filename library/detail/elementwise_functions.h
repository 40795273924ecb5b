// SPDX-License-Identifier: MIT
// Norvalin internal: the loops of the element-wise functions that IEEE 754 specifies
// exactly. Not installed, not part of the public interface.
//
// Purpose
//   absolute  out[i] = |a[i]|: the sign bit cleared (a NaN keeps its payload)
//   root      out[i] = the correctly rounded square root of a[i] (-0.0 gives -0.0, a
//             negative number NaN)
//   minimum   out[i] = the IEEE 754-2019 minimum of a[i] and b[i]
//   maximum   out[i] = the IEEE 754-2019 maximum of a[i] and b[i]
//   clamp     out[i] = minimum(maximum(a[i], low), high)
//   The minimum and maximum order -0.0 below +0.0 and give the NaN of a NaN operand,
//   a[i]'s when both are NaN (so a NaN element of clamp stays that NaN).
//
// Arguments
//   out, a, b   arrays of at least `count` elements; out may be a and/or b, other partial
//               overlaps are not allowed.
//   count       the number of elements; 0 or less touches nothing.
//   low, high   clamp's bounds, low <= high and neither NaN (the caller checks).
//
// Refusal
//   None.
//
// Order of operations
//   One exactly specified operation (or comparison) per element in increasing i; no
//   element depends on another, so vectorised code gives the same bits.
#ifndef NORVALIN_DETAIL_ELEMENTWISE_FUNCTIONS_H
#define NORVALIN_DETAIL_ELEMENTWISE_FUNCTIONS_H

#include <cmath>
#include <cstdint>
#include <cstring>

namespace Norvalin {
namespace kernels {

/// x when take_x, else y, as a selection of bits by a mask, which compilers keep free of
/// branches (a conditional expression becomes a branch there).
inline double select(bool take_x, double x, double y) {
    std::uint64_t bx, by;
    std::memcpy(&bx, &x, sizeof bx);
    std::memcpy(&by, &y, sizeof by);
    const std::uint64_t mask = 0 - static_cast<std::uint64_t>(take_x);
    const std::uint64_t r = (bx & mask) | (by & ~mask);
    double out;
    std::memcpy(&out, &r, sizeof out);
    return out;
}

/// The IEEE 754-2019 minimum of x and y: x's NaN, else y's NaN, else the smaller, -0.0
/// below +0.0. One selection between x and y, its condition combined without branches
/// (& and |, not && and ||), so that the loops over arrays vectorise.
inline double minimum_of(double x, double y) {
    return select((x < y) | (x != x) | ((x == y) & std::signbit(x)), x, y);
}

/// The IEEE 754-2019 maximum of x and y: x's NaN, else y's NaN, else the larger, +0.0
/// above -0.0; as minimum_of.
inline double maximum_of(double x, double y) {
    return select((x > y) | (x != x) | ((x == y) & !std::signbit(x)), x, y);
}

void absolute(double* out, const double* a, long long count);
void root(double* out, const double* a, long long count);
void minimum(double* out, const double* a, const double* b, long long count);
void maximum(double* out, const double* a, const double* b, long long count);
void clamp(double* out, const double* a, long long count, double low, double high);

}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_ELEMENTWISE_FUNCTIONS_H

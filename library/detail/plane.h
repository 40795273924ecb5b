// SPDX-License-Identifier: MIT
// Norvalin internal: the two scalar primitives the decompositions share, written from
// sqrt and the basic operations only, so that their bits do not depend on the maths
// library. Not installed, not part of the public interface.
//
// Purpose
//   pythagoras    sqrt(a^2 + b^2) without overflow or harmful underflow.
//   plane_rotation  c = a / r, s = b / r, r = pythagoras(a, b), accurate for tiny a, b.
//   scaled_norm   the 2-norm of x[0 .. n-1] without overflow or harmful underflow.
//
// Arguments
//   a, b   any doubles; x, n an array of n >= 0 elements, read.
//
// Refusal
//   None. NaN operands give NaN (the callers refuse non-finite operands beforehand).
//
// Order of operations
//   pythagoras: p = max(|a|, |b|), q = min(|a|, |b|); 0 when p == 0, else
//     p * sqrt(1 + (q / p)^2).
//   plane_rotation: (1, 0, 0) when a = b = 0; when max(|a|, |b|) < 2^-900, the rotation
//     of a 2^600 and b 2^600 (exact products) with r multiplied by 2^-600 (c and s made
//     of subnormal numbers are not a rotation); else c = a / r, s = b / r.
//   scaled_norm: s = the largest |x[i]| in increasing i; 0 when s == 0; else
//     s * sqrt(sum from 0.0 of (x[i] / s)^2 in increasing i).
#ifndef NORVALIN_DETAIL_PLANE_H
#define NORVALIN_DETAIL_PLANE_H

#include <cmath>

namespace Norvalin {
namespace kernels {

inline double pythagoras(double a, double b) {
    const double x = std::fabs(a);
    const double y = std::fabs(b);
    const double p = x >= y ? x : y;
    const double q = x >= y ? y : x;
    if (p == 0.0) {
        return 0.0;
    }
    const double r = q / p;
    return p * std::sqrt(1.0 + r * r);
}

/// A plane rotation and the length it leaves (plane_rotation).
struct Plane {
    double c, s, r;
};

inline Plane plane_rotation(double a, double b) {
    const double x = std::fabs(a);
    const double y = std::fabs(b);
    const double big = x >= y ? x : y;
    if (big == 0.0) {
        return {1.0, 0.0, 0.0};
    }
    if (big < 0x1p-900) {
        const Plane p = plane_rotation(a * 0x1p600, b * 0x1p600);
        return {p.c, p.s, p.r * 0x1p-600};
    }
    const double r = pythagoras(a, b);
    return {a / r, b / r, r};
}

inline double scaled_norm(const double* x, int n) {
    double s = 0.0;
    for (int i = 0; i < n; ++i) {
        const double v = std::fabs(x[i]);
        if (v > s) {
            s = v;
        }
    }
    if (s == 0.0) {
        return 0.0;
    }
    double q = 0.0;
    for (int i = 0; i < n; ++i) {
        const double r = x[i] / s;
        q = q + r * r;
    }
    return s * std::sqrt(q);
}

}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_PLANE_H

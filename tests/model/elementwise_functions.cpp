// SPDX-License-Identifier: MIT
// Reference model: Abs, Sqrt, Elementwise_Min, Elementwise_Max, Clamp and Apply.
#include <cmath>
#include <string>

#include "operations.h"
#include "texts.h"

namespace norvalin_model {

// Computes the expected results and refusal reports of the elementwise operations. A call is
// tested for matching shapes, and for a clamp its bounds, before any element is written; a refusal
// appends one report to err and returns 1, an accepted call fills the visited elements in
// increasing index and returns 0. The minimum and maximum settle NaN and signed zeros themselves
// and also serve, nested, for the clamp. A caller's own function follows the same course.
const char* name_of(Function f) {
    switch (f) {
        case Function::Abs:
            return "Abs";
        case Function::Sqrt:
            return "Sqrt";
        case Function::Min:
            return "Elementwise_Min";
        case Function::Max:
            return "Elementwise_Max";
        case Function::Clamp:
            break;
    }
    return "Clamp";
}

double ieee_minimum(double x, double y) {
    if (std::isnan(x) || std::isnan(y)) {
        return std::isnan(x) ? x : y;
    }
    if (x < y || y < x) {
        return x < y ? x : y;
    }
    return std::signbit(y) ? y : x;  // equal: -0.0 is the smaller zero
}

double ieee_maximum(double x, double y) {
    if (std::isnan(x) || std::isnan(y)) {
        return std::isnan(x) ? x : y;
    }
    if (x < y || y < x) {
        return x < y ? y : x;
    }
    return std::signbit(y) ? x : y;  // equal: +0.0 is the larger zero
}

bool refuses_function(const Matrix& out, const Matrix& a, const Matrix& b, Function f, double low,
                      double high) {
    const bool two = f == Function::Min || f == Function::Max;
    // b counts only for Min and Max. The bounds test is negated so that a NaN bound is refused
    // too; low == high is accepted.
    return !same_shape(out, a) || (two && !same_shape(out, b)) ||
           (f == Function::Clamp && !(low <= high));
}

int function(Matrix& out, Matrix a, Matrix b, Function f, double low, double high,
             std::string& err) {
    if (refuses_function(out, a, b, f, low, high)) {
        const bool two = f == Function::Min || f == Function::Max;
        // Shapes are tested again to pick the text: when both shapes and bounds are wrong, the
        // sizes are reported.
        const bool shapes = same_shape(out, a) && (!two || same_shape(out, b));
        err += report(location(out.class_name, name_of(f)), shapes ? kClampBounds : kSizes);
        return 1;
    }
    for (long long k = 0; k < out.visited(); ++k) {
        const double x = a.get(k);
        double r = x;
        if (f == Function::Abs) {
            r = std::fabs(x);
        } else if (f == Function::Sqrt) {
            r = std::sqrt(x);
        } else if (f == Function::Min) {
            r = ieee_minimum(x, b.get(k));
        } else if (f == Function::Max) {
            r = ieee_maximum(x, b.get(k));
        } else {
            // A NaN x passes through both calls unchanged, and -0.0 clamped to [0.0, 1.0] becomes
            // +0.0.
            r = ieee_minimum(ieee_maximum(x, low), high);
        }
        out.set(k, r);
    }
    return 0;
}

int apply(Matrix& out, Matrix a, double (*f)(double), bool given, std::string& err) {
    if (!same_shape(out, a)) {
        err += report(location(out.class_name, "Apply"), kSizes);
        return 1;
    }
    if (!given) {
        err += report(location(out.class_name, "Apply"), kNoFunction);
        return 1;
    }
    for (long long k = 0; k < out.visited(); ++k) {
        out.set(k, f(a.get(k)));
    }
    return 0;
}

}  // namespace norvalin_model

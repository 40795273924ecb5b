// SPDX-License-Identifier: MIT
#include "distance.h"

namespace geometry {

double distance(const double (&a)[3], const double (&b)[3]) {
    double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    // v wraps d instead of copying it, so d must outlive the Norm call.
    Norvalin::NVector v(3, 1, d);
    return v.Norm();
}

}  // namespace geometry

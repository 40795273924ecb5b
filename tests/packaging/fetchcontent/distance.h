// SPDX-License-Identifier: MIT
// The library that uses Norvalin: its header shows Norvalin's in its interface.
#ifndef GEOMETRY_DISTANCE_H
#define GEOMETRY_DISTANCE_H

#include <NVector.h>

namespace geometry {

// Euclidean distance of two points in space, computed with Norvalin.
double distance(const double (&a)[3], const double (&b)[3]);

}  // namespace geometry

#endif  // GEOMETRY_DISTANCE_H

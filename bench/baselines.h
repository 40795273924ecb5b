// SPDX-License-Identifier: MIT
// Products of other libraries, compiled only when the library is found. Each computes
// c = a x b for row-major n x n matrices on one thread, in that library's own order of
// operations (so with other bits than Norvalin's).
#ifndef NORVALIN_BENCH_BASELINES_H
#define NORVALIN_BENCH_BASELINES_H

#include <string>

namespace baseline {

void eigen_product(double* c, const double* a, const double* b, int n);
std::string eigen_description();

void openblas_product(double* c, const double* a, const double* b, int n);
std::string openblas_description();

}  // namespace baseline

#endif  // NORVALIN_BENCH_BASELINES_H

// SPDX-License-Identifier: MIT
// Products of other libraries, compiled only when the library is found. Each computes
// c = a x b for row-major m x n times n x p matrices on `threads` threads, in that
// library's own order of operations (so with other bits than Norvalin's).
#ifndef NORVALIN_BENCH_BASELINES_H
#define NORVALIN_BENCH_BASELINES_H

#include <string>

#if defined(__GNUC__) || defined(__clang__)
#define NORVALIN_BASELINE_API __attribute__((visibility("default")))
#else
#define NORVALIN_BASELINE_API
#endif

namespace baseline {

/// Eigen compiled with -march=native (FMA included), in a shared library of its own.
NORVALIN_BASELINE_API void eigen_native_product(double* c, const double* a, const double* b, int m,
                                                int n, int p, int threads);
NORVALIN_BASELINE_API std::string eigen_native_description();
/// c = a x b for n x n row-major operands, 2 <= n <= 8, through Eigen's fixed-size
/// matrices (the size a template argument), one thread; -march=native.
NORVALIN_BASELINE_API void eigen_native_fixed_product(double* c, const double* a, const double* b,
                                                      int n);

/// Eigen compiled with the build's default flags, in a shared library of its own.
NORVALIN_BASELINE_API void eigen_default_product(double* c, const double* a, const double* b, int m,
                                                 int n, int p, int threads);
NORVALIN_BASELINE_API std::string eigen_default_description();

void openblas_product(double* c, const double* a, const double* b, int m, int n, int p,
                      int threads);
std::string openblas_description();

/// y = a x (m x n times n x 1) or, with `transposed`, y = x a (1 x m times m x n), by
/// OpenBLAS's dgemv on `threads` threads.
void openblas_gemv(double* y, const double* a, const double* x, int m, int n, bool transposed,
                   int threads);

}  // namespace baseline

#endif  // NORVALIN_BENCH_BASELINES_H

// SPDX-License-Identifier: MIT
// Compiled twice, into two shared libraries with hidden symbols, so that the Eigen code
// built with -march=native and the one built with default flags never mix:
// NORVALIN_EIGEN_VARIANT is native or default.
#include <Eigen/Core>

#include "baselines.h"

#define NORVALIN_JOIN2(a, b) a##b
#define NORVALIN_JOIN(a, b) NORVALIN_JOIN2(a, b)
#define NORVALIN_EIGEN_NAME(suffix) \
    NORVALIN_JOIN(NORVALIN_JOIN(eigen_, NORVALIN_EIGEN_VARIANT), suffix)

namespace baseline {

void NORVALIN_EIGEN_NAME(_product)(double* c, const double* a, const double* b, int m, int n, int p,
                                   int threads) {
    using RowMajor = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
    Eigen::setNbThreads(threads);
    const Eigen::Map<const RowMajor> left(a, m, n);
    const Eigen::Map<const RowMajor> right(b, n, p);
    Eigen::Map<RowMajor> product(c, m, p);
    product.noalias() = left * right;
}

std::string NORVALIN_EIGEN_NAME(_description)() {
#if defined(EIGEN_VECTORIZE_FMA)
    const char* const fma = ", FMA";
#else
    const char* const fma = ", no FMA";
#endif
    return "Eigen " + std::to_string(EIGEN_WORLD_VERSION) + "." +
           std::to_string(EIGEN_MAJOR_VERSION) + "." + std::to_string(EIGEN_MINOR_VERSION) + " (" +
           Eigen::SimdInstructionSetsInUse() + fma + ")";
}

}  // namespace baseline

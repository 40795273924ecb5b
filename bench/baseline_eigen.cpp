// SPDX-License-Identifier: MIT
#define EIGEN_DONT_PARALLELIZE
#include <Eigen/Core>

#include "baselines.h"

namespace baseline {

void eigen_product(double* c, const double* a, const double* b, int n) {
    using RowMajor = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
    const Eigen::Map<const RowMajor> left(a, n, n);
    const Eigen::Map<const RowMajor> right(b, n, n);
    Eigen::Map<RowMajor> product(c, n, n);
    product.noalias() = left * right;
}

std::string eigen_description() {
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

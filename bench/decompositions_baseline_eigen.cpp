// SPDX-License-Identifier: MIT
#define EIGEN_DONT_PARALLELIZE
#include <Eigen/Core>
#include <Eigen/Eigenvalues>
#include <Eigen/SVD>

#include "decompositions_baselines.h"

namespace decompositions_baseline {

using RowMajor = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

// The solvers copy the mapped matrix into their own column-major storage, as a user's
// call would.
void eigen_self_adjoint(double* a, double* w, int n) {
    const Eigen::Map<const RowMajor> matrix(a, n, n);
    const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(matrix, Eigen::ComputeEigenvectors);
    Eigen::Map<Eigen::VectorXd>(w, n) = solver.eigenvalues();
}

void eigen_bdcsvd(double* a, double* w, int n) {
    const Eigen::Map<const RowMajor> matrix(a, n, n);
    const Eigen::BDCSVD<Eigen::MatrixXd> svd(matrix, Eigen::ComputeThinU | Eigen::ComputeThinV);
    Eigen::Map<Eigen::VectorXd>(w, n) = svd.singularValues();
}

}  // namespace decompositions_baseline

// SPDX-License-Identifier: MIT
#define EIGEN_DONT_PARALLELIZE
#include <Eigen/Cholesky>
#include <Eigen/Core>
#include <Eigen/LU>

#include "solvers_baselines.h"

namespace solvers_baseline {

using RowMajor = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

// The decompositions copy the mapped matrix into their own column-major storage, as a
// user's call would.
void eigen_partial_piv_lu(double* a, double* b, int n) {
    const Eigen::Map<const RowMajor> matrix(a, n, n);
    Eigen::Map<Eigen::VectorXd> rhs(b, n);
    const Eigen::PartialPivLU<Eigen::MatrixXd> lu(matrix);
    rhs = lu.solve(rhs);
}

void eigen_llt(double* a, int n) {
    const Eigen::Map<const RowMajor> matrix(a, n, n);
    const Eigen::LLT<Eigen::MatrixXd> llt(matrix);
    if (llt.info() != Eigen::Success) {
        a[0] = 0.0;
    }
}

}  // namespace solvers_baseline

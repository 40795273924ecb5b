// SPDX-License-Identifier: MIT
#define EIGEN_DONT_PARALLELIZE
#include <Eigen/Cholesky>
#include <Eigen/Core>
#include <Eigen/LU>
#include <Eigen/QR>

#include "solvers_baselines.h"

namespace solvers_baseline {

using RowMajor = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

// The decompositions copy the mapped matrix into their own column-major storage, as a
// user's call would.
void eigen_solve(double* a, double* b, int n, int k) {
    const Eigen::PartialPivLU<Eigen::MatrixXd> lu(Eigen::Map<const RowMajor>(a, n, n));
    // b holds n x k values row by row, one right-hand side per column, and receives the solution
    // in place.
    Eigen::Map<RowMajor> rhs(b, n, k);
    rhs = lu.solve(rhs);
}

void eigen_inverse(double* a, int n) {
    Eigen::Map<RowMajor> matrix(a, n, n);
    const Eigen::PartialPivLU<Eigen::MatrixXd> lu(matrix);
    // lu holds its own copy of the factors, so the result can overwrite the matrix they came from.
    matrix = lu.inverse();
}

void eigen_least_squares(double* a, double* b, int m, int n) {
    const Eigen::HouseholderQR<Eigen::MatrixXd> qr(Eigen::Map<const RowMajor>(a, m, n));
    // Evaluated into its own vector first, since the n results go over the start of the m values
    // being solved for; b's elements from n on keep their old values.
    const Eigen::VectorXd x = qr.solve(Eigen::Map<const Eigen::VectorXd>(b, m));
    Eigen::Map<Eigen::VectorXd>(b, n) = x;
}

void eigen_cholesky(double* a, int n) {
    const Eigen::LLT<Eigen::MatrixXd> llt(Eigen::Map<const RowMajor>(a, n, n));
    if (llt.info() != Eigen::Success) {
        // The factor stays in llt. a changes only when the factorization fails, as for a matrix
        // that isn't positive definite.
        a[0] = 0.0;
    }
}

void eigen_cholesky_solve(double* a, double* b, int n) {
    const Eigen::LLT<Eigen::MatrixXd> llt(Eigen::Map<const RowMajor>(a, n, n));
    Eigen::Map<Eigen::VectorXd> rhs(b, n);
    rhs = llt.solve(rhs);
}

double eigen_determinant(double* a, int n) {
    return Eigen::PartialPivLU<Eigen::MatrixXd>(Eigen::Map<const RowMajor>(a, n, n)).determinant();
}

}  // namespace solvers_baseline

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

}  // namespace solvers_baseline

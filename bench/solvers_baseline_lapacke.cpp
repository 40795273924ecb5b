// SPDX-License-Identifier: MIT
#include <cblas.h>
#include <lapacke.h>

#include <cstddef>
#include <vector>

#include "solvers_baselines.h"

namespace solvers_baseline {

namespace {
void one_thread() {
    static const bool once = [] {
        openblas_set_num_threads(1);
        return true;
    }();
    (void)once;
}

std::vector<lapack_int> pivots_for(int n) {
    one_thread();
    return std::vector<lapack_int>(static_cast<std::size_t>(n));
}
}  // namespace

void lapacke_solve(double* a, double* b, int n, int k) {
    std::vector<lapack_int> pivots = pivots_for(n);
    LAPACKE_dgesv(LAPACK_COL_MAJOR, n, k, a, n, pivots.data(), b, n);
}

void lapacke_inverse(double* a, int n) {
    std::vector<lapack_int> pivots = pivots_for(n);
    if (LAPACKE_dgetrf(LAPACK_COL_MAJOR, n, n, a, n, pivots.data()) == 0) {
        LAPACKE_dgetri(LAPACK_COL_MAJOR, n, a, n, pivots.data());
    }
}

void lapacke_least_squares(double* a, double* b, int m, int n) {
    one_thread();
    LAPACKE_dgels(LAPACK_COL_MAJOR, 'N', m, n, 1, a, m, b, m);
}

void lapacke_cholesky(double* a, int n) {
    one_thread();
    LAPACKE_dpotrf(LAPACK_COL_MAJOR, 'L', n, a, n);
}

void lapacke_cholesky_solve(double* a, double* b, int n) {
    one_thread();
    LAPACKE_dposv(LAPACK_COL_MAJOR, 'L', n, 1, a, n, b, n);
}

double lapacke_determinant(double* a, int n) {
    std::vector<lapack_int> pivots = pivots_for(n);
    const lapack_int info = LAPACKE_dgetrf(LAPACK_COL_MAJOR, n, n, a, n, pivots.data());
    if (info < 0) {
        return 0.0;
    }
    double determinant = 1.0;
    for (int i = 0; i < n; ++i) {
        determinant *= a[static_cast<std::size_t>(i) * n + i];
        if (pivots[static_cast<std::size_t>(i)] != i + 1) {
            determinant = -determinant;
        }
    }
    return determinant;
}

}  // namespace solvers_baseline

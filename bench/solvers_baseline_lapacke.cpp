// SPDX-License-Identifier: MIT
#include <cblas.h>
#include <lapacke.h>

#include <vector>

#include "solvers_baselines.h"

namespace solvers_baseline {

namespace {
// OpenBLAS's thread count is process-wide, so the static initializer sets it once, at the first
// call from a wrapper below.
void one_thread() {
    static const bool once = [] {
        openblas_set_num_threads(1);
        return true;
    }();
    (void)once;
}
}  // namespace

void lapacke_dgesv(double* a, double* b, int n) {
    one_thread();
    std::vector<lapack_int> pivots(static_cast<std::size_t>(n));
    LAPACKE_dgesv(LAPACK_COL_MAJOR, n, 1, a, n, pivots.data(), b, n);
}

void lapacke_dpotrf(double* a, int n) {
    one_thread();
    LAPACKE_dpotrf(LAPACK_COL_MAJOR, 'L', n, a, n);
}

void lapacke_dgesv_square(double* a, double* b, int n) {
    one_thread();
    std::vector<lapack_int> pivots(static_cast<std::size_t>(n));
    LAPACKE_dgesv(LAPACK_COL_MAJOR, n, n, a, n, pivots.data(), b, n);
}

void lapacke_inverse(double* a, int n) {
    one_thread();
    std::vector<lapack_int> pivots(static_cast<std::size_t>(n));
    // dgetri needs dgetrf's factors and pivots and is skipped when a is singular. Inverting the
    // transpose and reading it back row by row gives a's own inverse.
    if (LAPACKE_dgetrf(LAPACK_COL_MAJOR, n, n, a, n, pivots.data()) == 0) {
        LAPACKE_dgetri(LAPACK_COL_MAJOR, n, a, n, pivots.data());
    }
}

void lapacke_dgels(double* a, double* b, int m, int n) {
    one_thread();
    // For a 100 x 10 a, LAPACK gets 10 rows, 100 columns and leading dimension 10; b's is 100, as
    // b enters with m values.
    LAPACKE_dgels(LAPACK_COL_MAJOR, 'T', n, m, 1, a, n, b, m);
}

}  // namespace solvers_baseline

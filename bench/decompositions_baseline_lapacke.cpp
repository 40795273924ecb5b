// SPDX-License-Identifier: MIT
#include <cblas.h>
#include <lapacke.h>

#include <cstddef>
#include <vector>

#include "decompositions_baselines.h"

namespace decompositions_baseline {

namespace {
void one_thread() {
    static const bool once = [] {
        openblas_set_num_threads(1);
        return true;
    }();
    (void)once;
}
}  // namespace

// A symmetric row-major array is its own column-major form; for the SVD, LAPACK sees a's
// transpose, which has the same singular values and the same work.
void lapacke_dsyevd(double* a, double* w, int n) {
    one_thread();
    LAPACKE_dsyevd(LAPACK_COL_MAJOR, 'V', 'L', n, a, n, w);
}

void lapacke_dgesdd(double* a, double* w, int n) {
    one_thread();
    const std::size_t count = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    std::vector<double> u(count), vt(count);
    LAPACKE_dgesdd(LAPACK_COL_MAJOR, 'S', n, n, a, n, w, u.data(), n, vt.data(), n);
}

}  // namespace decompositions_baseline

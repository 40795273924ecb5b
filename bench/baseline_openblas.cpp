// SPDX-License-Identifier: MIT
#include <cblas.h>

#include "baselines.h"

namespace baseline {

void openblas_product(double* c, const double* a, const double* b, int n) {
    static const bool single_thread = [] {
        openblas_set_num_threads(1);
        return true;
    }();
    (void)single_thread;
    cblas_dgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, n, n, n, 1.0, a, n, b, n, 0.0, c, n);
}

std::string openblas_description() {
    return openblas_get_config();
}

}  // namespace baseline

// SPDX-License-Identifier: MIT
#include <cblas.h>

#include "baselines.h"

namespace baseline {

void openblas_product(double* c, const double* a, const double* b, int m, int n, int p,
                      int threads) {
    static int current = 0;
    if (threads != current) {
        openblas_set_num_threads(threads);
        current = threads;
    }
    cblas_dgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, m, p, n, 1.0, a, n, b, p, 0.0, c, p);
}

std::string openblas_description() {
    return std::string(openblas_get_config()) + "; core " + openblas_get_corename();
}

}  // namespace baseline

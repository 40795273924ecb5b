// SPDX-License-Identifier: MIT
#include <cblas.h>

#include "baselines.h"

namespace baseline {

namespace {
void set_threads(int threads) {
    static int current = 0;
    // The static holds the last count passed on, so repeated calls with the same count skip
    // OpenBLAS; it starts at 0, so a first request for 1 thread still goes through.
    if (threads != current) {
        openblas_set_num_threads(threads);
        current = threads;
    }
}
}  // namespace

void openblas_product(double* c, const double* a, const double* b, int m, int n, int p,
                      int threads) {
    set_threads(threads);
    cblas_dgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, m, p, n, 1.0, a, n, b, p, 0.0, c, p);
}

void openblas_gemv(double* y, const double* a, const double* x, int m, int n, bool transposed,
                   int threads) {
    set_threads(threads);
    // m and n describe a as stored in both cases, so with transposed x has m elements and y has n.
    cblas_dgemv(CblasRowMajor, transposed ? CblasTrans : CblasNoTrans, m, n, 1.0, a, n, x, 1, 0.0,
                y, 1);
}

std::string openblas_description() {
    return std::string(openblas_get_config()) + "; core " + openblas_get_corename();
}

}  // namespace baseline

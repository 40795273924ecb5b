// SPDX-License-Identifier: MIT
// Eigen's fixed-size product for n = 2 to 8, compiled into the -march=native baseline
// library only (a shared library with hidden symbols, as baseline_eigen.cpp).
#include <Eigen/Core>

#include "baselines.h"

namespace baseline {

namespace {
template <int N>
void fixed(double* c, const double* a, const double* b) {
    using Square = Eigen::Matrix<double, N, N, Eigen::RowMajor>;
    Eigen::Map<Square>(c).noalias() = Eigen::Map<const Square>(a) * Eigen::Map<const Square>(b);
}
}  // namespace

void eigen_native_fixed_product(double* c, const double* a, const double* b, int n) {
    switch (n) {
        case 2: fixed<2>(c, a, b); break;
        case 3: fixed<3>(c, a, b); break;
        case 4: fixed<4>(c, a, b); break;
        case 5: fixed<5>(c, a, b); break;
        case 6: fixed<6>(c, a, b); break;
        case 7: fixed<7>(c, a, b); break;
        case 8: fixed<8>(c, a, b); break;
        default: break;
    }
}

}  // namespace baseline

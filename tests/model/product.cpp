// SPDX-License-Identifier: MIT
#include "product.h"

#include <cstddef>

namespace norvalin_model {

// Forms row-major products with a plain triple loop. The vector form sizes its result and leaves
// the arithmetic to the pointer form; subtract_product runs that same loop into a temporary, so
// the sums it takes from c match those of product bit for bit.
void product(double* out, const double* a, const double* b, int m, int n, int p) {
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < p; ++j) {
            double sum = 0.0;
            for (int k = 0; k < n; ++k) {
                const double term =
                    a[static_cast<std::size_t>(i) * n + k] * b[static_cast<std::size_t>(k) * p + j];
                sum = sum + term;
            }
            out[static_cast<std::size_t>(i) * p + j] = sum;
        }
    }
}

std::vector<double> product(const std::vector<double>& a, const std::vector<double>& b, int m,
                            int n, int p) {
    std::vector<double> out(m > 0 && p > 0 ? static_cast<std::size_t>(m) * p : 0);
    if (!out.empty()) {
        product(out.data(), a.data(), b.data(), m, n, p);
    }
    return out;
}

void subtract_product(double* c, int ldc, const double* a, const double* b, int m, int n, int p) {
    // Must come before the allocation: a negative m or p cast to size_t would ask for an enormous
    // vector.
    if (m <= 0 || p <= 0) {
        return;
    }
    std::vector<double> sums(static_cast<std::size_t>(m) * p);
    product(sums.data(), a, b, m, n, p);
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < p; ++j) {
            // Only c is strided by ldc. With p = 3 and ldc = 5, element (1, 2) is c[7] but
            // sums[5].
            double& target = c[static_cast<std::size_t>(i) * ldc + j];
            target = target - sums[static_cast<std::size_t>(i) * p + j];
        }
    }
}

}  // namespace norvalin_model

// SPDX-License-Identifier: MIT
// Norvalin internal: back substitution (back_substitution.h).
#include "back_substitution.h"

#include "arrays.h"

namespace Norvalin {
namespace kernels {

void back_substitute(const double* r, int n, int lda, double* x, int k) {
    for (int i = n - 1; i >= 0; --i) {
        double* xi = row_of(x, i, k);
        const double* ri = row_of(r, i, lda);
        for (int j = i + 1; j < n; ++j) {
            const double* xj = row_of(x, j, k);
            for (int c = 0; c < k; ++c) {
                xi[c] = xi[c] - ri[j] * xj[c];
            }
        }
        for (int c = 0; c < k; ++c) {
            xi[c] = xi[c] / ri[i];
        }
    }
}

}  // namespace kernels
}  // namespace Norvalin

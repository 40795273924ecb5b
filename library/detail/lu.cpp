// SPDX-License-Identifier: MIT
// Norvalin internal: LU factorisation with partial pivoting (lu.h).
#include "lu.h"

#include <algorithm>
#include <cmath>

#include "arrays.h"
#include "back_substitution.h"
#include "trailing_update.h"

namespace Norvalin {
namespace kernels {

namespace {

/// The first row i >= j, in increasing order, whose element in column j is NaN; n when
/// there is none.
int first_nan(const double* a, int lda, int j, int n) {
    int i = j;
    while (i < n && !std::isnan(row_of(a, i, lda)[j])) {
        ++i;
    }
    return i;
}

}  // namespace

int lu_factor(double* a, int n, int lda, int* pivots) {
    UpdateScratch scratch(n);
    int interchanges = 0;
    for (int j0 = 0; j0 < n; j0 += kPanel) {
        const int depth = std::min(kPanel, n - j0);
        const int j1 = j0 + depth;
        for (int j = j0; j < j1; ++j) {
            int pivot_row = j;
            double largest = std::fabs(row_of(a, j, lda)[j]);
            for (int i = j + 1; i < n; ++i) {
                const double magnitude = std::fabs(row_of(a, i, lda)[j]);
                if (magnitude > largest) {
                    largest = magnitude;
                    pivot_row = i;
                }
            }
            if (row_of(a, pivot_row, lda)[j] == 0.0) {
                // Every candidate is zero or NaN: the first NaN is the pivot, so that it
                // propagates. Only a column of zeros is singular whatever a NaN stands for.
                pivot_row = first_nan(a, lda, j, n);
                if (pivot_row == n) {
                    pivots[j] = j;
                    return -1;
                }
            }
            pivots[j] = pivot_row;
            double* u = row_of(a, j, lda);
            if (pivot_row != j) {
                std::swap_ranges(u, u + n, row_of(a, pivot_row, lda));
                ++interchanges;
            }
            const double pivot = u[j];
            for (int i = j + 1; i < n; ++i) {
                double* row = row_of(a, i, lda);
                const double l = row[j] / pivot;
                row[j] = l;
                for (int c = j + 1; c < j1; ++c) {
                    row[c] = row[c] - l * u[c];
                }
            }
        }
        if (j1 == n) {
            break;
        }
        for (int r = j0 + 1; r < j1; ++r) {
            double* row = row_of(a, r, lda);
            for (int k = j0; k < r; ++k) {
                const double l = row[k];
                const double* u = row_of(a, k, lda);
                for (int c = j1; c < n; ++c) {
                    row[c] = row[c] - l * u[c];
                }
            }
        }
        trailing_update(a, n, lda, j0, depth, false, scratch);
    }
    return interchanges;
}

void lu_substitute(const double* lu, int n, int lda, const int* pivots, double* x, int k) {
    for (int j = 0; j < n; ++j) {
        if (pivots[j] != j) {
            std::swap_ranges(row_of(x, j, k), row_of(x, j, k) + k, row_of(x, pivots[j], k));
        }
    }
    forward_substitute(lu, n, lda, x, k);
    back_substitute(lu, n, lda, x, k);
}

double lu_determinant(const double* lu, int n, int lda, int interchanges) {
    double product = 1.0;
    for (int i = 0; i < n; ++i) {
        product = product * row_of(lu, i, lda)[i];
    }
    return interchanges % 2 == 0 ? product : -product;
}

}  // namespace kernels
}  // namespace Norvalin

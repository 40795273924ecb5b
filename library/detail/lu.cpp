// SPDX-License-Identifier: MIT
// Norvalin internal: LU factorisation with partial pivoting (lu.h).
#include "lu.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>

#include "arrays.h"
#include "back_substitution.h"
#include "trailing_update.h"
#include "variants.h"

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

/// The buffers of the panels' inner updates, for halves of at most kPanel / 2 columns:
/// n x kPanel / 2 doubles for the left factor and for the product, kPanel / 2 squared
/// for the right factor. Allocated only when a panel is wider than kPanelLeaf.
struct PanelBuffers {
    std::unique_ptr<double[]> left, right, product;
    explicit PanelBuffers(int n) {
        if (n > kPanelLeaf) {
            const std::size_t half = kPanel / 2;
            left.reset(new double[static_cast<std::size_t>(n) * half]);
            right.reset(new double[half * half]);
            product.reset(new double[static_cast<std::size_t>(n) * half]);
        }
    }
};

/// For each row r from j0 + 1 to h - 1 in increasing order and each k from j0 to r - 1
/// in increasing order: a(r, c) = a(r, c) - a(r, k) * a(k, c) for c in c0 .. c1 - 1.
void solve_rows(double* a, int lda, int j0, int h, int c0, int c1) {
    for (int r = j0 + 1; r < h; ++r) {
        double* row = row_of(a, r, lda);
        int k = j0;
        // Four steps of k per pass over the row: each element still subtracts its
        // products one at a time in increasing k.
        for (; k + 4 <= r; k += 4) {
            const double l0 = row[k], l1 = row[k + 1], l2 = row[k + 2], l3 = row[k + 3];
            const double* u0 = row_of(a, k, lda);
            const double* u1 = row_of(a, k + 1, lda);
            const double* u2 = row_of(a, k + 2, lda);
            const double* u3 = row_of(a, k + 3, lda);
            for (int c = c0; c < c1; ++c) {
                row[c] = row[c] - l0 * u0[c] - l1 * u1[c] - l2 * u2[c] - l3 * u3[c];
            }
        }
        for (; k < r; ++k) {
            const double l = row[k];
            const double* u = row_of(a, k, lda);
            for (int c = c0; c < c1; ++c) {
                row[c] = row[c] - l * u[c];
            }
        }
    }
}

/// The columns j0 .. j1 - 1 one at a time (step 1a of the order). False at a column of
/// exact zeros, with pivots[j] = j for it.
bool factor_columns(double* a, int n, int lda, int j0, int j1, int* pivots, int& interchanges) {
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
                return false;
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
    return true;
}

/// The panel of columns j0 .. j1 - 1, halved down to kPanelLeaf columns (step 1 of the
/// order). False at a column of exact zeros.
bool factor_panel(double* a, int n, int lda, int j0, int j1, int* pivots, int& interchanges,
                  PanelBuffers& buffers) {
    if (j1 - j0 <= kPanelLeaf) {
        return factor_columns(a, n, lda, j0, j1, pivots, interchanges);
    }
    const int h = j0 + (j1 - j0) / 2;
    if (!factor_panel(a, n, lda, j0, h, pivots, interchanges, buffers)) {
        return false;
    }
    solve_rows(a, lda, j0, h, h, j1);
    const int rows = n - h, depth = h - j0, width = j1 - h;
    double* left = buffers.left.get();
    double* right = buffers.right.get();
    double* product = buffers.product.get();
    for (int i = 0; i < rows; ++i) {
        const double* from = row_of(a, h + i, lda) + j0;
        std::copy(from, from + depth, row_of(left, i, depth));
    }
    for (int k = 0; k < depth; ++k) {
        const double* from = row_of(a, j0 + k, lda) + h;
        std::copy(from, from + width, row_of(right, k, width));
    }
    multiply(product, left, right, rows, depth, width);
    for (int i = 0; i < rows; ++i) {
        double* target = row_of(a, h + i, lda) + h;
        const double* p = row_of(product, i, width);
        for (int c = 0; c < width; ++c) {
            target[c] = target[c] - p[c];
        }
    }
    return factor_panel(a, n, lda, h, j1, pivots, interchanges, buffers);
}

}  // namespace

int lu_factor(double* a, int n, int lda, int* pivots) {
    UpdateScratch scratch(n);
    PanelBuffers buffers(n);
    int interchanges = 0;
    for (int j0 = 0; j0 < n; j0 += kPanel) {
        const int depth = std::min(kPanel, n - j0);
        const int j1 = j0 + depth;
        if (!factor_panel(a, n, lda, j0, j1, pivots, interchanges, buffers)) {
            return -1;
        }
        if (j1 == n) {
            break;
        }
        solve_rows(a, lda, j0, j1, j1, n);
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

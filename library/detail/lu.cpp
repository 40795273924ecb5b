// SPDX-License-Identifier: MIT
// Norvalin internal: LU factorisation with partial pivoting (lu.h).
#include "lu.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

#include "arrays.h"
#include "back_substitution.h"
#include "panel_loops.h"
#include "trailing_update.h"
#include "variants.h"

namespace Norvalin {
namespace kernels {

namespace {

/// The buffers of the panels' inner updates, for halves of at most kPanel / 2 columns:
/// n x kPanel / 2 doubles for the left factor, kPanel / 2 squared for the right one and
/// min(n, kUpdateRows) x kPanel / 2 for one band of the product. Allocated only when a
/// panel is wider than kPanelLeaf.
struct PanelBuffers {
    std::unique_ptr<double[]> left, right, product;
    explicit PanelBuffers(int n) {
        if (n > kPanelLeaf) {
            const std::size_t half = kPanel / 2;
            left.reset(new double[static_cast<std::size_t>(n) * half]);
            right.reset(new double[half * half]);
            product.reset(new double[static_cast<std::size_t>(std::min(n, kUpdateRows)) * half]);
        }
    }
};

/// The panel of columns j0 .. j1 - 1, halved down to kPanelLeaf columns (step 1 of the
/// order). False at a column of exact zeros.
bool factor_panel(double* a, int n, int lda, int j0, int j1, int* pivots, int& interchanges,
                  PanelBuffers& buffers) {
    if (j1 - j0 <= kPanelLeaf) {
        return panel_loops().lu_columns(a, n, lda, j0, j1, pivots, interchanges);
    }
    const int h = j0 + (j1 - j0) / 2;
    if (!factor_panel(a, n, lda, j0, h, pivots, interchanges, buffers)) {
        return false;
    }
    panel_loops().lu_solve_rows(a, lda, j0, h, h, j1);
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
    // In bands of kUpdateRows rows, each product subtracted in the kernel's pass.
    for (int i0 = 0; i0 < rows; i0 += kUpdateRows) {
        const int band = std::min(kUpdateRows, rows - i0);
        subtract_product(row_of(a, h + i0, lda) + h, static_cast<std::size_t>(lda),
                         row_of(left, i0, depth), static_cast<std::size_t>(depth), right,
                         static_cast<std::size_t>(width), band, depth, width, product);
    }
    return factor_panel(a, n, lda, h, j1, pivots, interchanges, buffers);
}

/// Columns of x per block product of lu_inverse: a working-set size only, since the
/// products it leaves out are exact zeros whatever the width.
constexpr int kInverseColumns = 256;

/// Columns of x substituted at a time: a working-set size only, since every column is
/// substituted on its own.
constexpr int kSubstituteColumns = 256;

/// forward_substitute with L (when `forward`), then back_substitute with U, on x (n x k),
/// kSubstituteColumns columns at a time, each packed into a buffer while it is solved.
/// The columns are independent, so the bits are those of the whole x at once.
void substitute_by_columns(const double* lu, int n, int lda, double* x, int k, bool forward) {
    if (k <= kSubstituteColumns) {
        if (forward) {
            forward_substitute(lu, n, lda, x, k);
        }
        back_substitute(lu, n, lda, x, k);
        return;
    }
    std::unique_ptr<double[]> panel(
        new double[static_cast<std::size_t>(n) * static_cast<std::size_t>(kSubstituteColumns)]);
    for (int c0 = 0; c0 < k; c0 += kSubstituteColumns) {
        const int width = std::min(kSubstituteColumns, k - c0);
        for (int i = 0; i < n; ++i) {
            const double* from = row_of(x, i, k) + c0;
            std::copy(from, from + width, row_of(panel.get(), i, width));
        }
        if (forward) {
            forward_substitute(lu, n, lda, panel.get(), width);
        }
        back_substitute(lu, n, lda, panel.get(), width);
        for (int i = 0; i < n; ++i) {
            const double* from = row_of(panel.get(), i, width);
            std::copy(from, from + width, row_of(x, i, k) + c0);
        }
    }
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
        panel_loops().lu_solve_rows(a, lda, j0, j1, j1, n);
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
    substitute_by_columns(lu, n, lda, x, k, true);
}

void lu_inverse(const double* lu, int n, int lda, const int* pivots, double* x) {
    const std::size_t count = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    std::fill(x, x + count, 0.0);
    for (int i = 0; i < n; ++i) {
        row_of(x, i, n)[i] = 1.0;
    }
    bool finite = true;
    for (int i = 1; i < n && finite; ++i) {
        const double* l = row_of(lu, i, lda);
        for (int j = 0; j < i; ++j) {
            finite = finite && std::isfinite(l[j]);
        }
    }
    if (!finite) {
        lu_substitute(lu, n, lda, pivots, x, n);
        return;
    }
    // x = L^-1, skipping only products with an exact zero of x: column c of x is zero
    // above row c, and stays +0.0 there.
    const int b = kSubstitutionBlock;
    const int tile = kInverseColumns;
    std::unique_ptr<double[]> left, strip, product;
    if (n > b) {
        const std::size_t wide = static_cast<std::size_t>(std::min(tile, n));
        left.reset(new double[static_cast<std::size_t>(b) * static_cast<std::size_t>(n)]);
        strip.reset(new double[static_cast<std::size_t>(n) * wide]);
        product.reset(new double[static_cast<std::size_t>(b) * wide]);
    }
    for (int i0 = 0; i0 < n; i0 += b) {
        const int i1 = std::min(n, i0 + b);
        const int rows = i1 - i0;
        for (int c0 = 0; c0 < i0; c0 += tile) {
            // Columns c0 .. c0 + width - 1 (all left of the block): rows above c0 are zero.
            const int width = std::min(tile, i0 - c0);
            const int depth = i0 - c0;
            for (int i = 0; i < rows; ++i) {
                const double* from = row_of(lu, i0 + i, lda) + c0;
                std::copy(from, from + depth, row_of(left.get(), i, depth));
            }
            for (int j = 0; j < depth; ++j) {
                const double* from = row_of(x, c0 + j, n) + c0;
                std::copy(from, from + width, row_of(strip.get(), j, width));
            }
            subtract_product(row_of(x, i0, n) + c0, static_cast<std::size_t>(n), left.get(),
                             static_cast<std::size_t>(depth), strip.get(),
                             static_cast<std::size_t>(width), rows, depth, width, product.get());
        }
        panel_loops().lu_lower_rows(x, n, lu, lda, i0, i1);
    }
    // x = L^-1 P: the interchanges move the columns.
    std::vector<int> order(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        order[static_cast<std::size_t>(i)] = i;
    }
    for (int j = 0; j < n; ++j) {
        std::swap(order[static_cast<std::size_t>(j)], order[static_cast<std::size_t>(pivots[j])]);
    }
    std::vector<double> row(static_cast<std::size_t>(n));
    for (int r = 0; r < n; ++r) {
        double* xr = row_of(x, r, n);
        for (int i = 0; i < n; ++i) {
            row[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])] = xr[i];
        }
        std::copy(row.begin(), row.end(), xr);
    }
    substitute_by_columns(lu, n, lda, x, n, false);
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

// SPDX-License-Identifier: MIT
// Norvalin internal: Cholesky factorisation (cholesky.h).
#include "cholesky.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>

#include "arrays.h"
#include "trailing_update.h"
#include "variants.h"

namespace Norvalin {
namespace kernels {

namespace {

/// The panel step for one row i: for c from j0 to `last` in increasing order, s = a(i, c)
/// minus a(i, j) * a(c, j) for j from j0 to c - 1 in increasing order, then
/// a(i, c) = sqrt(s) when c == i, else s / a(c, c). False when a diagonal s is zero or
/// negative; a NaN s is taken, and propagates.
bool panel_row(double* a, int lda, int i, int j0, int last) {
    double* row = row_of(a, i, lda);
    for (int c = j0; c <= last; ++c) {
        const double* lc = row_of(a, c, lda);
        double s = row[c];
        for (int j = j0; j < c; ++j) {
            s = s - row[j] * lc[j];
        }
        if (c == i) {
            if (s <= 0.0) {
                return false;
            }
            row[c] = std::sqrt(s);
        } else {
            row[c] = s / lc[c];
        }
    }
    return true;
}

/// The panel step for four rows i..i+3 below the panel's diagonal block at once: the
/// same operations as panel_row on each row, interleaved so that four independent sums
/// are in flight.
void panel_rows4(double* a, int lda, int i, int j0, int j1) {
    double* r0 = row_of(a, i, lda);
    double* r1 = row_of(a, i + 1, lda);
    double* r2 = row_of(a, i + 2, lda);
    double* r3 = row_of(a, i + 3, lda);
    for (int c = j0; c < j1; ++c) {
        const double* lc = row_of(a, c, lda);
        double s0 = r0[c], s1 = r1[c], s2 = r2[c], s3 = r3[c];
        for (int j = j0; j < c; ++j) {
            s0 = s0 - r0[j] * lc[j];
            s1 = s1 - r1[j] * lc[j];
            s2 = s2 - r2[j] * lc[j];
            s3 = s3 - r3[j] * lc[j];
        }
        r0[c] = s0 / lc[c];
        r1[c] = s1 / lc[c];
        r2[c] = s2 / lc[c];
        r3[c] = s3 / lc[c];
    }
}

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

/// The panel columns c0 .. c1 - 1 of the rows c0 .. n - 1, halved down to kPanelLeaf
/// columns (step 1 of the order). False at a pivot that is zero or negative, whose
/// column goes into `failed`.
bool factor_panel(double* a, int n, int lda, int c0, int c1, PanelBuffers& buffers,
                  int& failed) {
    if (c1 - c0 <= kPanelLeaf) {
        for (int i = c0; i < c1; ++i) {
            if (!panel_row(a, lda, i, c0, i)) {
                failed = i;
                return false;
            }
        }
        int i = c1;
        for (; i + 4 <= n; i += 4) {
            panel_rows4(a, lda, i, c0, c1);
        }
        for (; i < n; ++i) {
            panel_row(a, lda, i, c0, c1 - 1);
        }
        return true;
    }
    const int h = c0 + (c1 - c0) / 2;
    if (!factor_panel(a, n, lda, c0, h, buffers, failed)) {
        return false;
    }
    const int rows = n - h, depth = h - c0, width = c1 - h;
    double* left = buffers.left.get();
    double* right = buffers.right.get();
    double* product = buffers.product.get();
    for (int i = 0; i < rows; ++i) {
        const double* from = row_of(a, h + i, lda) + c0;
        std::copy(from, from + depth, row_of(left, i, depth));
    }
    for (int c = 0; c < width; ++c) {  // the right factor is the left one's top transposed
        const double* from = row_of(left, c, depth);
        for (int k = 0; k < depth; ++k) {
            row_of(right, k, width)[c] = from[k];
        }
    }
    // The block on the diagonal loses only its lower triangle: the product, then the
    // subtraction of its part on and below the diagonal.
    multiply(product, left, right, width, depth, width);
    for (int i = 0; i < width; ++i) {
        double* target = row_of(a, h + i, lda) + h;
        const double* p = row_of(product, i, width);
        for (int c = 0; c <= i; ++c) {
            target[c] = target[c] - p[c];
        }
    }
    // The rows below it in bands of kUpdateRows rows, each product subtracted in the
    // kernel's pass.
    for (int i0 = width; i0 < rows; i0 += kUpdateRows) {
        const int band = std::min(kUpdateRows, rows - i0);
        subtract_product(row_of(a, h + i0, lda) + h, static_cast<std::size_t>(lda),
                         row_of(left, i0, depth), static_cast<std::size_t>(depth), right,
                         static_cast<std::size_t>(width), band, depth, width, product);
    }
    return factor_panel(a, n, lda, h, c1, buffers, failed);
}

}  // namespace

bool cholesky_factor(double* a, int n, int lda, int* failed_column) {
    UpdateScratch scratch(n);
    PanelBuffers buffers(n);
    int failed = -1;
    for (int j0 = 0; j0 < n; j0 += kPanel) {
        const int depth = std::min(kPanel, n - j0);
        const int j1 = j0 + depth;
        if (!factor_panel(a, n, lda, j0, j1, buffers, failed)) {
            if (failed_column != nullptr) {
                *failed_column = failed;
            }
            return false;
        }
        if (j1 == n) {
            break;
        }
        trailing_update(a, n, lda, j0, depth, true, scratch);
    }
    for (int i = 0; i < n; ++i) {
        double* row = row_of(a, i, lda);
        std::fill(row + i + 1, row + n, 0.0);
    }
    return true;
}

void cholesky_substitute(const double* l, int n, int lda, double* x, int k) {
    for (int i = 0; i < n; ++i) {
        double* xi = row_of(x, i, k);
        const double* li = row_of(l, i, lda);
        for (int j = 0; j < i; ++j) {
            const double* xj = row_of(x, j, k);
            for (int c = 0; c < k; ++c) {
                xi[c] = xi[c] - li[j] * xj[c];
            }
        }
        for (int c = 0; c < k; ++c) {
            xi[c] = xi[c] / li[i];
        }
    }
    for (int i = n - 1; i >= 0; --i) {
        double* xi = row_of(x, i, k);
        for (int j = i + 1; j < n; ++j) {
            const double lji = row_of(l, j, lda)[i];
            const double* xj = row_of(x, j, k);
            for (int c = 0; c < k; ++c) {
                xi[c] = xi[c] - lji * xj[c];
            }
        }
        const double lii = row_of(l, i, lda)[i];
        for (int c = 0; c < k; ++c) {
            xi[c] = xi[c] / lii;
        }
    }
}

}  // namespace kernels
}  // namespace Norvalin

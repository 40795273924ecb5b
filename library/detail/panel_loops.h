// SPDX-License-Identifier: MIT
// Norvalin internal: the solvers' panel loops, the work of the factorisations and
// substitutions that stays outside the product kernel, written once and compiled by each
// variant for its instruction set (panel_generic.cpp, panel_avx2.cpp, panel_avx512.cpp).
// Not installed, not part of the public interface.
//
// Purpose
//   lu_columns      LU with partial pivoting of the columns j0 .. j1 - 1 of a, one at a
//                   time (lu.h, step 1a): pivot search, whole-row interchange, the
//                   multipliers and the rank-one updates of the panel's other columns.
//   lu_solve_rows   the rows of U of a panel's right half: for each row r from j0 + 1
//                   to h - 1 and each k from j0 to r - 1, in increasing order,
//                   a(r, c) = a(r, c) - a(r, k) * a(k, c) for c in c0 .. c1 - 1.
//   lu_lower_rows   the rows i0 + 1 .. i1 - 1 of x = L^-1 within one block (lu_inverse):
//                   for each row i, each j from i0 to i - 1 in increasing order,
//                   x(i, c) = x(i, c) - l(i, j) * x(j, c) for c from 0 to j.
//   subtract_rows   xi[c] = xi[c] - t[j] * x(j, c) for j from j0 to j1 - 1 in increasing
//                   order, c < k (back_substitution.h, step 2).
//   apply_reflector the columns c0 .. c0 + width - 1 of rows first .. m - 1 of a panel
//                   (n columns) become (I - tau v v^T) times them, v(first) = 1 and
//                   v(i) = a(i, column) below (householder.h).
//
// Arguments
//   As each routine's comment below; every array is row-major with the stride named.
//
// Refusal
//   None. lu_columns returns false at a column of exact zeros, with pivots[j] = j.
//
// Order of operations
//   Exactly as each comment says, on every variant: the instruction set only changes how
//   many independent elements (different c) one instruction carries. No sum is split,
//   reordered or fused (contraction is off for the library, and no variant enables FMA).
#ifndef NORVALIN_DETAIL_PANEL_LOOPS_H
#define NORVALIN_DETAIL_PANEL_LOOPS_H

#include <algorithm>
#include <cmath>

#include "arrays.h"

namespace Norvalin {
namespace kernels {

/// One variant's panel loops (the routines of this header, compiled for it).
struct PanelLoops {
    bool (*lu_columns)(double* a, int n, int lda, int j0, int j1, int* pivots, int& interchanges);
    void (*lu_solve_rows)(double* a, int lda, int j0, int h, int c0, int c1);
    void (*lu_lower_rows)(double* x, int n, const double* lu, int lda, int i0, int i1);
    void (*subtract_rows)(double* xi, const double* t, const double* x, int k, int j0, int j1);
    void (*apply_reflector)(double* a, int m, int n, int column, double tau, int first, int c0,
                            int width, double* w);
};

/// The variants' panel loops (panel_generic.cpp, panel_avx2.cpp, panel_avx512.cpp).
extern const PanelLoops kPanelLoopsGeneric;
extern const PanelLoops kPanelLoopsAvx2;
extern const PanelLoops kPanelLoopsAvx512;

/// The chosen variant's panel loops (or the forced one's): variants.h.
const PanelLoops& panel_loops();

namespace panel {

/// The first row i >= j, in increasing order, whose element in column j is NaN; n when
/// there is none.
NORVALIN_ALWAYS_INLINE int first_nan(const double* a, int lda, int j, int n) {
    int i = j;
    while (i < n && !std::isnan(row_of(a, i, lda)[j])) {
        ++i;
    }
    return i;
}

/// a (n x n, rows lda apart): columns j0 .. j1 - 1 factorised one at a time. For each j:
/// the pivot row is the first of largest |a(i, j)|, i >= j (when every candidate is zero
/// or NaN, the first NaN; none: false); rows j and pivot_row are interchanged whole
/// (interchanges counted); then for each row i > j in increasing order, a(i, j) =
/// a(i, j) / a(j, j) and a(i, c) = a(i, c) - a(i, j) * a(j, c) for c from j + 1 to j1 - 1.
NORVALIN_ALWAYS_INLINE bool lu_columns(double* a, int n, int lda, int j0, int j1, int* pivots,
                                       int& interchanges) {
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

/// As lu_solve_rows in Purpose; a's rows lda apart.
NORVALIN_ALWAYS_INLINE void lu_solve_rows(double* a, int lda, int j0, int h, int c0, int c1) {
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

/// As lu_lower_rows in Purpose: x n x n (rows n apart), l(i, j) the strictly lower part
/// of lu (rows lda apart).
NORVALIN_ALWAYS_INLINE void lu_lower_rows(double* x, int n, const double* lu, int lda, int i0,
                                          int i1) {
    for (int i = i0 + 1; i < i1; ++i) {
        double* xi = row_of(x, i, n);
        const double* l = row_of(lu, i, lda);
        for (int j = i0; j < i; ++j) {
            const double* xj = row_of(x, j, n);
            for (int c = 0; c <= j; ++c) {
                xi[c] = xi[c] - l[j] * xj[c];
            }
        }
    }
}

/// As subtract_rows in Purpose: x's rows k apart; four steps of j per pass over the row,
/// each element still subtracting its products one at a time.
NORVALIN_ALWAYS_INLINE void subtract_rows(double* xi, const double* t, const double* x, int k,
                                          int j0, int j1) {
    int j = j0;
    for (; j + 4 <= j1; j += 4) {
        const double t0 = t[j], t1 = t[j + 1], t2 = t[j + 2], t3 = t[j + 3];
        const double* x0 = row_of(x, j, k);
        const double* x1 = row_of(x, j + 1, k);
        const double* x2 = row_of(x, j + 2, k);
        const double* x3 = row_of(x, j + 3, k);
        for (int c = 0; c < k; ++c) {
            xi[c] = xi[c] - t0 * x0[c] - t1 * x1[c] - t2 * x2[c] - t3 * x3[c];
        }
    }
    for (; j < j1; ++j) {
        const double tj = t[j];
        const double* xj = row_of(x, j, k);
        for (int c = 0; c < k; ++c) {
            xi[c] = xi[c] - tj * xj[c];
        }
    }
}

/// As apply_reflector in Purpose, with w (width doubles) the workspace: w = sum over i
/// from first, in increasing order, of v(i) * a(i, c0 ..) from 0.0; w = w * tau; then
/// a(i, c) = a(i, c) - v(i) * w(c) row by row.
NORVALIN_ALWAYS_INLINE void apply_reflector(double* a, int m, int n, int column, double tau,
                                            int first, int c0, int width, double* w) {
    if (width <= 0) {
        return;
    }
    std::fill(w, w + width, 0.0);
    for (int i = first; i < m; ++i) {
        const double v = i == first ? 1.0 : row_of(a, i, n)[column];
        const double* ai = row_of(a, i, n) + c0;
        for (int c = 0; c < width; ++c) {
            w[c] = w[c] + v * ai[c];
        }
    }
    for (int c = 0; c < width; ++c) {
        w[c] = w[c] * tau;
    }
    for (int i = first; i < m; ++i) {
        const double v = i == first ? 1.0 : row_of(a, i, n)[column];
        double* ai = row_of(a, i, n) + c0;
        for (int c = 0; c < width; ++c) {
            ai[c] = ai[c] - v * w[c];
        }
    }
}

}  // namespace panel
}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_PANEL_LOOPS_H

// SPDX-License-Identifier: MIT
// Norvalin internal: the panel loops of the generic variant (panel_loops.h), compiled for
// the build's default target.
#include "panel_loops.h"

namespace Norvalin {
namespace kernels {

namespace {

bool lu_columns(double* a, int n, int lda, int j0, int j1, int* pivots, int& interchanges) {
    return panel::lu_columns(a, n, lda, j0, j1, pivots, interchanges);
}

void lu_solve_rows(double* a, int lda, int j0, int h, int c0, int c1) {
    panel::lu_solve_rows(a, lda, j0, h, c0, c1);
}

void lu_lower_rows(double* x, int n, const double* lu, int lda, int i0, int i1) {
    panel::lu_lower_rows(x, n, lu, lda, i0, i1);
}

void subtract_rows(double* xi, const double* t, const double* x, int k, int j0, int j1) {
    panel::subtract_rows(xi, t, x, k, j0, j1);
}

void apply_reflector(double* a, int m, int n, int column, double tau, int first, int c0, int width,
                     double* w) {
    panel::apply_reflector(a, m, n, column, tau, first, c0, width, w);
}

}  // namespace

const PanelLoops kPanelLoopsGeneric = {lu_columns, lu_solve_rows, lu_lower_rows, subtract_rows,
                                       apply_reflector};

}  // namespace kernels
}  // namespace Norvalin

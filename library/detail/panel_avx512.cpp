// SPDX-License-Identifier: MIT
// Norvalin internal: the panel loops of the AVX-512 variant (panel_loops.h), compiled for
// AVX-512F without FMA: the same operations in the same order, more elements per instruction.
#include "panel_loops.h"

// As in variant_avx512.cpp: GCC or clang on x86, unless the build defines
// NORVALIN_NO_AVX512; elsewhere the loops are compiled for the default target. Only the
// functions of this file carry the target attribute: the inline loops of panel_loops.h are
// inlined into them, and no function that the linker may share is compiled for AVX-512F.
#if !defined(NORVALIN_NO_AVX512) && (defined(__GNUC__) || defined(__clang__)) && \
    (defined(__x86_64__) || defined(__i386__))
#define NORVALIN_TARGET_PANEL __attribute__((target("avx512f")))
#else
#define NORVALIN_TARGET_PANEL
#endif

namespace Norvalin {
namespace kernels {

namespace {

NORVALIN_TARGET_PANEL bool lu_columns(double* a, int n, int lda, int j0, int j1, int* pivots,
                                      int& interchanges) {
    return panel::lu_columns(a, n, lda, j0, j1, pivots, interchanges);
}

NORVALIN_TARGET_PANEL void lu_solve_rows(double* a, int lda, int j0, int h, int c0, int c1) {
    panel::lu_solve_rows(a, lda, j0, h, c0, c1);
}

NORVALIN_TARGET_PANEL void lu_lower_rows(double* x, int n, const double* lu, int lda, int i0,
                                         int i1) {
    panel::lu_lower_rows(x, n, lu, lda, i0, i1);
}

NORVALIN_TARGET_PANEL void subtract_rows(double* xi, const double* t, const double* x, int k,
                                         int j0, int j1) {
    panel::subtract_rows(xi, t, x, k, j0, j1);
}

NORVALIN_TARGET_PANEL void apply_reflector(double* a, int m, int n, int column, double tau,
                                           int first, int c0, int width, double* w) {
    panel::apply_reflector(a, m, n, column, tau, first, c0, width, w);
}

}  // namespace

const PanelLoops kPanelLoopsAvx512 = {lu_columns, lu_solve_rows, lu_lower_rows, subtract_rows,
                                      apply_reflector};

}  // namespace kernels
}  // namespace Norvalin

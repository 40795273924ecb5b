// SPDX-License-Identifier: MIT
// Digests of the kept factorisations, the norms, the log-determinant, the triangular and
// expert solves and the solvers' value forms.
#include <NCholesky.h>
#include <NLU.h>
#include <NMatrix.h>

#include "program.h"

namespace norvalin_bits {

namespace {

using Norvalin::NCholesky;
using Norvalin::NLU;

/// Every result of an NLU and an NCholesky of n x n operands of one kind.
void factor_case(Generator& g, Digest& d, int n, Kind kind) {
    NMatrix a = random_matrix(g, n, n, kind);
    const int k = 1 + g.below(3);
    NMatrix b = random_matrix(g, n, k, kind);
    NLU lu;
    d.integer(lu.Factor(a));
    d.integer(lu.Zero_Pivot());
    if (lu.Is_Factored()) {
        NMatrix x;
        d.integer(lu.Solve(x, b));
        d.matrix(x, Nans::Canonical);
        d.integer(lu.Solve_Transposed(x, b));
        d.matrix(x, Nans::Canonical);
        d.value(lu.Determinant(), Nans::Canonical);
        int sign = 2;
        d.value(lu.Log_Abs_Determinant(sign), Nans::Canonical);
        d.integer(sign);
        d.value(lu.Reciprocal_Condition(), Nans::Canonical);
        d.matrix(lu.Lower(), Nans::Canonical);
        d.matrix(lu.Upper(), Nans::Canonical);
        for (const int p : lu.Pivots()) {
            d.integer(p);
        }
    }
    NMatrix spd = a * a.Transpose();
    spd += NMatrix::Identity(n) * static_cast<double>(n);
    NCholesky ch;
    d.integer(ch.Factor(spd));
    d.integer(ch.Zero_Pivot());
    if (ch.Is_Factored()) {
        NMatrix y;
        d.integer(ch.Solve(y, b));
        d.matrix(y, Nans::Canonical);
        d.value(ch.Determinant(), Nans::Canonical);
        int sign = 2;
        d.value(ch.Log_Abs_Determinant(sign), Nans::Canonical);
        d.integer(sign);
        d.value(ch.Reciprocal_Condition(), Nans::Canonical);
        d.matrix(ch.Lower(), Nans::Canonical);
    }
    d.done();
}

/// The NMatrix members of one case: norms, log-determinant, every triangular form, the
/// expert solve and the value forms.
void conditioning_case(Generator& g, Digest& d, int n, Kind kind) {
    NMatrix a = random_matrix(g, n, n + g.below(3), kind);
    d.value(a.Norm_1(), Nans::Canonical);
    d.value(a.Norm_Inf(), Nans::Canonical);
    NMatrix square = random_matrix(g, n, n, kind);
    int sign = 2;
    d.value(square.Log_Abs_Determinant(sign), Nans::Canonical);
    d.integer(sign);
    const int k = 1 + g.below(3);
    NMatrix b = random_matrix(g, n, k, kind);
    for (int form = 0; form < 8; ++form) {
        NMatrix x(n, k);
        d.integer(x.Triangular_Solve(square, b, form));
        d.matrix(x, Nans::Canonical);
    }
    NMatrix x(n, k), forward, backward;
    double rcond = -1.0;
    d.integer(x.Solve_Expert(square, b, rcond, forward, backward));
    d.matrix(x, Nans::Canonical);
    d.value(rcond, Nans::Canonical);
    d.matrix(forward, Nans::Canonical);
    d.matrix(backward, Nans::Canonical);
    d.matrix(square.Solve(b), Nans::Canonical);
    d.matrix(square.Inverse(), Nans::Canonical);
    NMatrix spd = square * square.Transpose();
    spd += NMatrix::Identity(n) * static_cast<double>(n);
    d.matrix(spd.Cholesky(), Nans::Canonical);
    d.matrix(spd.Cholesky_Solve(b), Nans::Canonical);
    const int rows = n + g.below(n + 1);
    NMatrix tall = random_matrix(g, rows, n, kind);
    d.matrix(tall.Least_Squares(random_matrix(g, rows, k, kind)), Nans::Canonical);
    d.done();
}

}  // namespace

/// Sizes below, at and past the 64-column panels, every input kind and the extremes; then
/// the refusals (a singular matrix, one that is not positive definite, wrong shapes).
void factorisations(Generator& g, Digest& d) {
    for (const int n : {1, 2, 3, 7, 16, 64, 65, 130}) {
        for (const Kind kind : kKinds) {
            factor_case(g, d, n, kind);
        }
        for (const Kind kind : kExtremeKinds) {
            factor_case(g, d, n, kind);
        }
    }
    NLU lu;
    NCholesky ch;
    d.integer(lu.Factor(NMatrix(5, 5)));
    d.integer(lu.Zero_Pivot());
    d.integer(ch.Factor(-NMatrix::Identity(5)));
    d.integer(ch.Zero_Pivot());
    d.integer(lu.Factor(NMatrix(2, 3)));
    NMatrix x;
    d.integer(lu.Solve(x, NMatrix(2, 1)));
    d.done();
}

void conditioning(Generator& g, Digest& d) {
    for (const int n : {1, 2, 3, 7, 16, 64, 65, 130}) {
        for (const Kind kind : kKinds) {
            conditioning_case(g, d, n, kind);
        }
        for (const Kind kind : kExtremeKinds) {
            conditioning_case(g, d, n, kind);
        }
    }
}

}  // namespace norvalin_bits

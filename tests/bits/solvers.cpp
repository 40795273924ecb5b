// SPDX-License-Identifier: MIT
// Digests of the solvers on general, symmetric positive definite and tall operands.
#include <NMatrix.h>
#include <NVector.h>

#include "program.h"

namespace norvalin_bits {

namespace {

/// One case of every solver on n x n operands of one kind: a general matrix, a symmetric
/// positive definite one built from it, and a tall one for least squares.
void solver_case(Generator& g, Digest& d, int n, Kind kind) {
    NMatrix a = random_matrix(g, n, n, kind);
    const int k = 1 + g.below(3);
    NMatrix b = random_matrix(g, n, k, kind);
    NMatrix x(n, k);
    d.integer(x.Solve(a, b));
    d.matrix(x, Nans::Canonical);
    d.value(a.Determinant(), Nans::Canonical);
    NMatrix inverse(n, n);
    d.integer(inverse.Inverse(a));
    d.matrix(inverse, Nans::Canonical);

    NMatrix spd = a * a.Transpose();  // a a^T + n I
    spd += NMatrix::Identity(n) * static_cast<double>(n);
    NMatrix l(n, n);
    d.integer(l.Cholesky(spd));
    d.matrix(l, Nans::Canonical);
    NMatrix y(n, k);
    d.integer(y.Cholesky_Solve(spd, b));
    d.matrix(y, Nans::Canonical);

    const int rows = n + g.below(n + 1);
    NMatrix tall = random_matrix(g, rows, n, kind);
    NMatrix rhs = random_matrix(g, rows, k, kind);
    NMatrix z(n, k);
    d.integer(z.Least_Squares(tall, rhs));
    d.matrix(z, Nans::Canonical);
    d.done();
}

}  // namespace

/// Sizes below, at and past the 64-column panels, and past the 256-row update tiles;
/// then the refusals: wrong shapes, a singular matrix, one that is not positive definite.
void solvers(Generator& g, Digest& d) {
    const int sizes[] = {1, 2, 3, 7, 8, 16, 31, 64, 65, 130};
    for (const int n : sizes) {
        for (const Kind kind : kKinds) {
            solver_case(g, d, n, kind);
        }
    }
    solver_case(g, d, 257, Kind::Unit);

    NMatrix a = random_matrix(g, 5, 5, Kind::Unit);
    NMatrix b = random_matrix(g, 5, 2, Kind::Unit);
    NMatrix wrong(4, 2);
    d.integer(wrong.Solve(a, b));
    d.integer(wrong.Cholesky_Solve(a, b));
    d.integer(wrong.Least_Squares(a, b));
    d.integer(wrong.Inverse(a));
    d.value(wrong.Determinant(), Nans::Canonical);
    NMatrix singular(5, 5);
    NMatrix x(5, 2);
    d.integer(x.Solve(singular, b));
    d.integer(x.Least_Squares(singular, b));
    d.matrix(x, Nans::Exact);
    NMatrix l(5, 5);
    d.integer(l.Cholesky(-NMatrix::Identity(5)));
    d.matrix(l, Nans::Exact);
    d.done();
}

/// Sizes at the ends of one and two 64-column panels, on values near 1 and near either end
/// of the range (their largest magnitude on either side of the safe-range thresholds).
void solvers_edges(Generator& g, Digest& d) {
    for (const int n : {63, 127, 128, 129}) {
        for (const Kind kind : {Kind::Unit, Kind::Huge, Kind::Tiny}) {
            solver_case(g, d, n, kind);
        }
    }
    for (const int n : {1, 2, 7, 16, 64, 65}) {
        for (const Kind kind : kExtremeKinds) {
            solver_case(g, d, n, kind);
        }
    }
}

}  // namespace norvalin_bits

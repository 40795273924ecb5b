// SPDX-License-Identifier: MIT
// Digests of the products on shapes at every block and tile edge of the variants, and of
// the arithmetic on values near overflow and underflow.
#include <NMatrix.h>
#include <NVector.h>

#include "program.h"
#include "support/work_cap.h"

namespace norvalin_bits {

/// Rows below, at and past the register tile (6 rows), two tiles and the row block (96);
/// depths at the stack strip (32) and the k-block (256), and past two k-blocks; columns at
/// the strips of 4 and 8 columns and at 16. Every pair of a row count and a depth occurs
/// once, with the column counts in turn; each product runs on one thread and on a team of
/// 4 really formed (its bands end inside the tiles).
void multi_edges(Generator& g, Digest& d) {
    const int rows[] = {5, 6, 7, 12, 13, 95, 96, 97, 193};
    const int depths[] = {31, 32, 33, 255, 256, 257, 513};
    const int columns[] = {3, 4, 5, 7, 8, 9, 15, 16, 17};
    constexpr int kRows = sizeof rows / sizeof rows[0];
    constexpr int kDepths = sizeof depths / sizeof depths[0];
    constexpr int kColumns = sizeof columns / sizeof columns[0];
    const norvalin_test::LowWorkCap low_cap;
    for (int i = 0; i < kRows * kDepths; ++i) {
        const Shape s{rows[i % kRows], depths[i % kDepths], columns[i % kColumns]};
        for (const Kind kind : {Kind::Unit, Kind::Huge, Kind::Tiny}) {
            NMatrix a = random_matrix(g, s.m, s.n, kind);
            NMatrix b = random_matrix(g, s.n, s.p, kind);
            NMatrix out = random_matrix(g, s.m, s.p, kind);
            d.integer(out.Multi(a, b));
            d.matrix(out, Nans::Canonical);
            NMatrix team = random_matrix(g, s.m, s.p, kind);
            d.integer(team.Multi(a, b, 4));
            d.matrix(team, Nans::Canonical);
            d.done();
        }
    }
}

/// The arithmetic that can overflow or underflow on the values near either end: the
/// element-wise operations, scaling, the product, the reductions, norm and dot product.
void extremes(Generator& g, Digest& d) {
    for (const Shape& s : kShapes) {
        for (const Kind kind : kExtremeKinds) {
            NMatrix a = random_matrix(g, s.m, s.p, kind);
            NMatrix b = random_matrix(g, s.m, s.p, kind);
            NMatrix c = random_matrix(g, s.p, s.n, kind);
            NMatrix out(s.m, s.p);
            d.integer(out.Add(a, b));
            d.matrix(out, Nans::Canonical);
            d.integer(out.Sub(a, b));
            d.matrix(out, Nans::Canonical);
            d.integer(out.Hadamard(a, b));
            d.matrix(out, Nans::Canonical);
            NMatrix product(s.m, s.n);
            d.integer(product.Multi(a, c));
            d.matrix(product, Nans::Canonical);
            d.value(a.Sum(), Nans::Canonical);
            d.value(a.Trace(), Nans::Canonical);
            d.value(a.Frobenius_Norm(), Nans::Canonical);
            d.value(a.Max_Abs(), Nans::Exact);
            a.Scalar_Product(g.value(kind));
            d.matrix(a, Nans::Canonical);
            d.done();
        }
    }
    for (const int n : kLengths) {
        for (const Kind kind : kExtremeKinds) {
            NVector row = random_vector(g, n, 1, kind);
            NVector column = random_vector(g, n, 0, kind);
            d.value(row.Norm(), Nans::Canonical);
            d.value(column.Norm(), Nans::Canonical);
            d.value(NVector::Dot_Product(row, column), Nans::Canonical);
            d.done();
        }
    }
}

}  // namespace norvalin_bits

// SPDX-License-Identifier: MIT
// Digests of the operations that move values: transposes, row transfers, copies, printing.
#include <NMatrix.h>
#include <NVector.h>

#include "program.h"

#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>

namespace norvalin_bits {

/// Transposes (into a receiver, in place, as a new matrix), identities, and the row and
/// column transfers: they move values only and are digested bit for bit.
void shape_work(Generator& g, Digest& d) {
    for (const Shape& s : kShapes) {
        for (const Kind kind : kKinds) {
            NMatrix a = random_matrix(g, s.m, s.p, kind);
            NMatrix t = random_matrix(g, s.p, s.m, kind);
            d.integer(t.Transpose(a));
            d.matrix(t, Nans::Exact);
            d.matrix(a.Transpose(), Nans::Exact);
            NMatrix square = random_matrix(g, s.n, s.n, kind);
            d.integer(square.Transpose(square));
            d.matrix(square, Nans::Exact);
            d.integer(a.Transpose(a));  // refused unless square
            d.integer(square.Identity());
            d.matrix(square, Nans::Exact);
            d.matrix(NMatrix::Identity(s.m, s.p), Nans::Exact);

            NVector row, column;
            const int r = g.below(s.m);
            const int c = g.below(s.p);
            d.integer(a.Get_Row(r, row));
            d.integer(a.Get_Column(c, column));
            d.matrix(row, Nans::Exact);
            d.matrix(column, Nans::Exact);
            NVector new_row = random_vector(g, s.p, g.below(2), kind);
            NVector new_column = random_vector(g, s.m, g.below(2), kind);
            d.integer(a.Set_Row(r, new_row));
            d.integer(a.Set_Column(c, new_column));
            d.integer(a.Set_Row(s.m, new_row));   // refused: row past the end
            d.integer(a.Set_Column(c, new_row));  // refused unless p == m
            d.matrix(a, Nans::Exact);
            d.done();
        }
    }
}

/// Copy into receivers of the same and of another shape (the parallel copy above 200
/// elements), assignment, and fill.
void copy(Generator& g, Digest& d) {
    for (const Shape& s : kShapes) {
        for (const Kind kind : kKinds) {
            NMatrix source = random_matrix(g, s.m, s.p, kind);
            NMatrix same = random_matrix(g, s.m, s.p, kind);
            NMatrix other = random_matrix(g, s.n + 1, s.m, kind);
            d.integer(same.Copy(source));
            d.integer(other.Copy(source));
            d.matrix(same, Nans::Exact);
            d.matrix(other, Nans::Exact);
            NMatrix assigned = random_matrix(g, s.m, s.p, kind);
            d.matrix(assigned = source, Nans::Exact);
            d.matrix(assigned, Nans::Exact);
            NMatrix refused = random_matrix(g, s.m + 1, s.p, kind);
            d.matrix(refused = source, Nans::Exact);
            d.matrix(refused, Nans::Exact);
            NMatrix filled(s.m, s.p, nullptr);
            d.integer(filled.Fill(g.value(kind)));
            d.matrix(filled, Nans::Exact);
            d.done();
        }
    }
}

/// The printed and streamed text of matrices of every kind: plain, scientific with line
/// breaks, and with 17 digits.
void print(Generator& g, Digest& d) {
    const Shape shapes[] = {{1, 1, 1}, {2, 1, 3}, {3, 1, 3}, {4, 1, 7}, {5, 1, 16}};
    std::streambuf* const standard = std::cout.rdbuf();
    const std::ios_base::fmtflags flags = std::cout.flags();
    for (const Shape& s : shapes) {
        for (const Kind kind : kKinds) {
            NMatrix m = random_matrix(g, s.m, s.p, kind);
            std::ostringstream text;
            std::cout.rdbuf(text.rdbuf());
            m.Print();
            m.Print(3, true);
            std::cout.rdbuf(standard);
            std::cout.flags(flags);
            text << std::setprecision(17) << m << std::setprecision(6) << std::scientific << m;
            d.text(text.str());
            d.done();
        }
    }
}

}  // namespace norvalin_bits

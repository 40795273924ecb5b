// SPDX-License-Identifier: MIT
// Digests of the block copies, the element-wise functions, the row and column sums, means
// and broadcasts, the extremes and the const dot product.
#include <NMatrix.h>
#include <NVector.h>

#include "program.h"

namespace norvalin_bits {

/// Views and block copies move values only: digested bit for bit.
void blocks(Generator& g, Digest& d) {
    for (const Shape& s : kShapes) {
        for (const Kind kind : kKinds) {
            NMatrix a = random_matrix(g, s.m, s.p, kind);
            // Each draw has its own statement, which fixes the order in which the generator is
            // consumed; an extra or reordered draw would change the operands that follow, and so
            // the digest.
            const int row = g.below(s.m);
            const int column = g.below(s.p);
            // The block starts inside the matrix and may end at its last row or be empty: with s.m
            // = 5 and row = 3, rows is 0, 1 or 2.
            const int rows = g.below(s.m - row + 1);
            const int columns = g.below(s.p - column + 1);
            NMatrix block;
            d.integer(a.Get_Block(row, column, rows, columns, block));
            d.matrix(block, Nans::Exact);
            NMatrix other = random_matrix(g, rows, columns, kind);
            // The offsets place the block flush against the bottom right corner, the last position
            // where it still fits.
            d.integer(a.Set_Block(s.m - rows, s.p - columns, other));
            // A block of s.p columns starting at column + 1 or later runs past the right edge
            // whatever was drawn, so this digests the result for a block that does not fit; the
            // digest of a below also covers what the call did to a.
            d.integer(a.Set_Block(row, column + 1, random_matrix(g, rows, s.p, kind)));
            NMatrix view;
            d.integer(a.View_Rows(row, s.m - row, view));
            d.matrix(view, Nans::Exact);
            d.matrix(a, Nans::Exact);
            d.done();
        }
    }
}

/// Abs, Sqrt, the element-wise minimum and maximum and Clamp, into a receiver and into an
/// operand.
void elementwise_functions(Generator& g, Digest& d) {
    for (const Shape& s : kShapes) {
        for (const Kind kind : kKinds) {
            NMatrix a = random_matrix(g, s.m, s.p, kind);
            NMatrix b = random_matrix(g, s.m, s.p, kind);
            NMatrix out(s.m, s.p);
            d.integer(out.Abs(a));
            d.matrix(out, Nans::Exact);
            // The root of a negative element is a NaN whose sign and payload IEEE 754 leaves open,
            // so this result is not digested as Exact.
            d.integer(out.Sqrt(a));
            d.matrix(out, Nans::Canonical);
            d.integer(out.Elementwise_Min(a, b));
            d.matrix(out, Nans::Exact);
            d.integer(out.Elementwise_Max(a, b));
            d.matrix(out, Nans::Exact);
            // The bounds are drawn as Unit for every kind, so they stay finite and ordered: low =
            // -0.5 clamps to [-0.5, 0.5].
            const double low = g.value(Kind::Unit);
            d.integer(out.Clamp(a, low, low + 1.0));
            d.matrix(out, Nans::Exact);
            // The in-place calls come last because they overwrite a and b, which the calls above
            // still read.
            d.integer(a.Elementwise_Min(a, a));
            d.integer(b.Sqrt(b));
            d.matrix(a, Nans::Exact);
            d.matrix(b, Nans::Canonical);
            d.done();
        }
    }
}

/// The sums and means of rows and columns, and the six broadcasts.
void rowwise(Generator& g, Digest& d) {
    for (const Shape& s : kShapes) {
        for (const Kind kind : kKinds) {
            const NMatrix a = random_matrix(g, s.m, s.p, kind);
            NVector line;
            d.integer(a.Row_Sums(line));
            d.matrix(line, Nans::Canonical);
            d.integer(a.Column_Sums(line));
            d.matrix(line, Nans::Canonical);
            d.integer(a.Row_Means(line));
            d.matrix(line, Nans::Canonical);
            d.integer(a.Column_Means(line));
            d.matrix(line, Nans::Canonical);
            // The orientation is drawn before the elements, as arguments are evaluated before the
            // body runs. Either orientation must have s.p elements, one for each column of a.
            const NVector row = random_vector(g, s.p, g.below(2), kind);
            const NVector column = random_vector(g, s.m, g.below(2), kind);
            NMatrix out(s.m, s.p);
            d.integer(out.Add_Row(a, row));
            d.matrix(out, Nans::Canonical);
            // Receiver and operand are the same matrix here. Rounding means a need not come back:
            // 2^-60 + 1 rounds to 1, and subtracting 1 leaves 0.
            d.integer(out.Sub_Row(out, row));
            d.matrix(out, Nans::Canonical);
            d.integer(out.Hadamard_Row(a, row));
            d.matrix(out, Nans::Canonical);
            d.integer(out.Add_Column(a, column));
            d.matrix(out, Nans::Canonical);
            d.integer(out.Sub_Column(out, column));
            d.matrix(out, Nans::Canonical);
            d.integer(out.Hadamard_Column(a, column));
            d.matrix(out, Nans::Canonical);
            d.done();
        }
    }
}

/// Min, Max, their positions and Mean; and the const dot product of vectors of every
/// orientation.
void extremes_mean_dot(Generator& g, Digest& d) {
    for (const Shape& s : kShapes) {
        for (const Kind kind : kKinds) {
            const NMatrix a = random_matrix(g, s.m, s.p, kind);
            d.value(a.Min(), Nans::Exact);
            d.value(a.Max(), Nans::Exact);
            // Starting from -1 keeps the digest defined even if a call writes no position;
            // Max_Position then starts from what Min_Position left.
            int row = -1, column = -1;
            d.integer(a.Min_Position(row, column));
            d.integer(row);
            d.integer(column);
            d.integer(a.Max_Position(row, column));
            d.integer(row);
            d.integer(column);
            d.value(a.Mean(), Nans::Canonical);
            d.done();
        }
    }
    for (const int n : kLengths) {
        for (const Kind kind : kKinds) {
            const NVector x = random_vector(g, n, g.below(2), kind);
            const NVector y = random_vector(g, n, g.below(2), kind);
            d.value(NVector::Dot(x, y), Nans::Canonical);
            // Transposing x flips its orientation while y keeps its own, so each pair is digested
            // both with matching and with differing orientations.
            d.value(NVector::Dot(x.Transpose(), y), Nans::Canonical);
            d.done();
        }
    }
}

}  // namespace norvalin_bits

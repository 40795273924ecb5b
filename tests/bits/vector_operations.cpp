// SPDX-License-Identifier: MIT
// Digests of the vector operations: norm, dot and cross products, range copies.
#include <NMatrix.h>
#include <NVector.h>

#include "program.h"

namespace norvalin_bits {

// Every random vector comes from the one generator g, so adding, removing or reordering a draw
// changes the inputs of all the cases after it. The third argument of random_vector sets the
// orientation, and both orientations are measured at each length and kind.
void norm(Generator& g, Digest& d) {
    for (const int n : kLengths) {
        for (const Kind kind : kKinds) {
            NVector row = random_vector(g, n, 1, kind);
            NVector column = random_vector(g, n, 0, kind);
            d.value(row.Norm(), Nans::Canonical);
            d.value(column.Norm(), Nans::Canonical);
            d.done();
        }
    }
}

void dot_product(Generator& g, Digest& d) {
    for (const int n : kLengths) {
        for (const Kind kind : kKinds) {
            NVector row = random_vector(g, n, 1, kind);
            NVector column = random_vector(g, n, 0, kind);
            d.value(NVector::Dot_Product(row, column), Nans::Canonical);
            d.done();
        }
        // The lengths n and n + 1 never match, and both argument orders are tried, so the longer
        // operand is first once and second once. Unlike the products above, these results are
        // digested with Nans::Exact.
        NVector row = random_vector(g, n, 1, Kind::Unit);
        NVector longer = random_vector(g, n + 1, 0, Kind::Unit);
        d.value(NVector::Dot_Product(row, longer), Nans::Exact);
        d.value(NVector::Dot_Product(longer, row), Nans::Exact);
        d.done();
    }
}

void cross_product(Generator& g, Digest& d) {
    for (const Kind kind : kKinds) {
        for (int trial = 0; trial < 64; ++trial) {
            // One draw nested in a call is harmless here: arguments are evaluated before the body
            // of random_vector runs and draws the elements.
            NVector a = random_vector(g, 3, g.below(2), kind);
            NVector b = random_vector(g, 3, g.below(2), kind);
            // One draw per statement: the order in which arguments are evaluated differs
            // between compilers.
            const int out_length = 3 + g.below(2);
            NVector out = random_vector(g, out_length, g.below(2), kind);
            out.Cross_Product(a, b);
            d.matrix(out, Nans::Canonical);
            // This has to follow the digest of out, because it overwrites a, which the product
            // above still needed as an operand.
            a.Cross_Product(a, b);  // the receiver as an operand
            d.matrix(a, Nans::Canonical);
            d.done();
        }
    }
    NVector a = random_vector(g, 3, 1, Kind::Unit);
    // Four elements against three in a. The whole receiver is digested, so a write to any of its
    // elements would show.
    NVector b = random_vector(g, 4, 0, Kind::Unit);
    NVector out = random_vector(g, 3, 1, Kind::Unit);
    out.Cross_Product(a, b);
    d.matrix(out, Nans::Exact);
    d.done();
}

/// Range copies between vectors and within one vector (overlapping), and refused ranges.
void range_copy(Generator& g, Digest& d) {
    for (const int n : kLengths) {
        for (const Kind kind : kKinds) {
            NVector source = random_vector(g, n, g.below(2), kind);
            const int target_length = n + g.below(3);
            NVector target = random_vector(g, target_length, g.below(2), kind);
            const int start = g.below(n);
            // With n = 5 and start = 3 the draw is 0 to 2, so end runs from 2 (an empty range) to
            // 4, the last element.
            const int end = start - 1 + g.below(n - start + 1);  // end < start copies nothing
            const int count = end - start + 1;
            // The bound keeps position + count within the target: with 6 elements and count 2 the
            // position is 0 to 4, and 4 fills the last two places.
            d.integer(target.Copy(source, start, end,
                                  g.below(target.Column() * target.Row() - count + 1)));
            d.matrix(target, Nans::Exact);
            d.integer(source.Copy(source, start, end, g.below(n - count + 1)));
            d.matrix(source, Nans::Exact);
            d.integer(target.Copy(source, start, n, 0));  // end past the source
            // The position is one past the last that fits: for n = 5 and a target of 6 it is 2, so
            // the range would need index 6.
            d.integer(target.Copy(source, 0, n - 1, 1 + target.Row() * target.Column() - n));
            // Digesting the target again after the two bad ranges would reveal a partial write.
            d.matrix(target, Nans::Exact);
            d.done();
        }
    }
}

}  // namespace norvalin_bits

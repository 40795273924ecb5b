// SPDX-License-Identifier: MIT
// Digests of the products of narrow and small shapes: a matrix times a vector or a few
// columns, a vector or a few rows times a matrix, and products of at most 8 x 8, on one
// thread and on teams really formed.
#include <NMatrix.h>

#include <cstring>

#include "program.h"
#include "support/work_cap.h"

namespace norvalin_bits {

/// Thin products (1 to 6 columns of b, 7 to 9 past them), short ones (1 to 4 rows of a, 5 past
/// them) and small ones (up to 8 in every dimension, 9 past it), with row counts and
/// depths on both sides of the row groups and steps of the vector code. Each product runs
/// on one thread, then on teams of 2, 3 and 7 that must give its bits; the square and
/// n = p shapes once more into their own left operand.
void multi_narrow(Generator& g, Digest& d) {
    const Shape shapes[] = {
        {300, 64, 1}, {17, 9, 2},  {33, 31, 3},  {64, 8, 4},  {70, 7, 5},  {100, 3, 8},
        {40, 100, 9}, {1, 200, 1}, {1, 70, 130}, {2, 33, 65}, {3, 9, 300}, {4, 64, 17},
        {5, 64, 17},  {2, 2, 2},   {3, 3, 3},    {5, 7, 6},   {8, 8, 8},   {8, 9, 8},
        {9, 8, 8},    {1, 8, 1},   {8, 1, 8},    {100, 8, 8}, {6, 6, 1},   {2, 9, 9},
    };
    const norvalin_test::LowWorkCap low_cap;
    for (const Shape& s : shapes) {
        for (const Kind kind : {Kind::Unit, Kind::Wide, Kind::Infinity}) {
            NMatrix a = random_matrix(g, s.m, s.n, kind);
            NMatrix b = random_matrix(g, s.n, s.p, kind);
            NMatrix one = random_matrix(g, s.m, s.p, kind);
            d.integer(one.Multi(a, b));
            d.matrix(one, Nans::Canonical);
            const std::size_t bytes = static_cast<std::size_t>(s.m) * s.p * sizeof(double);
            for (int threads : {2, 3, 7}) {
                NMatrix out = random_matrix(g, s.m, s.p, kind);
                d.integer(out.Multi(a, b, threads));
                d.matrix(out, Nans::Canonical);
                if (std::memcmp(out.data, one.data, bytes) != 0) {
                    ++team_faults();
                }
            }
            if (s.n == s.p) {
                NMatrix c(a);
                d.integer(c.Multi(c, b, 3));
                d.matrix(c, Nans::Canonical);
                if (std::memcmp(c.data, one.data, bytes) != 0) {
                    ++team_faults();
                }
            }
            d.done();
        }
    }
}

}  // namespace norvalin_bits

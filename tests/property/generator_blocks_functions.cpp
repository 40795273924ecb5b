// SPDX-License-Identifier: MIT
// Property suite: the generator's operands for blocks and views, the element-wise
// functions, the row-wise work, the extremes, the const dot product and swap.
#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

#include "property.h"

namespace norvalin_property {

using norvalin_model::overlap;
using norvalin_model::partial_overlap;
using norvalin_model::same_shape;

namespace {

/// A first index and a count within extent, mostly; now and then one past either end.
void range_in(Rng& rng, long long extent, int& first, int& count) {
    const int e = static_cast<int>(std::min(std::max(extent, 0LL), 1000LL));
    first = rng.chance(8) ? rng.pick({-1, e + 1}) : rng.below(e + 1);
    count = rng.chance(8) ? rng.pick({-1, e + 1}) : rng.below(std::max(e - first, 0) + 1);
}

}  // namespace

bool Generator::build_blocks_and_functions(Op& op, const std::vector<int>& objects,
                                           const std::vector<int>& vectors) {
    static const Kind kKinds[] = {Kind::Block,    Kind::Block,    Kind::ViewRows,  Kind::Function,
                                  Kind::Function, Kind::LineSums, Kind::Broadcast, Kind::Extreme,
                                  Kind::DotAny,   Kind::Swap,     Kind::Values,    Kind::Values};
    op.kind = rng_.pick(kKinds);
    op.t = any(objects);
    op.a = any(objects);
    op.b = any(objects);
    const Matrix& t = at(op.t);
    switch (op.kind) {
        case Kind::Block: {
            op.flag = rng_.chance(50);  // Get_Block, else Set_Block
            range_in(rng_, t.rows, op.i[0], op.i[2]);
            range_in(rng_, t.columns, op.i[1], op.i[3]);
            if (rng_.chance(30)) {  // an operand over the matrix's own storage, if any
                op.a = prefer(objects, [&](const Matrix& r) { return overlap(r, t); });
            }
            const Matrix& a = at(op.a);
            return a.count() <= 300000 && static_cast<long long>(op.i[2]) * op.i[3] <= 300000;
        }
        case Kind::ViewRows: {
            if (t.block && t.block->array < 0) {
                return false;  // a view of an owned buffer could outlive it
            }
            range_in(rng_, t.rows, op.i[0], op.i[1]);
            if (rng_.chance(20)) {
                op.a = op.t;
            }
            return true;
        }
        case Kind::Function: {
            op.i[0] = rng_.below(6);  // Abs, Sqrt, Min, Max, Clamp, Apply
            op.i[1] = rng_.between(-1, 3);
            op.x = random_value(rng_);
            op.a = prefer(objects, [&](const Matrix& r) { return same_shape(r, t); });
            op.b = prefer(objects, [&](const Matrix& r) { return same_shape(r, t); });
            if (rng_.chance(30)) {
                op.a = op.t;
            }
            return !partial_overlap(t, at(op.a)) && !partial_overlap(t, at(op.b));
        }
        case Kind::LineSums:
            if (vectors.empty()) {
                return false;
            }
            op.i[0] = rng_.below(4);  // Row_Sums, Column_Sums, Row_Means, Column_Means
            op.a = rng_.chance(30) ? prefer(vectors, [&](const Matrix& r) { return overlap(r, t); })
                                   : any(vectors);
            return t.count() <= 300000;
        case Kind::Broadcast: {
            if (vectors.empty()) {
                return false;
            }
            op.i[0] = rng_.below(6);  // Add, Sub, Hadamard; along rows below 3
            const long long length = op.i[0] < 3 ? t.columns : t.rows;
            op.a = prefer(objects, [&](const Matrix& r) { return same_shape(r, t); });
            op.b = rng_.chance(30)
                       ? prefer(vectors, [&](const Matrix& r) { return overlap(r, t); })
                       : prefer(vectors, [&](const Matrix& r) { return r.length() == length; });
            return !partial_overlap(t, at(op.a));
        }
        case Kind::Extreme:
            op.i[0] = rng_.below(5);  // Min, Max, Min_Position, Max_Position, Mean
            return true;
        case Kind::DotAny:
            op.b =
                prefer(objects, [&](const Matrix& r) { return r.length() == at(op.a).length(); });
            return true;
        case Kind::Swap:
            return true;
        case Kind::Values: {
            // NMatrix(rows, columns, values), Copy_Of, NVector(length, code),
            // NVector(values, code), To_Std_Vector, and + - * with a const left operand.
            op.i[0] = rng_.below(6);
            const std::pair<int, int> s = random_shape(rng_, true);
            const long long count = static_cast<long long>(s.first) * s.second;
            op.i[1] = op.i[0] == 5 ? rng_.below(3) : s.first;
            op.i[3] = s.second;
            op.i[2] = count >= 0 && count <= 2000 ? static_cast<int>(count) + rng_.between(-1, 1)
                                                  : rng_.below(4);
            op.i[2] = std::max(op.i[2], 0);
            op.x = random_value(rng_);
            op.flag = rng_.chance(10);  // Copy_Of a null pointer
            if (op.i[0] == 1 && count >= 0 && count <= 2000) {
                op.i[2] = static_cast<int>(count);  // the array holds rows x columns elements
            }
            if (op.i[0] == 4) {
                return t.visited() <= 2000;
            }
            if (op.i[0] == 5) {  // operands mostly of fitting shapes, as for the members
                const Matrix& l = at(op.a);
                op.b = prefer(objects, [&](const Matrix& r) {
                    return op.i[1] == 2 ? r.rows == l.columns : same_shape(r, l);
                });
                const Matrix& r = at(op.b);
                const long long n = op.i[1] == 2 ? l.rows * r.columns : r.count();
                op.t = any_slot();
                return n <= 300000 && (op.i[1] != 2 || n * std::max(l.columns, 0LL) <= 2000000);
            }
            op.t = any_slot();
            const bool fits = count <= 2000 || count < 0 || count > INT_MAX;  // small, or thrown
            return fits && (op.i[0] != 2 || s.first <= 300000);
        }
        default:
            return false;
    }
}

}  // namespace norvalin_property

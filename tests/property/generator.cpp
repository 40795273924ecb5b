// SPDX-License-Identifier: MIT
// Property suite: the generator of random operations, and the creation of objects.
#include <array>
#include <climits>
#include <cmath>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "property.h"

namespace norvalin_property {

// Draws until build accepts an operation. Each attempt starts from a fresh Op, because a rejected
// one may be left with some fields already set.
Op Generator::next() {
    for (;;) {
        Op op;
        if (build(op)) {
            if (op.kind == Kind::Multi) {
                // Half the products go through Multi(a, b, threads), on teams of 2 to 16
                // (run_library lowers the work cap so that small products form them).
                op.i[0] = rng_.chance(50) ? 0 : 2 + rng_.below(15);
            }
            return op;
        }
    }
}

std::vector<int> Generator::living(bool vectors_only) const {
    std::vector<int> r;
    for (int s = 0; s < kSlots; ++s) {
        if (alive(s) && (!vectors_only || at(s).vector)) {
            r.push_back(s);
        }
    }
    return r;
}

// The list must not be empty, as there would be no index to draw; callers check that first.
int Generator::any(const std::vector<int>& from) {
    return from[static_cast<std::size_t>(rng_.below(static_cast<int>(from.size())))];
}

int Generator::prefer(const std::vector<int>& from,
                      const std::function<bool(const Matrix&)>& want) {
    std::vector<int> good;
    for (int s : from) {
        if (want(at(s))) {
            good.push_back(s);
        }
    }
    return !good.empty() && rng_.chance(85) ? any(good) : any(from);
}

bool Generator::place_wrapped(Op& op, long long count) {
    op.array = rng_.below(kArrays);
    // The largest offset at which count elements still fit. A negative count takes no room, so
    // objects with a refused length or shape can still be given an array.
    const long long room = kArrayLength - (count > 0 ? count : 0);
    if (room < 0) {
        return false;
    }
    static const int kNear[] = {0, 0, 1, 2, 3, 5, 9};
    // Small offsets are favoured so that separate wrappers of one array tend to overlap.
    const long long off =
        rng_.chance(60) ? rng_.pick(kNear) : rng_.below(static_cast<int>(room) + 1);
    op.offset = static_cast<std::size_t>(off > room ? room : off);
    return true;
}

// Lays the new matrix over the same array as a living wrapper, moved by at most 3 elements, which
// makes partly overlapping storage common. Swapping rows and columns keeps the element count, so
// the same bounds apply.
bool Generator::shifted_wrap(Op& op) {
    std::vector<int> wrapped;
    for (int s : living(false)) {
        if (at(s).block && at(s).block->array >= 0 && at(s).stored() > 0) {
            wrapped.push_back(s);
        }
    }
    if (wrapped.empty()) {
        return false;
    }
    const Matrix& w = at(any(wrapped));
    const bool transpose = w.rows != w.columns && rng_.chance(50);
    op.i[0] = static_cast<int>(transpose ? w.columns : w.rows);
    op.i[1] = static_cast<int>(transpose ? w.rows : w.columns);
    op.array = w.block->array;
    const long long off = static_cast<long long>(w.offset) + rng_.between(-3, 3);
    const long long last = kArrayLength - w.stored();
    // Clamped to the array: an offset of 2 moved by -3 gives -1 and becomes 0.
    op.offset = static_cast<std::size_t>(off < 0 ? 0 : off > last ? last : off);
    return true;
}

bool Generator::build_creation(Op& op) {
    op.t = any_slot();
    const int kind = rng_.below(100);
    if (kind < 30) {
        op.kind = Kind::WrapMatrix;
        if (rng_.chance(50) && shifted_wrap(op)) {
            return true;
        }
        const std::pair<int, int> s = random_shape(rng_, true);
        // Widened before multiplying, since extreme dimensions would overflow an int.
        const long long n = static_cast<long long>(s.first) * s.second;
        if (n > kArrayLength) {
            return false;  // a caller's array must hold rows * columns elements
        }
        op.i[0] = s.first;
        op.i[1] = s.second;
        return place_wrapped(op, n);
    }
    if (kind < 55) {
        op.kind = Kind::OwnMatrix;
        const std::pair<int, int> s = random_shape(rng_, true);
        op.i[0] = s.first;
        op.i[1] = s.second;
        return true;
    }
    if (kind < 90) {
        op.kind = Kind::MakeVector;
        static const int kCodes[] = {0, 0, 0, 1, 1, 1, 2, -1, INT_MIN};
        // Code 0 is a column and 1 a row; the rest are neither.
        op.i[1] = rng_.pick(kCodes);
        op.i[0] = rng_.chance(5) ? rng_.pick({-1, -3, INT_MIN}) : random_length(rng_);
        if (rng_.chance(60)) {
            return place_wrapped(op, op.i[0]);
        }
        op.array = -1;
        return true;
    }
    op.kind = rng_.chance(50) ? Kind::DefaultMatrix : Kind::DefaultVector;
    return true;
}

Op next_operation(Rng& rng, const ModelWorld& w) {
    return Generator(rng, w).next();
}

}  // namespace norvalin_property

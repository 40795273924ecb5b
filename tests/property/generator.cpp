// SPDX-License-Identifier: MIT
// Property suite: the generator of random operations.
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

using norvalin_model::overlap;
using norvalin_model::partial_overlap;
using norvalin_model::same_shape;

namespace {

/// Chooses and builds the next operation from the model's state. Operand pairs whose
/// buffers partly overlap are given only to operations that are defined on them.
class Generator {
  public:
    Generator(Rng& rng, const ModelWorld& w) : rng_(rng), w_(w) {}

    Op next() {
        for (;;) {
            Op op;
            if (build(op)) {
                return op;
            }
        }
    }

  private:
    const Matrix& at(int s) const { return *w_.slots[static_cast<std::size_t>(s)]; }
    bool alive(int s) const { return w_.slots[static_cast<std::size_t>(s)].has_value(); }

    std::vector<int> living(bool vectors_only) const {
        std::vector<int> r;
        for (int s = 0; s < kSlots; ++s) {
            if (alive(s) && (!vectors_only || at(s).vector)) {
                r.push_back(s);
            }
        }
        return r;
    }
    int any(const std::vector<int>& from) {
        return from[static_cast<std::size_t>(rng_.below(static_cast<int>(from.size())))];
    }
    /// A living object that satisfies `want`, most of the time, else any living one.
    int prefer(const std::vector<int>& from, const std::function<bool(const Matrix&)>& want) {
        std::vector<int> good;
        for (int s : from) {
            if (want(at(s))) {
                good.push_back(s);
            }
        }
        return !good.empty() && rng_.chance(85) ? any(good) : any(from);
    }
    int any_slot() { return rng_.below(kSlots); }

    /// Where a wrapped object of `count` elements goes: a caller's array and an offset.
    /// Small offsets are favoured so that wrapped objects often overlap.
    bool place_wrapped(Op& op, long long count) {
        op.array = rng_.below(kArrays);
        const long long room = kArrayLength - (count > 0 ? count : 0);
        if (room < 0) {
            return false;
        }
        static const int kNear[] = {0, 0, 1, 2, 3, 5, 9};
        const long long off =
            rng_.chance(60) ? rng_.pick(kNear) : rng_.below(static_cast<int>(room) + 1);
        op.offset = static_cast<std::size_t>(off > room ? room : off);
        return true;
    }

    /// A new wrapped object over the storage of an existing one, a few elements off and with
    /// its shape or the transposed one, so that products and copies meet partial overlaps.
    bool shifted_wrap(Op& op) {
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
        op.offset = static_cast<std::size_t>(off < 0 ? 0 : off > last ? last : off);
        return true;
    }

    bool build(Op& op) {
        const std::vector<int> objects = living(false);
        const std::vector<int> vectors = living(true);
        const int roll = rng_.below(1000);
        // Creation is frequent while few objects live.
        const int create = objects.size() < 3 ? 400 : 150;
        if (roll < create || objects.empty()) {
            return build_creation(op);
        }
        static const Kind kMatrixOps[] = {
            Kind::CopyConstruct, Kind::Destroy,       Kind::Name,          Kind::Describe,
            Kind::Fill,          Kind::Reshape,       Kind::Reshape,       Kind::Copy,
            Kind::Copy,          Kind::Assign,        Kind::AssignVector,  Kind::Add,
            Kind::Add,           Kind::Sub,           Kind::Multi,         Kind::Multi,
            Kind::Multi,         Kind::Plus,          Kind::Minus,         Kind::Times,
            Kind::Times,         Kind::ScalarLeft,    Kind::ScalarRight,   Kind::ScalarInPlace,
            Kind::Get,           Kind::Set,           Kind::Norm,          Kind::Dot,
            Kind::Dot,           Kind::Cross,         Kind::Cross,         Kind::RangeCopy,
            Kind::RangeCopy,     Kind::RangeCopy,     Kind::Print,         Kind::Zeros,
            Kind::MoveConstruct, Kind::CompoundAdd,   Kind::CompoundScale, Kind::Negate,
            Kind::Equal,         Kind::Hadamard,      Kind::TransposeInto, Kind::TransposeInto,
            Kind::TransposeNew,  Kind::Identity,      Kind::GetLine,       Kind::GetLine,
            Kind::SetLine,       Kind::SetLine,       Kind::Reduce,        Kind::Solve,
            Kind::Solve,         Kind::Determinant,   Kind::Inverse,       Kind::Cholesky,
            Kind::Cholesky,      Kind::CholeskySolve, Kind::LeastSquares,  Kind::LeastSquares};
        op.kind = rng_.pick(kMatrixOps);
        op.t = any(objects);
        op.a = any(objects);
        op.b = any(objects);
        const Matrix& t = at(op.t);
        switch (op.kind) {
            case Kind::CopyConstruct:
                op.flag = at(op.a).vector && rng_.chance(60);
                op.t = any_slot();
                return true;
            case Kind::Destroy:
                return objects.size() > 2;
            case Kind::Name: {
                static const char* const kNames[] = {"", "m", "matrix1", "vec1", "a\nb", "  x  "};
                op.text = rng_.pick(kNames);
                return true;
            }
            case Kind::Describe:
                return true;
            case Kind::Fill:
                op.x = random_value(rng_);
                return true;
            case Kind::Reshape: {
                const std::pair<int, int> s = random_reshape(rng_, t);
                op.i[0] = s.first;
                op.i[1] = s.second;
                return true;
            }
            case Kind::Copy:
            case Kind::Assign:
            case Kind::AssignVector: {
                if (op.kind == Kind::AssignVector || (op.kind == Kind::Copy && rng_.chance(30))) {
                    if (vectors.empty() || !t.vector) {
                        return false;
                    }
                    op.a = any(vectors);
                    op.flag = true;
                } else if (rng_.chance(30)) {  // as many elements in another shape
                    op.a = prefer(objects, [&](const Matrix& r) {
                        return r.count() == t.count() && !same_shape(r, t);
                    });
                } else {
                    op.a = prefer(objects, [&](const Matrix& r) { return same_shape(r, t); });
                }
                op.b = any_slot();  // where Assign's returned copy goes
                const Matrix& s = at(op.a);
                return !(same_shape(t, s) && partial_overlap(t, s)) && s.stored() <= 4096;
            }
            case Kind::Add:
            case Kind::Sub: {
                op.a = prefer(objects, [&](const Matrix& r) { return same_shape(r, t); });
                op.b = prefer(objects, [&](const Matrix& r) { return same_shape(r, t); });
                return !partial_overlap(t, at(op.a)) && !partial_overlap(t, at(op.b));
            }
            case Kind::Multi: {
                // Often a receiver and an operand whose storage partly overlap.
                std::vector<int> overlapped;
                for (int s : objects) {
                    for (int u : objects) {
                        if (partial_overlap(at(s), at(u))) {
                            overlapped.push_back(s);
                            break;
                        }
                    }
                }
                if (!overlapped.empty() && rng_.chance(60)) {
                    op.t = any(overlapped);
                }
                const int t_slot = op.t;
                const Matrix& t = at(op.t);
                std::vector<int> near;
                for (int s : objects) {
                    if (partial_overlap(t, at(s))) {
                        near.push_back(s);
                    }
                }
                const int w = near.empty() ? -1 : any(near);
                const bool a_fits = w >= 0 && at(w).rows == t.rows;
                const bool b_fits = w >= 0 && at(w).columns == t.columns;
                const bool aliased = (a_fits || b_fits) && rng_.chance(70);
                if (aliased) {
                    // The overlapping object as one operand; the other must have the one
                    // shape that makes the product valid, and is made first when missing.
                    const bool as_b = b_fits && (!a_fits || rng_.chance(50));
                    const long long rows = as_b ? t.rows : at(w).columns;
                    const long long columns = as_b ? at(w).rows : t.columns;
                    std::vector<int> fits;
                    for (int s : objects) {
                        if (at(s).rows == rows && at(s).columns == columns) {
                            fits.push_back(s);
                        }
                    }
                    if (fits.empty()) {
                        if (rows * columns > 4096 || rows < 0 || columns < 0) {
                            return false;
                        }
                        op.kind = Kind::OwnMatrix;
                        op.i[0] = static_cast<int>(rows);
                        op.i[1] = static_cast<int>(columns);
                        do {
                            op.t = any_slot();
                        } while (op.t == w || (op.t == t_slot && kSlots > 2));
                        return true;
                    }
                    (as_b ? op.b : op.a) = w;
                    (as_b ? op.a : op.b) = any(fits);
                } else {
                    op.a = aliased
                               ? any(near)
                               : prefer(objects, [&](const Matrix& r) { return r.rows == t.rows; });
                    op.b = prefer(objects, [&](const Matrix& r) {
                        return r.rows == at(op.a).columns && r.columns == t.columns;
                    });
                }
                return t.visited() * std::max(at(op.a).columns, 0LL) <= 2000000;
            }
            case Kind::Plus:
            case Kind::Minus:
            case Kind::Times: {
                op.a = any(objects);
                const Matrix& l = at(op.a);
                op.b = prefer(objects, [&](const Matrix& r) {
                    return op.kind == Kind::Times ? r.rows == l.columns : same_shape(r, l);
                });
                op.t = any_slot();
                const Matrix& m = at(op.b);
                const long long n = op.kind == Kind::Times ? l.rows * m.columns : m.count();
                return n <= 300000 &&
                       (op.kind != Kind::Times || n * std::max(l.columns, 0LL) <= 2000000);
            }
            case Kind::ScalarLeft:
            case Kind::ScalarRight:
                op.x = random_value(rng_);
                op.t = any_slot();
                return at(op.a).count() <= 300000;
            case Kind::ScalarInPlace:
                op.x = random_value(rng_);
                return true;
            case Kind::Get:
            case Kind::Set:
                if (t.visited() == 0 || !t.block) {
                    return false;
                }
                op.i[0] = rng_.below(static_cast<int>(t.rows));
                op.i[1] = rng_.below(static_cast<int>(t.columns));
                op.x = random_value(rng_);
                op.flag = rng_.chance(50);
                return true;
            case Kind::Norm:
            case Kind::Dot:
            case Kind::Cross:
            case Kind::RangeCopy:
                return build_vector_op(op, vectors);
            case Kind::Print: {
                static const int kPerLine[] = {-1, -1, -1, 0, 1, 2, 3, -2, 7, INT_MIN, INT_MAX};
                op.i[0] = rng_.pick(kPerLine);
                op.flag = rng_.chance(15);
                op.text = op.i[0] == -1 && !op.flag && rng_.chance(50) ? "()" : "";
                return t.visited() <= 2000;
            }
            case Kind::Zeros: {
                const std::pair<int, int> s = random_shape(rng_, true);
                op.i[0] = s.first;
                op.i[1] = s.second;
                op.t = any_slot();
                return static_cast<long long>(s.first) * s.second <= 300000;
            }
            case Kind::MoveConstruct:
                op.t = any_slot();
                return true;
            case Kind::CompoundAdd:
            case Kind::Hadamard: {
                op.a = prefer(objects, [&](const Matrix& r) { return same_shape(r, t); });
                op.b = prefer(objects, [&](const Matrix& r) { return same_shape(r, t); });
                op.flag = rng_.chance(50);
                return !partial_overlap(t, at(op.a)) && !partial_overlap(t, at(op.b));
            }
            case Kind::CompoundScale:
                op.x = random_value(rng_);
                op.flag = rng_.chance(50);
                return true;
            case Kind::Negate:
            case Kind::TransposeNew:
                op.t = any_slot();
                return at(op.a).count() <= 300000;
            case Kind::Equal:
                op.b = rng_.chance(30) ? op.a : prefer(objects, [&](const Matrix& r) {
                    return same_shape(r, at(op.a));
                });
                return true;
            case Kind::TransposeInto:
                op.a = prefer(objects, [&](const Matrix& r) {
                    return r.rows == t.columns && r.columns == t.rows;
                });
                if (rng_.chance(20) && t.rows == t.columns) {
                    op.a = op.t;
                }
                return true;
            case Kind::Identity:
                return true;
            case Kind::GetLine:
            case Kind::SetLine: {
                if (vectors.empty()) {
                    return false;
                }
                op.flag = rng_.chance(50);
                const long long extent = op.flag ? t.rows : t.columns;
                const long long length = op.flag ? t.columns : t.rows;
                op.a = op.kind == Kind::SetLine
                           ? prefer(vectors, [&](const Matrix& r) { return r.length() == length; })
                           : any(vectors);
                if (rng_.chance(40)) {  // a vector over the matrix's own storage, if any
                    op.a = prefer(vectors, [&](const Matrix& r) {
                        return overlap(r, t) && (op.kind == Kind::GetLine || r.length() == length);
                    });
                }
                const int roll = rng_.below(10);
                op.i[0] = roll == 0    ? -1
                          : roll == 1  ? static_cast<int>(extent)
                          : extent > 0 ? rng_.below(static_cast<int>(std::min(extent, 1000LL)))
                                       : 0;
                return length <= 300000;
            }
            case Kind::Reduce:
                op.i[0] = rng_.below(4);
                return true;
            case Kind::Solve:
            case Kind::Inverse:
            case Kind::Cholesky:
            case Kind::CholeskySolve:
            case Kind::LeastSquares:
            case Kind::Determinant:
                return build_solver(op, objects);
            default:
                return false;
        }
    }

    /// Operands that mostly fit: a square (or, for least squares, tall) a, a right-hand
    /// side with a's rows, and a receiver of the result's shape that is often an operand.
    bool build_solver(Op& op, const std::vector<int>& objects) {
        const bool tall = op.kind == Kind::LeastSquares;
        op.a = prefer(objects, [&](const Matrix& r) {
            return r.columns >= 0 && (tall ? r.rows >= r.columns : r.rows == r.columns);
        });
        const Matrix& a = at(op.a);
        if (op.kind == Kind::Determinant) {
            op.t = op.a;
            return a.stored() <= 4096;
        }
        const bool with_b = op.kind == Kind::Solve || op.kind == Kind::CholeskySolve || tall;
        if (with_b) {
            op.b = prefer(objects, [&](const Matrix& r) { return r.rows == a.rows; });
        }
        const Matrix& rhs = with_b ? at(op.b) : a;
        const long long rows = tall ? a.columns : rhs.rows;
        if (rng_.chance(30)) {
            op.t = with_b && rng_.chance(50) ? op.b : op.a;
        } else {
            op.t = prefer(objects, [&](const Matrix& r) {
                return r.rows == rows && r.columns == rhs.columns;
            });
        }
        return a.stored() <= 4096 && rhs.stored() <= 4096;
    }

    bool build_vector_op(Op& op, const std::vector<int>& vectors) {
        if (vectors.empty()) {
            return false;
        }
        op.t = any(vectors);
        const Matrix& t = at(op.t);
        switch (op.kind) {
            case Kind::Norm:
                return true;
            case Kind::Dot: {
                op.a = prefer(vectors, [](const Matrix& r) { return r.rows == 1; });
                const long long n = at(op.a).length();
                std::vector<int> partners;
                for (int s : vectors) {
                    if (at(s).columns == 1 && at(s).length() == n) {
                        partners.push_back(s);
                    }
                }
                if (partners.empty() && at(op.a).rows == 1 && rng_.chance(60)) {
                    // Make the column vector that an accepted product needs.
                    op.kind = Kind::MakeVector;
                    op.i[0] = static_cast<int>(n);
                    op.i[1] = 0;
                    op.array = -1;
                    do {
                        op.t = any_slot();
                    } while (op.t == op.a);
                    return true;
                }
                op.b = !partners.empty() && rng_.chance(85) ? any(partners) : any(vectors);
                return true;
            }
            case Kind::Cross:
                op.a = prefer(vectors, [](const Matrix& r) { return r.length() == 3; });
                op.b = prefer(vectors, [](const Matrix& r) { return r.length() == 3; });
                if (rng_.chance(30)) {
                    (rng_.chance(50) ? op.a : op.b) = op.t;  // receiver is an operand
                }
                return true;
            case Kind::RangeCopy: {
                op.a = rng_.chance(25) ? op.t : any(vectors);
                const std::array<int, 3> r = random_range(rng_, at(op.a).length(), t.length());
                op.i[0] = r[0];
                op.i[1] = r[1];
                op.i[2] = r[2];
                return true;
            }
            default:
                return false;
        }
    }

    bool build_creation(Op& op) {
        op.t = any_slot();
        const int kind = rng_.below(100);
        if (kind < 30) {
            op.kind = Kind::WrapMatrix;
            if (rng_.chance(50) && shifted_wrap(op)) {
                return true;
            }
            const std::pair<int, int> s = random_shape(rng_, true);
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

    Rng& rng_;
    const ModelWorld& w_;
};

}  // namespace

Op next_operation(Rng& rng, const ModelWorld& w) {
    return Generator(rng, w).next();
}

}  // namespace norvalin_property

// SPDX-License-Identifier: MIT
// Property suite: the generator's choice of the next operation on matrices and their operands.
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

// Fills op with one random operation, or returns false when the operands drawn do not suit it, and
// next() then draws afresh. The model world is only read here, to learn which slots live and what
// shape and storage their objects have.
bool Generator::build(Op& op) {
    const std::vector<int> objects = living(false);
    const std::vector<int> vectors = living(true);
    const int roll = rng_.below(1000);
    // Creation is frequent while few objects live.
    const int create = objects.size() < 3 ? 400 : 150;
    // With 3 or more objects the bands are 0-149 creation, 150-899 matrix operations, 900-959
    // blocks and functions, 960-999 factorisations. An empty world must create, because any()
    // below needs a non-empty list.
    if (roll < create || objects.empty()) {
        return build_creation(op);
    }
    if (roll >= 960) {
        return build_factor_op(op, objects);
    }
    if (roll >= 900) {
        return build_blocks_and_functions(op, objects, vectors);
    }
    // Repeated entries act as weights: Multi, listed three times, is drawn three times as often as
    // Sub.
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
        Kind::Cholesky,      Kind::CholeskySolve, Kind::LeastSquares,  Kind::LeastSquares,
        Kind::FillRandom,    Kind::SymmetricEigen, Kind::SingularValues,
        Kind::GeneralEigen};
    op.kind = rng_.pick(kMatrixOps);
    // Default operands, which the cases below replace where shapes or storage matter.
    op.t = any(objects);
    op.a = any(objects);
    op.b = any(objects);
    // t stays bound to this object even if a case later changes op.t.
    const Matrix& t = at(op.t);
    switch (op.kind) {
        case Kind::CopyConstruct:
            op.flag = at(op.a).vector && rng_.chance(60);
            // A result may go to a slot that holds no object yet, so it comes from any_slot and
            // not from the living ones.
            op.t = any_slot();
            return true;
        case Kind::Destroy:
            // Leaves at least two objects alive, so that later operations still have operands to
            // choose from.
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
                // The receiver is not redrawn when it is no vector; the whole attempt is dropped
                // instead.
                if (vectors.empty() || !t.vector) {
                    return false;
                }
                op.a = any(vectors);
                op.flag = true;
            } else if (rng_.chance(30)) {  // as many elements in another shape
                // For example a 2 x 3 source for a 3 x 2 receiver: both have 6 elements, so a copy
                // that compared only counts would keep the wrong shape.
                op.a = prefer(objects, [&](const Matrix& r) {
                    return r.count() == t.count() && !same_shape(r, t);
                });
            } else {
                op.a = prefer(objects, [&](const Matrix& r) { return same_shape(r, t); });
            }
            op.b = any_slot();  // where Assign's returned copy goes
            const Matrix& s = at(op.a);
            // Copying between buffers of one shape that partly overlap would depend on the order
            // of the elements: if t starts one element after s, writing t[0] changes s[1] before
            // it is read. With different shapes the overlap is allowed, as the receiver then gets
            // a new buffer.
            return !(same_shape(t, s) && partial_overlap(t, s)) && s.stored() <= 4096;
        }
        case Kind::Add:
        case Kind::Sub: {
            op.a = prefer(objects, [&](const Matrix& r) { return same_shape(r, t); });
            op.b = prefer(objects, [&](const Matrix& r) { return same_shape(r, t); });
            // Partly overlapping operands are left out, for the result could depend on the order
            // in which elements are written.
            return !partial_overlap(t, at(op.a)) && !partial_overlap(t, at(op.b));
        }
        case Kind::Multi: {
            // Often a receiver and an operand whose storage partly overlap.
            std::vector<int> overlapped;
            // Collects the objects that partly overlap some living object; the break keeps each
            // slot in the list once.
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
            // Remembered because op.t is reused below for the slot of a new matrix. The inner t
            // must be taken after op.t may have changed, and it hides the outer one.
            const int t_slot = op.t;
            const Matrix& t = at(op.t);
            std::vector<int> near;
            for (int s : objects) {
                if (partial_overlap(t, at(s))) {
                    near.push_back(s);
                }
            }
            // -1 stands for no overlapping object; the tests of w >= 0 below keep it from being
            // used as a slot.
            const int w = near.empty() ? -1 : any(near);
            // In t = a * b, a shares its rows with t and b shares its columns.
            const bool a_fits = w >= 0 && at(w).rows == t.rows;
            const bool b_fits = w >= 0 && at(w).columns == t.columns;
            const bool aliased = (a_fits || b_fits) && rng_.chance(70);
            if (aliased) {
                // The overlapping object as one operand; the other must have the one
                // shape that makes the product valid, and is made first when missing.
                const bool as_b = b_fits && (!a_fits || rng_.chance(50));
                // With t 2 x 3 and w 2 x 4 as a, the other operand must be 4 x 3. With w 5 x 3 as
                // b, it must be 2 x 5.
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
                    // The attempt turns into the creation of the missing operand. The product
                    // itself has to come from a later draw, when the matrix will be found among
                    // the fitting ones.
                    op.kind = Kind::OwnMatrix;
                    op.i[0] = static_cast<int>(rows);
                    op.i[1] = static_cast<int>(columns);
                    // Creating the operand in the slot of w or of the receiver would replace one
                    // of the overlapping pair. The kSlots test keeps the loop from running forever
                    // when those two are all the slots there are.
                    do {
                        op.t = any_slot();
                    } while (op.t == w || (op.t == t_slot && kSlots > 2));
                    return true;
                }
                (as_b ? op.b : op.a) = w;
                (as_b ? op.a : op.b) = any(fits);
            } else {
                op.a = aliased ? any(near)
                               : prefer(objects, [&](const Matrix& r) { return r.rows == t.rows; });
                // The lambda reads op.a, so a must be chosen before b.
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
            // Limits the result's size and the number of multiplications. A 100 x 200 by 200 x 100
            // product has 10000 elements and takes 10000 * 200 = 2000000 steps, which is just
            // accepted.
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
            // An element must exist and have storage; this also makes both bounds passed to below
            // positive.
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
            // Keeps the text to be printed and compared short.
            return t.visited() <= 2000;
        }
        case Kind::Zeros: {
            const std::pair<int, int> s = random_shape(rng_, true);
            op.i[0] = s.first;
            op.i[1] = s.second;
            op.t = any_slot();
            // The product is formed in long long, where even INT_MIN * INT_MIN = 2^62 fits. A
            // shape with one negative dimension gives a product of 0 or less and passes, so
            // refused shapes are tried too.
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
            // An object compared with itself has the same elements for certain, which two random
            // objects seldom have.
            op.b = rng_.chance(30)
                       ? op.a
                       : prefer(objects, [&](const Matrix& r) { return same_shape(r, at(op.a)); });
            return true;
        case Kind::TransposeInto:
            op.a = prefer(objects, [&](const Matrix& r) {
                return r.rows == t.columns && r.columns == t.rows;
            });
            // In-place transposition is drawn for square matrices only, whose shape it does not
            // change.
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
            // extent counts the lines to choose from and length the elements in one. For a 2 x 5
            // matrix with the flag set, that is 2 rows of 5.
            const long long extent = op.flag ? t.rows : t.columns;
            const long long length = op.flag ? t.columns : t.rows;
            op.a = op.kind == Kind::SetLine
                       ? prefer(vectors, [&](const Matrix& r) { return r.length() == length; })
                       : any(vectors);
            if (rng_.chance(40)) {  // a vector over the matrix's own storage, if any
                // Replaces the choice above. If no vector qualifies, prefer falls back to any
                // vector, whatever its length.
                op.a = prefer(vectors, [&](const Matrix& r) {
                    return overlap(r, t) && (op.kind == Kind::GetLine || r.length() == length);
                });
            }
            const int roll = rng_.below(10);
            // One draw in ten gives -1 and one gives extent, the indices just outside either end.
            // The others fall within the first 1000 lines, or are 0 if there are none, which is
            // then out of range as well.
            op.i[0] = roll == 0    ? -1
                      : roll == 1  ? static_cast<int>(extent)
                      : extent > 0 ? rng_.below(static_cast<int>(std::min(extent, 1000LL)))
                                   : 0;
            return length <= 300000;
        }
        case Kind::Reduce:
            op.i[0] = rng_.below(4);
            return true;
        case Kind::FillRandom:
            // A seed, and for the range form a low bound and a width of -1 to 3 (a width
            // of 0 or less is refused).
            op.i[0] = rng_.between(0, 1000);
            op.flag = rng_.chance(60);
            op.x = random_value(rng_);
            op.i[1] = rng_.between(-1, 3);
            return true;
        case Kind::Solve:
        case Kind::Inverse:
        case Kind::Cholesky:
        case Kind::CholeskySolve:
        case Kind::LeastSquares:
        case Kind::Determinant:
            // The solver kinds share their choice of operands, made from all living objects and
            // not only from vectors.
            return build_solver(op, objects);
        case Kind::SymmetricEigen:
        case Kind::SingularValues:
        case Kind::GeneralEigen:
            return build_decomposition(op, objects);
        // Kinds missing from kMatrixOps are built by the other functions and do not reach this
        // switch.
        default:
            return false;
    }
}

}  // namespace norvalin_property

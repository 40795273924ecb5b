// SPDX-License-Identifier: MIT
// Property suite: each operation run on the reference model. Every expectation comes from
// norvalin_model; this file only maps the drawn operation onto it.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "model/decompositions.h"
#include "model/operations.h"
#include "property.h"

namespace norvalin_property {

namespace {

namespace model = norvalin_model;

// The last arm has no test of its own, so a kind other than the four named ones becomes
// LeastSquares. run_model keeps this correct by calling it only from the case group that lists the
// five solver kinds; a further solver kind needs an arm here as well as a label there.
model::Solver solver_of(Kind k) {
    return k == Kind::Solve           ? model::Solver::Solve
           : k == Kind::Inverse       ? model::Solver::Inverse
           : k == Kind::Cholesky      ? model::Solver::Cholesky
           : k == Kind::CholeskySolve ? model::Solver::CholeskySolve
                                      : model::Solver::LeastSquares;
}

}  // namespace

// Applies op to w in place and returns what a caller could observe: the return value as text in
// result, printed text in out and diagnostics in err. run_sequence compares this text with the
// library's, so the wording and spacing built here are part of the check. Only BadLength is
// caught; ReadsIndeterminate passes through to run_sequence, which ends the sequence on it.
Outcome run_model(const Op& op, ModelWorld& w) {
    Outcome o;
    auto& slot = w.slots;
    // Dereferences the slot without a test, so the drawn operation must name a slot that holds a
    // matrix. The reference points into the slot itself, so changes made through it stay in the
    // world.
    auto obj = [&](int k) -> Matrix& { return *slot[static_cast<std::size_t>(k)]; };
    // The matrix arrives by value, so the new one is complete before the old one in the slot is
    // overwritten. That lets op.t equal op.a or op.b: a Plus with all three at slot 0 still reads
    // the old operands.
    auto place = [&](int k, Matrix m) { slot[static_cast<std::size_t>(k)] = std::move(m); };
    // Returns a copy of the shared pointer, not of the elements, so a matrix built on it works on
    // the same block as the world's array. op.array must not be negative here, because the cast
    // would turn -1 into a huge index.
    auto array = [&]() { return w.arrays[static_cast<std::size_t>(op.array)]; };
    // Operations that return nothing keep this text. They are then judged by their error text and
    // by the state they leave in the slots.
    o.result = "void";
    try {
        switch (op.kind) {
            case Kind::WrapMatrix:
                place(op.t, model::wrapped(op.i[0], op.i[1], array(), op.offset));
                break;
            case Kind::OwnMatrix:
                place(op.t, model::owned(op.i[0], op.i[1]));
                break;
            case Kind::DefaultMatrix:
            case Kind::DefaultVector:
                place(op.t, model::empty(op.kind == Kind::DefaultVector));
                break;
            case Kind::MakeVector:
                // A negative op.array stands for a null array. The test has to come before array()
                // is called, since that lambda indexes without a check.
                place(op.t, model::new_vector(op.i[0], op.i[1], op.array >= 0 ? array() : nullptr,
                                              op.offset, o.err));
                break;
            case Kind::CopyConstruct:
                place(op.t, model::copy_constructed(obj(op.a), op.flag ? "NVector" : "NMatrix"));
                break;
            case Kind::Destroy:
                // Leaves the slot empty, so obj must not be used on it until a later operation
                // places a matrix there.
                slot[static_cast<std::size_t>(op.t)].reset();
                break;
            case Kind::Name:
                obj(op.t).object_name = op.text;
                break;
            case Kind::Describe:
                o.result = "text " + obj(op.t).describe();
                break;
            case Kind::Fill:
                o.result = status(model::fill(obj(op.t), op.x));
                break;
            case Kind::Reshape:
                o.result = status(model::reshape(obj(op.t), op.i[0], op.i[1], o.err));
                break;
            case Kind::Copy:
                o.result = status(model::copy(obj(op.t), obj(op.a)));
                break;
            case Kind::Assign:
                // The value that the assignment returns is stored in slot op.b, so this operation
                // involves three slots: the target op.t, the source op.a and a place for the
                // result.
                place(op.b, model::assign(obj(op.t), obj(op.a), o.err));
                break;
            case Kind::AssignVector:
                // The returned value is dropped here, so no third slot is used and the result
                // stays "void".
                model::assign(obj(op.t), obj(op.a), o.err);
                break;
            case Kind::Add:
            case Kind::Sub:
            case Kind::Hadamard: {
                const model::Elementwise e = op.kind == Kind::Add   ? model::Elementwise::Add
                                             : op.kind == Kind::Sub ? model::Elementwise::Sub
                                                                    : model::Elementwise::Hadamard;
                o.result = status(model::elementwise(obj(op.t), obj(op.a), obj(op.b), e, o.err));
                break;
            }
            case Kind::Multi:
                o.result = status(model::multi(obj(op.t), obj(op.a), obj(op.b), o.err));
                break;
            case Kind::Plus:
            case Kind::Minus:
                place(op.t, model::plus_minus(obj(op.a), obj(op.b),
                                              op.kind == Kind::Plus ? model::Elementwise::Add
                                                                    : model::Elementwise::Sub,
                                              o.err));
                break;
            case Kind::Times:
                place(op.t, model::times(obj(op.a), obj(op.b), o.err));
                break;
            case Kind::ScalarLeft:
            case Kind::ScalarRight:
                place(op.t, model::scaled(obj(op.a), op.x));
                break;
            case Kind::ScalarInPlace:
                model::scale(obj(op.t), op.x);
                break;
            case Kind::Get:
                o.result = value(model::get(obj(op.t), op.i[0], op.i[1]));
                break;
            case Kind::Set:
                model::set(obj(op.t), op.i[0], op.i[1], op.x);
                break;
            case Kind::Norm:
                // Makes same_outcome compare norm within a relative tolerance. The result is
                // therefore a fixed word: digits in it would be compared exactly and rounding
                // would show as a mismatch.
                o.is_norm = true;
                o.norm = model::norm(obj(op.t));
                o.result = "norm";
                break;
            case Kind::Dot:
                o.result = value(model::dot(obj(op.a), obj(op.b), o.err));
                break;
            case Kind::Cross:
                model::cross(obj(op.t), obj(op.a), obj(op.b), o.err);
                break;
            case Kind::RangeCopy:
                o.result = status(
                    model::range_copy(obj(op.t), obj(op.a), op.i[0], op.i[1], op.i[2], o.err));
                break;
            case Kind::Print:
                // The scientific setting belongs to the world and not to the operation, so it
                // lasts from one print to the next within a sequence.
                o.out = model::print(obj(op.t), op.i[0], op.flag, w.scientific);
                break;
            case Kind::Zeros:
                place(op.t, model::zeros(op.i[0], op.i[1]));
                break;
            case Kind::MoveConstruct: {
                // The source is read into a local before slot op.t is assigned, so the order holds
                // even when both indices name the same slot.
                Matrix moved = model::moved(obj(op.a));
                place(op.t, std::move(moved));
                break;
            }
            case Kind::CompoundAdd:
                model::compound_add(obj(op.t), obj(op.a), op.flag, o.err);
                break;
            case Kind::CompoundScale:
                model::compound_scale(obj(op.t), op.x, op.flag);
                break;
            case Kind::Negate:
                place(op.t, model::negated(obj(op.a)));
                break;
            case Kind::Equal:
                o.result = model::equal(obj(op.a), obj(op.b)) ? "bool 1" : "bool 0";
                break;
            case Kind::TransposeInto:
                o.result = status(model::transpose(obj(op.t), obj(op.a), o.err));
                break;
            case Kind::TransposeNew:
                place(op.t, model::transposed(obj(op.a), o.err));
                break;
            case Kind::Identity:
                o.result = status(model::identity(obj(op.t)));
                break;
            case Kind::FillRandom: {
                // The seed is a drawn integer; a negative one would wrap modulo 2^64, so -1
                // becomes the largest 64-bit value.
                const auto seed = static_cast<std::uint64_t>(op.i[0]);
                // The upper bound is given as a distance from the lower one: op.x = 2.5 with
                // op.i[1] = 3 asks for 2.5 to 5.5. A distance of zero makes the bounds equal and a
                // negative one reverses them.
                o.result = status(op.flag ? model::fill_random_range(obj(op.t), seed, op.x,
                                                                     op.x + op.i[1], o.err)
                                          : model::fill_random(obj(op.t), seed));
                break;
            }
            case Kind::GetLine:
                o.result = status(model::get_line(obj(op.t), op.flag, op.i[0], obj(op.a), o.err));
                break;
            case Kind::SetLine:
                o.result = status(model::set_line(obj(op.t), op.flag, op.i[0], obj(op.a), o.err));
                break;
            case Kind::Reduce:
                // The cast does not check its range, so op.i[0] has to be the number of a real
                // Reduction enumerator.
                o.result = value(model::reduce(obj(op.t), static_cast<model::Reduction>(op.i[0])));
                break;
            case Kind::Solve:
            case Kind::Inverse:
            case Kind::Cholesky:
            case Kind::CholeskySolve:
            case Kind::LeastSquares:
                // obj(op.b) is evaluated for all five kinds, so slot op.b has to hold a matrix
                // even for Inverse.
                o.result = status(
                    model::solve(solver_of(op.kind), obj(op.t), obj(op.a), obj(op.b), o.err));
                break;
            case Kind::Determinant:
                o.result = value(model::determinant(obj(op.t), o.err));
                break;
            case Kind::Norm1Inf:
                o.result = value(model::matrix_norm(obj(op.t), op.i[0] == 1));
                break;
            case Kind::LogAbsDeterminant: {
                // Starts at a value that no sign can have, so a call that leaves it alone shows up
                // in the text as "sign 2".
                int sign = 2;
                const double log = model::log_abs_determinant(obj(op.a), sign, o.err);
                o.result = value(log) + " sign " + std::to_string(sign);
                break;
            }
            case Kind::TriangularSolve:
                o.result = status(
                    model::triangular_solve(obj(op.t), obj(op.a), obj(op.b), op.i[0], o.err));
                break;
            case Kind::ExpertSolve: {
                model::Expert e;
                Matrix forward = model::empty(false), backward = model::empty(false);
                const int s = model::solve_expert(obj(op.t), obj(op.a), obj(op.b), e, forward,
                                                  backward, o.err);
                o.result = status(s);
                // The condition estimate and the two error matrices join the text only on status
                // 0. After a failure the status alone is compared, whatever the outputs hold.
                if (s == 0) {
                    o.result += " " + value(e.reciprocal_condition);
                    // Pointers in the list avoid copying the matrices. The forward elements come
                    // before the backward ones, and the text depends on that order.
                    for (const Matrix* m : {&forward, &backward}) {
                        for (const double v : m->elements(m->stored())) {
                            o.result += " " + value(v);
                        }
                    }
                }
                break;
            }
            case Kind::SolverValue:
                place(op.t, model::solver_value(static_cast<model::Solver>(op.i[0]), obj(op.a),
                                                obj(op.b), o.err));
                break;
            case Kind::FactorSolve: {
                // The second argument can be true only when op.flag is false and op.i[0] is odd
                // and positive: false with 3 gives true, while true with 3 gives false.
                const model::FactorOutcome f = model::factor_solve(
                    op.flag, !op.flag && op.i[0] % 2 == 1, obj(op.a), obj(op.b), obj(op.t), o.err);
                o.result =
                    status(f.factor) + " " + status(f.solve) + " " + std::to_string(f.zero_pivot);
                // Depends on the factorisation alone, so a failed solve after a good factorisation
                // still reports the determinant, logarithm, sign and condition. The zero pivot is
                // reported in either case.
                if (f.factor == 0) {
                    o.result += " " + value(f.determinant) + " " + value(f.log) + " " +
                                std::to_string(f.sign) + " " + value(f.reciprocal_condition);
                }
                break;
            }
            case Kind::Block:
                // Reading a block passes four numbers, while writing one passes only the first two
                // and the source matrix.
                o.result = status(
                    op.flag ? model::get_block(obj(op.t), op.i[0], op.i[1], op.i[2], op.i[3],
                                               obj(op.a), o.err)
                            : model::set_block(obj(op.t), op.i[0], op.i[1], obj(op.a), o.err));
                break;
            case Kind::ViewRows:
                o.result = status(model::view_rows(obj(op.t), op.i[0], op.i[1], obj(op.a), o.err));
                break;
            case Kind::Function:
                // The value 5 is taken out before the cast and runs the callback applied through
                // apply; other values are cast to model::Function unchecked. The last two numbers
                // again form a start and a distance: op.x = 1 with op.i[1] = 2 passes 1 and 3.
                o.result =
                    status(op.i[0] == 5 ? model::apply(obj(op.t), obj(op.a), applied, true, o.err)
                                        : model::function(obj(op.t), obj(op.a), obj(op.b),
                                                          static_cast<model::Function>(op.i[0]),
                                                          op.x, op.x + op.i[1], o.err));
                break;
            case Kind::LineSums:
                // One number from 0 to 3 carries two switches: 0 gives true and false, 1 gives
                // false and false, 2 gives true and true, 3 gives false and true.
                o.result = status(
                    model::line_sums(obj(op.t), op.i[0] % 2 == 0, op.i[0] >= 2, obj(op.a), o.err));
                break;
            case Kind::Broadcast: {
                static const model::Elementwise kOps[] = {
                    model::Elementwise::Add, model::Elementwise::Sub, model::Elementwise::Hadamard};
                // A number from 0 to 5 carries both choices. Below 3 the switch is true, and the
                // remainder picks the operation: 4 gives false and, as 4 % 3 is 1, Sub. A negative
                // number would index before the table.
                o.result = status(model::broadcast(obj(op.t), obj(op.a), obj(op.b), op.i[0] < 3,
                                                   kOps[op.i[0] % 3], o.err));
                break;
            }
            case Kind::Extreme:
                // op.i[0] selects the query: 0 and 1 ask for an extreme value, 2 and 3 for its
                // position, and 4 for the mean. In both pairs the odd number passes true.
                if (op.i[0] == 2 || op.i[0] == 3) {
                    // With -1 as the start, a call that sets no position reads "at -1,-1" in the
                    // text.
                    long long row = -1, column = -1;
                    const int s =
                        model::extreme_position(obj(op.t), op.i[0] == 3, row, column, o.err);
                    o.result =
                        status(s) + " at " + std::to_string(row) + "," + std::to_string(column);
                } else {
                    o.result = value(op.i[0] == 4 ? model::mean(obj(op.t), o.err)
                                                  : model::extreme(obj(op.t), op.i[0] == 1, o.err));
                }
                break;
            case Kind::DotAny:
                o.result = value(model::dot_any(obj(op.a), obj(op.b), o.err));
                break;
            case Kind::Swap:
                model::exchange(obj(op.t), obj(op.a));
                break;
            case Kind::Values: {
                const std::vector<double> values = values_of(op);
                // Reduces op.i[3] to 0, 1 or 2 for the vector constructors; the matrix
                // constructors below take op.i[3] unreduced as their second number.
                const int code = op.i[3] % 3;
                // op.i[0] picks a sub-operation: 0 and 1 build a matrix, 2 and 3 a vector, 4 reads
                // the elements out, and the rest do arithmetic. Only 1 looks at op.flag, which
                // then replaces the values by a null pointer.
                if (op.i[0] == 0 || op.i[0] == 1) {
                    place(op.t, op.i[0] == 1 && op.flag
                                    ? model::copy_of(op.i[1], op.i[3], nullptr, o.err)
                                    : model::from_values(op.i[1], op.i[3], values, o.err));
                } else if (op.i[0] == 2) {
                    place(op.t, model::vector_of(op.i[1], code, nullptr, o.err));
                } else if (op.i[0] == 3) {
                    place(op.t, model::vector_of(op.i[2], code, &values, o.err));
                } else if (op.i[0] == 4) {
                    // Clears "void", so that a matrix without elements yields empty text.
                    o.result = "";
                    for (const double x : model::to_std_vector(obj(op.t))) {
                        o.result += value(x) + " ";
                    }
                } else {
                    // These refer to the slots themselves. The result is computed before place
                    // overwrites op.t, so op.t may be one of the operands. op.i[1] selects 0 for a
                    // sum and 2 for a product; other values give a difference.
                    const Matrix& l = obj(op.a);
                    const Matrix& r = obj(op.b);
                    place(op.t, op.i[1] == 2
                                    ? model::times(l, r, o.err)
                                    : model::plus_minus(l, r,
                                                        op.i[1] == 0 ? model::Elementwise::Add
                                                                     : model::Elementwise::Sub,
                                                        o.err));
                }
                break;
            }
            case Kind::SymmetricEigen:
                // Without op.flag a null pointer is passed and slot op.b is never touched, so it
                // may then be empty.
                o.result = status(model::symmetric_eigen(
                    obj(op.t), op.flag ? &obj(op.b) : nullptr, obj(op.a), o.err));
                break;
            case Kind::SingularValues:
                // With op.flag set, op.i[0] is a slot index and not a size, so it must name a
                // filled slot. Without it, neither that slot nor op.b is accessed.
                o.result = status(model::singular_value_decomposition(
                    op.flag ? &obj(op.b) : nullptr, obj(op.t), op.flag ? &obj(op.i[0]) : nullptr,
                    obj(op.a), o.err));
                break;
            case Kind::GeneralEigen:
                o.result = status(model::general_eigenvalues(obj(op.t), obj(op.b), obj(op.a), o.err));
                break;
            // Not an operation, only the end marker of the enumeration. Listing it instead of
            // writing a default label lets compilers that check enum switches report a kind
            // without a case.
            case Kind::kCount:
                break;
        }
    } catch (const model::BadLength&) {
        // refused in sequences.cpp recognises this outcome by its leading "throw". A place whose
        // argument threw has not run, so its slot keeps the old matrix, and error text gathered so
        // far stays in o.err.
        o.result = "throw bad_array_new_length";
    }
    return o;
}

}  // namespace norvalin_property

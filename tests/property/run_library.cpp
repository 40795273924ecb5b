// SPDX-License-Identifier: MIT
// Property suite: each operation run on Norvalin objects.
#include <NCholesky.h>
#include <NLU.h>
#include <NDecompositions.h>
#include <NMatrix.h>
#include <NObject.h>
#include <NVector.h>

#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "property.h"
#include "support/work_cap.h"
#include "support/capture.h"

namespace norvalin_property {

using Norvalin::NMatrix;
using Norvalin::NObject;
using Norvalin::NVector;

// Carries out one operation on the library's objects and records what it returned, printed or
// threw. The switch turns the slot numbers of op into references, makes the library call, and
// keeps the answer as text in o.result, while changed or new objects stay in w. Any slot used as
// an operand must be filled, since obj dereferences it unchecked, and vec also needs the object
// there to really be an NVector. The captured streams are read after the handlers, so text printed
// before an exception is kept as well.
Outcome run_library(const Op& op, LibWorld& w) {
    Outcome o;
    norvalin_test::Capture io(norvalin_test::Capture::Flags::Keep);
    auto& slot = w.slots;
    auto obj = [&](int k) -> NMatrix& { return *slot[static_cast<std::size_t>(k)]; };
    auto vec = [&](int k) -> NVector& { return static_cast<NVector&>(obj(k)); };
    // The new object is complete before reset deletes the old one, so a result may go into the
    // slot of one of its own operands, as in a sum with t equal to a. If building it throws, the
    // slot keeps what it had.
    auto place = [&](int k, NMatrix* m) { slot[static_cast<std::size_t>(k)].reset(m); };
    // Must be called only when op.array is not -1, as it indexes w.arrays with it. The pointer is
    // borrowed from the caller's array, which has to outlive the object wrapped around it.
    auto array = [&]() { return w.arrays[static_cast<std::size_t>(op.array)].data() + op.offset; };
    try {
        switch (op.kind) {
            case Kind::WrapMatrix:
                place(op.t, new NMatrix(op.i[0], op.i[1], array()));
                o.result = "void";
                break;
            case Kind::OwnMatrix:
                place(op.t, new NMatrix(op.i[0], op.i[1], nullptr));
                o.result = "void";
                break;
            case Kind::DefaultMatrix:
                place(op.t, new NMatrix());
                o.result = "void";
                break;
            case Kind::DefaultVector:
                place(op.t, new NVector());
                o.result = "void";
                break;
            case Kind::MakeVector:
                place(op.t, new NVector(op.i[0], op.i[1], op.array >= 0 ? array() : nullptr));
                o.result = "void";
                break;
            case Kind::CopyConstruct:
                // The flag decides the class of the copy, not the class of the object at a, so a
                // vector can also be copied into a plain NMatrix.
                if (op.flag) {
                    place(op.t, new NVector(vec(op.a)));
                } else {
                    place(op.t, new NMatrix(obj(op.a)));
                }
                o.result = "void";
                break;
            case Kind::Destroy: {
                // Through the root of the class tree, as the virtual destructor allows.
                NObject* p = slot[static_cast<std::size_t>(op.t)].release();
                delete p;
                o.result = "void";
                break;
            }
            case Kind::Name: {
                NObject& named = obj(op.t);
                named.Object_Name(op.text);
                o.result = "void";
                break;
            }
            case Kind::Describe: {
                NObject& described = obj(op.t);
                o.result = "text " + described.ToString();
                break;
            }
            case Kind::Fill:
                o.result = status(obj(op.t).Fill(op.x));
                break;
            case Kind::Reshape:
                o.result = status(obj(op.t).Reshape(op.i[0], op.i[1]));
                break;
            case Kind::Copy:
                if (op.flag) {
                    o.result = status(vec(op.t).Copy(vec(op.a)));
                } else {
                    o.result = status(obj(op.t).Copy(obj(op.a)));
                }
                break;
            case Kind::Assign:
                // Slot b is a destination here, not an operand. The assignment runs first and its
                // returned value is copied into a new object, so both the effect on t and what the
                // operator returns can be checked.
                place(op.b, new NMatrix(obj(op.t) = obj(op.a)));
                o.result = "void";
                break;
            case Kind::AssignVector:
                vec(op.t) = vec(op.a);
                o.result = "void";
                break;
            case Kind::Add:
                o.result = status(obj(op.t).Add(obj(op.a), obj(op.b)));
                break;
            case Kind::Sub:
                o.result = status(obj(op.t).Sub(obj(op.a), obj(op.b)));
                break;
            case Kind::Multi:
                // Zero selects the overload without a thread count; other values are passed on as
                // the number of threads.
                if (op.i[0] == 0) {
                    o.result = status(obj(op.t).Multi(obj(op.a), obj(op.b)));
                } else {
                    // A team of op.i[0] threads where the rows allow it: every element must
                    // still get the one-thread bits that the model computes.
                    const norvalin_test::LowWorkCap low_cap;
                    o.result = status(obj(op.t).Multi(obj(op.a), obj(op.b), op.i[0]));
                }
                break;
            case Kind::Plus:
                place(op.t, new NMatrix(obj(op.a) + obj(op.b)));
                o.result = "void";
                break;
            case Kind::Minus:
                place(op.t, new NMatrix(obj(op.a) - obj(op.b)));
                o.result = "void";
                break;
            case Kind::Times:
                place(op.t, new NMatrix(obj(op.a) * obj(op.b)));
                o.result = "void";
                break;
            case Kind::ScalarLeft:
                place(op.t, new NMatrix(op.x * obj(op.a)));
                o.result = "void";
                break;
            case Kind::ScalarRight:
                place(op.t, new NMatrix(obj(op.a) * op.x));
                o.result = "void";
                break;
            case Kind::ScalarInPlace:
                obj(op.t).Scalar_Product(op.x);
                o.result = "void";
                break;
            case Kind::Get:
                // The flag switches between two spellings of the same access, here and for Set
                // below, so that both are exercised.
                o.result = value(op.flag ? obj(op.t).Get(op.i[0], op.i[1])
                                         : obj(op.t).GetElement(op.i[0], op.i[1]));
                break;
            case Kind::Set:
                if (op.flag) {
                    obj(op.t).Set(op.i[0], op.i[1], op.x);
                } else {
                    obj(op.t).SetElement(op.i[0], op.i[1], op.x);
                }
                o.result = "void";
                break;
            case Kind::Norm:
                // The number travels in o.norm, and the text says only "norm". Comparing the texts
                // therefore proves nothing about the value, and is_norm tells the reader of the
                // outcome to look at the number.
                o.is_norm = true;
                o.norm = vec(op.t).Norm();
                o.result = "norm";
                break;
            case Kind::Dot:
                o.result = value(NVector::Dot_Product(vec(op.a), vec(op.b)));
                break;
            case Kind::Cross:
                vec(op.t).Cross_Product(vec(op.a), vec(op.b));
                o.result = "void";
                break;
            case Kind::RangeCopy:
                // The three numbers are the first and last source index, both inclusive, and the
                // target position, in the order that random_range returns them.
                o.result = status(vec(op.t).Copy(vec(op.a), op.i[0], op.i[1], op.i[2]));
                break;
            case Kind::Print:
                // Only this exact combination stands for a call without arguments, with the text
                // "()" as its marker. Everything else passes both arguments, even when they have
                // the same values.
                if (op.i[0] == -1 && !op.flag && op.text == "()") {
                    obj(op.t).Print();
                } else {
                    obj(op.t).Print(op.i[0], op.flag);
                }
                o.result = "void";
                break;
            case Kind::Zeros:
                place(op.t, new NMatrix(op.i[0], op.i[1]));
                o.result = "void";
                break;
            case Kind::MoveConstruct:
                // The moved-from object stays in slot a and can be drawn again by later
                // operations, unless t is the same slot, in which case it is deleted once the new
                // object exists.
                place(op.t, new NMatrix(std::move(obj(op.a))));
                o.result = "void";
                break;
            case Kind::CompoundAdd:
                if (op.flag) {
                    obj(op.t) -= obj(op.a);
                } else {
                    obj(op.t) += obj(op.a);
                }
                o.result = "void";
                break;
            case Kind::CompoundScale:
                if (op.flag) {
                    obj(op.t) /= op.x;
                } else {
                    obj(op.t) *= op.x;
                }
                o.result = "void";
                break;
            case Kind::Negate:
                place(op.t, new NMatrix(-obj(op.a)));
                o.result = "void";
                break;
            case Kind::Equal: {
                const bool equal = obj(op.a) == obj(op.b);
                // The two operators must give opposite answers: true from == with false from !=
                // yields "bool 1". If both say the same, the text is neither of the boolean ones,
                // so the contradiction cannot pass for a result.
                o.result = equal != (obj(op.a) != obj(op.b)) ? (equal ? "bool 1" : "bool 0")
                                                             : "== and != agree";
                break;
            }
            case Kind::Hadamard:
                o.result = status(obj(op.t).Hadamard(obj(op.a), obj(op.b)));
                break;
            case Kind::TransposeInto:
                o.result = status(obj(op.t).Transpose(obj(op.a)));
                break;
            case Kind::TransposeNew:
                // Calling through a const reference leaves only const overloads to choose from.
                place(op.t, new NMatrix(std::as_const(obj(op.a)).Transpose()));
                o.result = "void";
                break;
            case Kind::Identity:
                o.result = status(obj(op.t).Identity());
                break;
            case Kind::FillRandom: {
                // The conversion is modulo 2^64, so a negative op.i[0] becomes a very large seed.
                const auto seed = static_cast<std::uint64_t>(op.i[0]);
                // With the flag, op.i[1] is the width of the interval and not its end: x = 2.0 and
                // a width of 3 ask for 2.0 to 5.0.
                o.result = status(op.flag ? obj(op.t).Fill_Random(seed, op.x, op.x + op.i[1])
                                          : obj(op.t).Fill_Random(seed));
                break;
            }
            case Kind::GetLine:
                o.result = status(op.flag ? obj(op.t).Get_Row(op.i[0], vec(op.a))
                                          : obj(op.t).Get_Column(op.i[0], vec(op.a)));
                break;
            case Kind::SetLine:
                o.result = status(op.flag ? obj(op.t).Set_Row(op.i[0], vec(op.a))
                                          : obj(op.t).Set_Column(op.i[0], vec(op.a)));
                break;
            case Kind::Reduce: {
                // The const reference makes sure that the reductions can be called on a matrix
                // that must not change. Codes 0 to 2 have their own entry and all others mean
                // Max_Abs.
                const NMatrix& m = obj(op.t);
                const double r = op.i[0] == 0   ? m.Sum()
                                 : op.i[0] == 1 ? m.Trace()
                                 : op.i[0] == 2 ? m.Frobenius_Norm()
                                                : m.Max_Abs();
                o.result = value(r);
                break;
            }
            case Kind::Solve:
                // The text of this and the next four solvers holds the status alone; the solution
                // stays in the receiver in w. The receiver may be a or b itself, which
                // build_solver arranges on purpose.
                o.result = status(obj(op.t).Solve(obj(op.a), obj(op.b)));
                break;
            case Kind::Inverse:
                o.result = status(obj(op.t).Inverse(obj(op.a)));
                break;
            case Kind::Cholesky:
                o.result = status(obj(op.t).Cholesky(obj(op.a)));
                break;
            case Kind::CholeskySolve:
                o.result = status(obj(op.t).Cholesky_Solve(obj(op.a), obj(op.b)));
                break;
            case Kind::LeastSquares:
                o.result = status(obj(op.t).Least_Squares(obj(op.a), obj(op.b)));
                break;
            case Kind::Determinant: {
                const NMatrix& m = obj(op.t);
                o.result = value(m.Determinant());
                break;
            }
            case Kind::Norm1Inf: {
                const NMatrix& m = obj(op.t);
                o.result = value(op.i[0] == 1 ? m.Norm_Inf() : m.Norm_1());
                break;
            }
            case Kind::LogAbsDeterminant: {
                const NMatrix& m = obj(op.a);
                // Starts at 2, which is no sign, so a call that leaves it unset shows up in the
                // text.
                int sign = 2;
                const double log = m.Log_Abs_Determinant(sign);
                o.result = value(log) + " sign " + std::to_string(sign);
                break;
            }
            case Kind::TriangularSolve:
                o.result = status(obj(op.t).Triangular_Solve(obj(op.a), obj(op.b), op.i[0]));
                break;
            case Kind::ExpertSolve: {
                NMatrix forward, backward;
                double rcond = 0.0;
                const int s =
                    obj(op.t).Solve_Expert(obj(op.a), obj(op.b), rcond, forward, backward);
                o.result = status(s);
                // The condition and the bounds join the text only on success; a failed solve is
                // described by its status alone.
                if (s == 0) {
                    o.result += " " + value(rcond);
                    // Reads the first Column() elements of each result, all the forward ones
                    // before the backward ones. The order is part of the text and must stay fixed.
                    for (const NMatrix* m : {&forward, &backward}) {
                        for (int i = 0; i < m->Column(); ++i) {
                            o.result += " " + value(m->data[i]);
                        }
                    }
                }
                break;
            }
            case Kind::SolverValue: {
                const NMatrix& a = obj(op.a);
                // Bound even for the codes that do not use it, so slot b must hold an object for
                // an inverse or a Cholesky factor too. The same goes for Function below.
                const NMatrix& b = obj(op.b);
                // The result is finished before place hands it to the slot. Where t equals a or b,
                // the reference to that operand dangles from then on, so nothing may read it after
                // place.
                NMatrix* r = op.i[0] == 0   ? new NMatrix(a.Solve(b))
                             : op.i[0] == 1 ? new NMatrix(a.Inverse())
                             : op.i[0] == 2 ? new NMatrix(a.Cholesky())
                             : op.i[0] == 3 ? new NMatrix(a.Cholesky_Solve(b))
                                            : new NMatrix(a.Least_Squares(b));
                place(op.t, r);
                o.result = "void";
                break;
            }
            case Kind::FactorSolve: {
                // An odd code asks for the transposed system, so 1 and 3 do and 0 and 2 do not.
                // Only the LU branch looks at it; for a symmetric matrix both systems are the
                // same.
                const bool transposed = op.i[0] % 2 == 1;
                int factor = 0, solve = 0, zero = -1, sign = 0;
                double det = 0.0, log = 0.0, rcond = 0.0;
                if (op.flag) {
                    Norvalin::NCholesky f;
                    factor = f.Factor(obj(op.a));
                    zero = f.Zero_Pivot();
                    // These values are asked for only after a successful factorisation, and the
                    // text below leaves them out otherwise.
                    if (factor == 0) {
                        det = f.Determinant();
                        log = f.Log_Abs_Determinant(sign);
                        rcond = f.Reciprocal_Condition();
                    }
                    // Called even when Factor failed, so that the status of a solve without a
                    // usable factorisation is recorded as well.
                    solve = f.Solve(obj(op.t), obj(op.b));
                } else {
                    Norvalin::NLU f;
                    factor = f.Factor(obj(op.a));
                    zero = f.Zero_Pivot();
                    if (factor == 0) {
                        det = f.Determinant();
                        log = f.Log_Abs_Determinant(sign);
                        rcond = f.Reciprocal_Condition();
                    }
                    solve = transposed ? f.Solve_Transposed(obj(op.t), obj(op.b))
                                       : f.Solve(obj(op.t), obj(op.b));
                }
                o.result = status(factor) + " " + status(solve) + " " + std::to_string(zero);
                if (factor == 0) {
                    o.result += " " + value(det) + " " + value(log) + " " + std::to_string(sign) +
                                " " + value(rcond);
                }
                break;
            }
            case Kind::Block:
                // Reading takes all four numbers and delivers into a, with t const; writing takes
                // only the first two and has a as its source.
                o.result = status(op.flag ? std::as_const(obj(op.t)).Get_Block(
                                                op.i[0], op.i[1], op.i[2], op.i[3], obj(op.a))
                                          : obj(op.t).Set_Block(op.i[0], op.i[1], obj(op.a)));
                break;
            case Kind::ViewRows:
                o.result = status(obj(op.t).View_Rows(op.i[0], op.i[1], obj(op.a)));
                break;
            case Kind::Function: {
                NMatrix& t = obj(op.t);
                const NMatrix& a = obj(op.a);
                const NMatrix& b = obj(op.b);
                // These bounds serve Clamp alone. A negative op.i[1] puts high below low: x = 1.0
                // with -2 gives the bounds 1.0 and -1.0.
                const double low = op.x, high = op.x + op.i[1];
                const int s = op.i[0] == 0   ? t.Abs(a)
                              : op.i[0] == 1 ? t.Sqrt(a)
                              : op.i[0] == 2 ? t.Elementwise_Min(a, b)
                              : op.i[0] == 3 ? t.Elementwise_Max(a, b)
                              : op.i[0] == 4 ? t.Clamp(a, low, high)
                                             : t.Apply(a, applied);
                o.result = status(s);
                break;
            }
            case Kind::LineSums: {
                const NMatrix& m = obj(op.t);
                // The usual roles are turned round: t is the matrix read, and a is the vector that
                // takes the result.
                NVector& out = vec(op.a);
                const int s = op.i[0] == 0   ? m.Row_Sums(out)
                              : op.i[0] == 1 ? m.Column_Sums(out)
                              : op.i[0] == 2 ? m.Row_Means(out)
                                             : m.Column_Means(out);
                o.result = status(s);
                break;
            }
            case Kind::Broadcast: {
                NMatrix& t = obj(op.t);
                const NMatrix& a = obj(op.a);
                // Slot b must hold an NVector here, while a may be any matrix. Codes 0 to 2 work
                // along rows and the rest along columns.
                const NVector& v = vec(op.b);
                const int s = op.i[0] == 0   ? t.Add_Row(a, v)
                              : op.i[0] == 1 ? t.Sub_Row(a, v)
                              : op.i[0] == 2 ? t.Hadamard_Row(a, v)
                              : op.i[0] == 3 ? t.Add_Column(a, v)
                              : op.i[0] == 4 ? t.Sub_Column(a, v)
                                             : t.Hadamard_Column(a, v);
                o.result = status(s);
                break;
            }
            case Kind::Extreme: {
                const NMatrix& m = obj(op.t);
                if (op.i[0] == 2 || op.i[0] == 3) {
                    // Both start at -1, and the position is written out whatever the status, so
                    // the text also shows what a refused call did to its output arguments.
                    int row = -1, column = -1;
                    const int s =
                        op.i[0] == 2 ? m.Min_Position(row, column) : m.Max_Position(row, column);
                    o.result =
                        status(s) + " at " + std::to_string(row) + "," + std::to_string(column);
                } else {
                    o.result = value(op.i[0] == 0 ? m.Min() : op.i[0] == 1 ? m.Max() : m.Mean());
                }
                break;
            }
            case Kind::DotAny:
                o.result = value(NVector::Dot(obj(op.a), obj(op.b)));
                break;
            case Kind::Swap:
                // Found by argument-dependent lookup, as no std::swap is brought in here. The
                // slots keep their pointers, and the two objects trade contents.
                swap(obj(op.t), obj(op.a));
                o.result = "void";
                break;
            case Kind::Values: {
                const std::vector<double> values = values_of(op);
                // The vector forms take a code of 0 to 2, so 7 becomes 1, while the matrix forms
                // below use the same op.i[3] unreduced as their column count.
                const int code = op.i[3] % 3;
                o.result = "void";
                if (op.i[0] == 0) {
                    place(op.t, new NMatrix(op.i[1], op.i[3], values));
                } else if (op.i[0] == 1) {
                    // With the flag, a null source is passed although the dimensions may ask for
                    // elements.
                    const double* from = op.flag ? nullptr : values.data();
                    place(op.t, new NMatrix(NMatrix::Copy_Of(op.i[1], op.i[3], from)));
                } else if (op.i[0] == 2) {
                    place(op.t, new NVector(op.i[1], code));
                } else if (op.i[0] == 3) {
                    place(op.t, new NVector(values, code));
                } else if (op.i[0] == 4) {
                    // Clears the "void" set above. An object without elements leaves the text
                    // empty, which keeps it apart from the forms that build something.
                    o.result = "";
                    for (const double x : std::as_const(obj(op.t)).To_Std_Vector()) {
                        o.result += value(x) + " ";
                    }
                } else {
                    const NMatrix& l = obj(op.a);  // the free operators of a const left operand
                    const NMatrix& r = obj(op.b);
                    place(op.t, new NMatrix(op.i[1] == 0 ? l + r : op.i[1] == 1 ? l - r : l * r));
                }
                break;
            }
            case Kind::SymmetricEigen:
                o.result = status(op.flag ? Norvalin::Symmetric_Eigen(obj(op.t), obj(op.b), obj(op.a))
                                          : Norvalin::Symmetric_Eigen(obj(op.t), obj(op.a)));
                break;
            case Kind::SingularValues:
                // In the SVD, op.i[0] is a slot number and not a code. It is set only together
                // with the flag, and build_decomposition keeps the three receivers distinct.
                o.result = status(op.flag ? Norvalin::SVD(obj(op.b), obj(op.t), obj(op.i[0]), obj(op.a))
                                          : Norvalin::Singular_Values(obj(op.t), obj(op.a)));
                break;
            case Kind::GeneralEigen:
                o.result = status(Norvalin::General_Eigenvalues(obj(op.t), obj(op.b), obj(op.a)));
                break;
            case Kind::kCount:
                break;
        }
    } catch (const std::bad_array_new_length&) {
        o.result = "throw bad_array_new_length";
    } catch (const std::bad_alloc&) {
        o.result = "throw bad_alloc";
    }
    o.out = io.out();
    o.err = io.err();
    return o;
}

}  // namespace norvalin_property

// SPDX-License-Identifier: MIT
// Property suite: each operation run on Norvalin objects.
#include <NDecompositions.h>
#include <NMatrix.h>
#include <NObject.h>
#include <NVector.h>

#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "property.h"
#include "support/work_cap.h"
#include "support/capture.h"

namespace norvalin_property {

using Norvalin::NMatrix;
using Norvalin::NObject;
using Norvalin::NVector;

Outcome run_library(const Op& op, LibWorld& w) {
    Outcome o;
    norvalin_test::Capture io(norvalin_test::Capture::Flags::Keep);
    auto& slot = w.slots;
    auto obj = [&](int k) -> NMatrix& { return *slot[static_cast<std::size_t>(k)]; };
    auto vec = [&](int k) -> NVector& { return static_cast<NVector&>(obj(k)); };
    auto place = [&](int k, NMatrix* m) { slot[static_cast<std::size_t>(k)].reset(m); };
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
                o.result = status(vec(op.t).Copy(vec(op.a), op.i[0], op.i[1], op.i[2]));
                break;
            case Kind::Print:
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
                place(op.t, new NMatrix(std::as_const(obj(op.a)).Transpose()));
                o.result = "void";
                break;
            case Kind::Identity:
                o.result = status(obj(op.t).Identity());
                break;
            case Kind::GetLine:
                o.result = status(op.flag ? obj(op.t).Get_Row(op.i[0], vec(op.a))
                                          : obj(op.t).Get_Column(op.i[0], vec(op.a)));
                break;
            case Kind::SetLine:
                o.result = status(op.flag ? obj(op.t).Set_Row(op.i[0], vec(op.a))
                                          : obj(op.t).Set_Column(op.i[0], vec(op.a)));
                break;
            case Kind::Reduce: {
                const NMatrix& m = obj(op.t);
                const double r = op.i[0] == 0   ? m.Sum()
                                 : op.i[0] == 1 ? m.Trace()
                                 : op.i[0] == 2 ? m.Frobenius_Norm()
                                                : m.Max_Abs();
                o.result = value(r);
                break;
            }
            case Kind::Solve:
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
            case Kind::SymmetricEigen:
                o.result = status(op.flag ? Norvalin::Symmetric_Eigen(obj(op.t), obj(op.b), obj(op.a))
                                          : Norvalin::Symmetric_Eigen(obj(op.t), obj(op.a)));
                break;
            case Kind::SingularValues:
                o.result = status(op.flag ? Norvalin::SVD(obj(op.b), obj(op.t), obj(op.i[0]), obj(op.a))
                                          : Norvalin::Singular_Values(obj(op.t), obj(op.a)));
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

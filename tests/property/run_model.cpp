// SPDX-License-Identifier: MIT
// Property suite: each operation run on the reference model. Every expectation comes from
// norvalin_model; this file only maps the drawn operation onto it.
#include <cstddef>
#include <string>
#include <utility>

#include "model/decompositions.h"
#include "model/operations.h"
#include "property.h"

namespace norvalin_property {

namespace {

namespace model = norvalin_model;

model::Solver solver_of(Kind k) {
    return k == Kind::Solve           ? model::Solver::Solve
           : k == Kind::Inverse       ? model::Solver::Inverse
           : k == Kind::Cholesky      ? model::Solver::Cholesky
           : k == Kind::CholeskySolve ? model::Solver::CholeskySolve
                                      : model::Solver::LeastSquares;
}

}  // namespace

Outcome run_model(const Op& op, ModelWorld& w) {
    Outcome o;
    auto& slot = w.slots;
    auto obj = [&](int k) -> Matrix& { return *slot[static_cast<std::size_t>(k)]; };
    auto place = [&](int k, Matrix m) { slot[static_cast<std::size_t>(k)] = std::move(m); };
    auto array = [&]() { return w.arrays[static_cast<std::size_t>(op.array)]; };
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
                place(op.t, model::new_vector(op.i[0], op.i[1], op.array >= 0 ? array() : nullptr,
                                              op.offset, o.err));
                break;
            case Kind::CopyConstruct:
                place(op.t, model::copy_constructed(obj(op.a), op.flag ? "NVector" : "NMatrix"));
                break;
            case Kind::Destroy:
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
                place(op.b, model::assign(obj(op.t), obj(op.a), o.err));
                break;
            case Kind::AssignVector:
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
                o.out = model::print(obj(op.t), op.i[0], op.flag, w.scientific);
                break;
            case Kind::Zeros:
                place(op.t, model::zeros(op.i[0], op.i[1]));
                break;
            case Kind::MoveConstruct: {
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
            case Kind::GetLine:
                o.result = status(model::get_line(obj(op.t), op.flag, op.i[0], obj(op.a), o.err));
                break;
            case Kind::SetLine:
                o.result = status(model::set_line(obj(op.t), op.flag, op.i[0], obj(op.a), o.err));
                break;
            case Kind::Reduce:
                o.result = value(model::reduce(obj(op.t), static_cast<model::Reduction>(op.i[0])));
                break;
            case Kind::Solve:
            case Kind::Inverse:
            case Kind::Cholesky:
            case Kind::CholeskySolve:
            case Kind::LeastSquares:
                o.result = status(
                    model::solve(solver_of(op.kind), obj(op.t), obj(op.a), obj(op.b), o.err));
                break;
            case Kind::Determinant:
                o.result = value(model::determinant(obj(op.t), o.err));
                break;
            case Kind::SymmetricEigen:
                o.result = status(model::symmetric_eigen(
                    obj(op.t), op.flag ? &obj(op.b) : nullptr, obj(op.a), o.err));
                break;
            case Kind::SingularValues:
                o.result = status(model::singular_value_decomposition(
                    op.flag ? &obj(op.b) : nullptr, obj(op.t), op.flag ? &obj(op.i[0]) : nullptr,
                    obj(op.a), o.err));
                break;
            case Kind::kCount:
                break;
        }
    } catch (const model::BadLength&) {
        o.result = "throw bad_array_new_length";
    }
    return o;
}

}  // namespace norvalin_property

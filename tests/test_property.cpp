// SPDX-License-Identifier: MIT
// Property suite: random sequences of operations run on Norvalin objects and, side by side,
// on a small reference model of the same objects written here on std::vector<double>.
// After every operation the two must agree: the result or status, the exact text on both
// output streams, the shape, names and buffer state of every object, and every element of
// every buffer and of every caller's array, bit for bit (Norm alone within rounding). The
// solvers' model runs the plain reference versions of model/solver_reference.h.
//
// Seed: NORVALIN_PROPERTY_SEED (default below; CI also runs a fresh one each time); run
// size: NORVALIN_PROPERTY_SEQUENCES and NORVALIN_PROPERTY_OPERATIONS. A mismatch names the
// sequence seed and the operations that led to it, and how to replay the run.
#include <gtest/gtest.h>

#include <NMatrix.h>
#include <NObject.h>
#include <NVector.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "model/matrix.h"
#include "model/operations.h"
#include "support/bits.h"
#include "support/capture.h"
#include "support/random.h"

namespace {

using Norvalin::NMatrix;
using Norvalin::NObject;
using Norvalin::NVector;

constexpr std::uint64_t kDefaultSeed = 20260105;
constexpr int kDefaultSequences = 250;
constexpr int kDefaultOperations = 80;
constexpr int kSlots = 8;           // objects alive at once
constexpr int kArrays = 3;          // caller's arrays that objects wrap
constexpr int kArrayLength = 1100;  // room for ~1000-element vectors at small offsets

using norvalin_model::Block;
using norvalin_model::Matrix;
using norvalin_model::overlap;
using norvalin_model::partial_overlap;
using norvalin_model::same_shape;
using norvalin_test::bits;
using norvalin_test::same_value;
using norvalin_test::unsigned_nans;
using Rng = norvalin_test::SplitMix64;

struct ModelWorld {
    std::vector<std::shared_ptr<Block>> arrays;
    std::vector<std::optional<Matrix>> slots;
    bool scientific = false;  // the sticky flag of standard output
};

/// What an operation gave back and wrote: compared with the library's run of it.
struct Outcome {
    std::string result;  // status, value bits, "void", "throw ..."
    std::string out;
    std::string err;
    bool is_norm = false;
    double norm = 0.0;
};

// ---------------------------------------------------------------------------------------
// Operations.

enum class Kind {
    WrapMatrix,
    OwnMatrix,
    DefaultMatrix,
    MakeVector,
    DefaultVector,
    CopyConstruct,
    Destroy,
    Name,
    Describe,
    Fill,
    Reshape,
    Copy,
    Assign,
    AssignVector,
    Add,
    Sub,
    Multi,
    Plus,
    Minus,
    Times,
    ScalarLeft,
    ScalarRight,
    ScalarInPlace,
    Get,
    Set,
    Norm,
    Dot,
    Cross,
    RangeCopy,
    Print,
    Zeros,
    MoveConstruct,
    CompoundAdd,
    CompoundScale,
    Negate,
    Equal,
    Hadamard,
    TransposeInto,
    TransposeNew,
    Identity,
    GetLine,
    SetLine,
    Reduce,
    Solve,
    Determinant,
    Inverse,
    Cholesky,
    CholeskySolve,
    LeastSquares,
    kCount
};

const char* const kKindNames[] = {
    "WrapMatrix",    "OwnMatrix",     "DefaultMatrix", "MakeVector",    "DefaultVector",
    "CopyConstruct", "Destroy",       "Name",          "Describe",      "Fill",
    "Reshape",       "Copy",          "Assign",        "AssignVector",  "Add",
    "Sub",           "Multi",         "Plus",          "Minus",         "Times",
    "ScalarLeft",    "ScalarRight",   "ScalarInPlace", "Get",           "Set",
    "Norm",          "Dot",           "Cross",         "RangeCopy",     "Print",
    "Zeros",         "MoveConstruct", "CompoundAdd",   "CompoundScale", "Negate",
    "Equal",         "Hadamard",      "TransposeInto", "TransposeNew",  "Identity",
    "GetLine",       "SetLine",       "Reduce",        "Solve",         "Determinant",
    "Inverse",       "Cholesky",      "CholeskySolve", "LeastSquares"};
static_assert(sizeof kKindNames / sizeof kKindNames[0] == static_cast<std::size_t>(Kind::kCount),
              "one name per kind");

/// One operation with its operands: t is the receiver or the slot a new object goes to,
/// a and b the operand slots; i holds dimensions, indices or codes.
struct Op {
    Kind kind = Kind::Describe;
    int t = 0;
    int a = 0;
    int b = 0;
    std::array<int, 4> i{};
    double x = 0.0;
    std::string text;
    int array = -1;  // -1: no caller's array (owned buffer)
    std::size_t offset = 0;
    bool flag = false;
};

std::string describe(const Op& op) {
    std::ostringstream os;
    os << kKindNames[static_cast<int>(op.kind)] << " t=" << op.t << " a=" << op.a << " b=" << op.b
       << " i=(" << op.i[0] << "," << op.i[1] << "," << op.i[2] << "," << op.i[3] << ") x=" << op.x
       << " array=" << op.array << "+" << op.offset << " flag=" << op.flag;
    if (!op.text.empty()) {
        os << " text=\"" << op.text << "\"";
    }
    return os.str();
}

std::string status(int s) {
    return "int " + std::to_string(s);
}
std::string value(double v) {
    std::ostringstream os;
    if (std::isnan(v)) {
        return "double nan";
    }
    os << "double " << std::hexfloat << v << " bits " << std::hex << bits(v);
    return os.str();
}

bool is_solver(Kind k) {
    return k == Kind::Solve || k == Kind::Inverse || k == Kind::Cholesky ||
           k == Kind::CholeskySolve || k == Kind::LeastSquares;
}

namespace model = norvalin_model;

model::Solver solver_of(Kind k) {
    return k == Kind::Solve           ? model::Solver::Solve
           : k == Kind::Inverse       ? model::Solver::Inverse
           : k == Kind::Cholesky      ? model::Solver::Cholesky
           : k == Kind::CholeskySolve ? model::Solver::CholeskySolve
                                      : model::Solver::LeastSquares;
}

/// The model's run of one operation: every expectation comes from norvalin_model.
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
                o.result =
                    status(model::solve(solver_of(op.kind), obj(op.t), obj(op.a), obj(op.b), o.err));
                break;
            case Kind::Determinant:
                o.result = value(model::determinant(obj(op.t), o.err));
                break;
            case Kind::kCount:
                break;
        }
    } catch (const model::BadLength&) {
        o.result = "throw bad_array_new_length";
    }
    return o;
}
// ---------------------------------------------------------------------------------------
// The same operations on Norvalin objects.

struct LibWorld {
    std::vector<std::vector<double>> arrays;
    std::vector<std::unique_ptr<NMatrix>> slots;
};

Outcome run_lib(const Op& op, LibWorld& w) {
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
                o.result = status(obj(op.t).Multi(obj(op.a), obj(op.b)));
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

// ---------------------------------------------------------------------------------------
// Comparing the two worlds.

/// The first difference between the library's objects and arrays and the model's, or
/// nothing when they agree in every field and element.
std::optional<std::string> compare(const LibWorld& lib, const ModelWorld& model) {
    std::ostringstream why;
    for (int a = 0; a < kArrays; ++a) {
        const std::vector<double>& real = lib.arrays[static_cast<std::size_t>(a)];
        const Block& ref = *model.arrays[static_cast<std::size_t>(a)];
        for (std::size_t k = 0; k < real.size(); ++k) {
            if (!same_value(real[k], ref.values[k])) {
                why << "caller's array " << a << " element " << k << ": " << real[k] << ", model "
                    << ref.values[k];
                return why.str();
            }
        }
    }
    std::vector<const double*> owned;
    for (int s = 0; s < kSlots; ++s) {
        const NMatrix* m = lib.slots[static_cast<std::size_t>(s)].get();
        const std::optional<Matrix>& r = model.slots[static_cast<std::size_t>(s)];
        why << "slot " << s << ": ";
        if ((m != nullptr) != r.has_value()) {
            why << "object present " << (m != nullptr) << ", model " << r.has_value();
            return why.str();
        }
        if (m == nullptr) {
            why.str("");
            continue;
        }
        const bool is_vector = dynamic_cast<const NVector*>(m) != nullptr;
        if (is_vector != r->vector || m->class_name != r->class_name ||
            m->object_name != r->object_name || m->rows != r->rows || m->columns != r->columns ||
            m->owns_data != r->owns || (m->data != nullptr) != (r->block != nullptr)) {
            why << "object " << m->class_name << " \"" << m->object_name << "\" " << m->rows << "x"
                << m->columns << " owns " << m->owns_data << " data " << (m->data != nullptr)
                << " vector " << is_vector << "; model " << r->class_name << " \"" << r->object_name
                << "\" " << r->rows << "x" << r->columns << " owns " << r->owns << " data "
                << (r->block != nullptr) << " vector " << r->vector;
            return why.str();
        }
        if (r->block && r->block->array >= 0) {
            const double* expected =
                lib.arrays[static_cast<std::size_t>(r->block->array)].data() + r->offset;
            if (m->data != expected) {
                why << "does not wrap caller's array " << r->block->array << " at " << r->offset;
                return why.str();
            }
        } else if (r->block) {
            for (const std::vector<double>& a : lib.arrays) {
                if (m->data >= a.data() && m->data < a.data() + a.size()) {
                    why << "owned buffer lies in a caller's array";
                    return why.str();
                }
            }
            for (const double* p : owned) {
                if (p == m->data && !r->block->values.empty()) {
                    why << "shares its owned buffer with another object";
                    return why.str();
                }
            }
            owned.push_back(m->data);
            const std::vector<double>& v = r->block->values;
            for (std::size_t k = 0; k < v.size(); ++k) {
                if (r->block->known[k] && !same_value(m->data[k], v[k])) {
                    why << "element " << k << ": " << m->data[k] << ", model " << v[k];
                    return why.str();
                }
            }
        }
        why.str("");
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------
// The generator of random operations.


/// Doubles of mixed sign and magnitude (2^-30 to 2^30), with exact zeros of both signs.
double random_value(Rng& rng) {
    const int kind = rng.below(100);
    if (kind < 5) {
        return 0.0;
    }
    if (kind < 8) {
        return -0.0;
    }
    if (kind < 25) {
        return rng.between(-9, 9);
    }
    const double mantissa = static_cast<double>(rng.between(1, 1 << 20)) / (1 << 10);
    const double v = std::ldexp(mantissa, rng.between(-30, 30));
    return rng.chance(50) ? v : -v;
}

/// Vector lengths: 0 to 64, and around the copy threshold (200 elements) and 1000.
int random_length(Rng& rng) {
    static const int kShort[] = {0, 1, 2, 3, 3, 3, 3, 4, 5};
    const int kind = rng.below(100);
    if (kind < 30) {
        return rng.pick(kShort);  // the products need length 3
    }
    if (kind < 75) {
        return rng.between(0, 64);
    }
    if (kind < 90) {
        return rng.between(199, 201);
    }
    return rng.between(997, 1003);
}

/// Shapes: small, tall or wide, around the copy threshold, and (with `odd`) negative
/// dimensions and counts beyond the int range.
std::pair<int, int> random_shape(Rng& rng, bool odd) {
    static const std::pair<int, int> kThreshold[] = {{10, 20}, {20, 10}, {3, 67},  {67, 3},
                                                     {2, 101}, {25, 40}, {8, 125}, {1, 200},
                                                     {201, 1}, {202, 1}};
    static const std::pair<int, int> kOdd[] = {
        {-2, -3},     {-3, -2},      {2, -3},         {-1, 1},        {0, -5},
        {-4, 0},      {-1, -1},      {-6, -1},        {65536, 65536}, {46341, 46341},
        {INT_MAX, 2}, {INT_MIN, -1}, {-65536, 65536}, {3, INT_MIN}};
    const int kind = rng.below(100);
    if (kind < 25) {
        const int n = rng.between(1, 7);
        return {n, n};  // square: products whose result may share an operand's storage
    }
    if (kind < 45) {
        return {rng.between(0, 7), rng.between(0, 7)};
    }
    if (kind < 60) {
        return {rng.between(0, 64), rng.between(0, 8)};
    }
    if (kind < 75) {
        const int n = random_length(rng);
        return rng.chance(50) ? std::make_pair(1, n) : std::make_pair(n, 1);
    }
    if (kind < 87 || !odd) {
        return rng.pick(kThreshold);
    }
    return rng.pick(kOdd);
}

/// Row and column counts for Reshape: the same count in other ways, and other counts.
std::pair<int, int> random_reshape(Rng& rng, const Matrix& m) {
    const long long n = m.count();
    const int kind = rng.below(100);
    if (kind < 25) {
        return {static_cast<int>(m.columns), static_cast<int>(m.rows)};
    }
    if (kind < 50 && n > 0 && n <= INT_MAX) {
        std::vector<int> divisors;
        for (int d = 1; d <= n && d <= 1100; ++d) {
            if (n % d == 0) {
                divisors.push_back(d);
            }
        }
        const int d =
            divisors[static_cast<std::size_t>(rng.below(static_cast<int>(divisors.size())))];
        const int q = static_cast<int>(n / d);
        return rng.chance(80) ? std::make_pair(d, q) : std::make_pair(-d, -q);
    }
    if (kind < 60 && n == 0) {
        return rng.chance(50) ? std::make_pair(0, rng.between(0, 9))
                              : std::make_pair(rng.between(0, 9), 0);
    }
    if (kind < 75) {
        // A neighbouring shape, kept within the int range.
        auto near = [&](long long d) {
            const long long v = d + rng.between(-1, 1);
            return static_cast<int>(v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : v);
        };
        return {near(m.rows), near(m.columns)};
    }
    // Products beyond the int range, several of which wrap around to 0 in int arithmetic.
    static const std::pair<int, int> kHuge[] = {{65536, 65536},     {4, 1 << 30},  {-65536, 65536},
                                                {INT_MAX, INT_MAX}, {INT_MIN, -1}, {INT_MIN, 1}};
    if (kind < 85) {
        return rng.pick(kHuge);
    }
    return random_shape(rng, true);
}

/// Range copy arguments: mostly valid ranges, and on purpose negative, reversed, too long
/// and overflowing ones.
std::array<int, 3> random_range(Rng& rng, long long source_length, long long target_length) {
    const int sl = static_cast<int>(source_length);
    const int tl = static_cast<int>(target_length);
    int start = sl > 0 ? rng.below(sl) : 0;
    int end = sl > 0 ? rng.between(start, sl - 1) : 0;
    const int count = end - start + 1;
    int pos = tl >= count ? rng.between(0, tl - count) : 0;
    switch (rng.below(12)) {
        case 0:
            start = -rng.between(1, 3);
            break;
        case 1:
            end = sl + rng.between(0, 2);
            break;
        case 2:
            pos = -rng.between(1, 3);
            break;
        case 3:
            pos = tl - count + rng.between(1, 3);
            break;
        case 4:
            end = start - rng.between(1, 4);  // nothing to copy
            break;
        case 5:
            end = INT_MIN;  // end - start + 1 overflows int
            break;
        case 6:
            pos = INT_MAX;  // pos + count overflows int
            break;
        case 7:
            start = INT_MIN;
            break;
        case 8:
            start = sl;
            break;
        default:
            break;
    }
    return {start, end, pos};
}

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
                op.b = rng_.chance(30)
                           ? op.a
                           : prefer(objects, [&](const Matrix& r) { return same_shape(r, at(op.a)); });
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
            op.t = prefer(objects,
                          [&](const Matrix& r) { return r.rows == rows && r.columns == rhs.columns; });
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

// ---------------------------------------------------------------------------------------
// Running sequences.

struct Tally {
    std::array<long long, static_cast<std::size_t>(Kind::kCount)> accepted{};
    std::array<long long, static_cast<std::size_t>(Kind::kCount)> refused{};
    long long aliased_products = 0;  // accepted Multi whose receiver partly overlaps an operand
    long long overlapping_ranges = 0;
    long long aliased_cross = 0;
    long long parallel_copies = 0;  // accepted copies of more than 200 elements
    long long aliased_solvers = 0;  // accepted solvers whose receiver shares an operand's storage
};

/// Gives every element that nothing has written yet (fresh owned buffers) the same value in
/// the library and in the model, so that later reads compare defined values.
void define_fresh_elements(LibWorld& lib, ModelWorld& model, Rng& rng) {
    for (int s = 0; s < kSlots; ++s) {
        std::optional<Matrix>& r = model.slots[static_cast<std::size_t>(s)];
        if (!r || !r->block || r->block->array >= 0) {
            continue;
        }
        double* data = lib.slots[static_cast<std::size_t>(s)]->data;
        Block& b = *r->block;
        for (std::size_t k = 0; k < b.values.size(); ++k) {
            if (!b.known[k]) {
                b.values[k] = random_value(rng);
                b.known[k] = 1;
                data[k] = b.values[k];
            }
        }
    }
}

bool refused(const Outcome& o) {
    return o.result == status(1) || o.result.rfind("throw", 0) == 0 || !o.err.empty() ||
           o.result == value(-1.0);
}

void count(const Op& op, const ModelWorld& before, const Outcome& o, Tally& tally) {
    const std::size_t k = static_cast<std::size_t>(op.kind);
    (refused(o) ? tally.refused : tally.accepted)[k] += 1;
    if (refused(o)) {
        return;
    }
    const auto& slot = before.slots;
    auto ref = [&](int s) -> const Matrix& { return *slot[static_cast<std::size_t>(s)]; };
    if (op.kind == Kind::Multi &&
        (partial_overlap(ref(op.t), ref(op.a)) || partial_overlap(ref(op.t), ref(op.b)))) {
        tally.aliased_products += 1;
    }
    if (op.kind == Kind::RangeCopy && overlap(ref(op.t), ref(op.a)) && op.i[1] > op.i[0]) {
        tally.overlapping_ranges += 1;
    }
    if (op.kind == Kind::Cross &&
        (overlap(ref(op.t), ref(op.a)) || overlap(ref(op.t), ref(op.b)))) {
        tally.aliased_cross += 1;
    }
    if (is_solver(op.kind) && (overlap(ref(op.t), ref(op.a)) || overlap(ref(op.t), ref(op.b)))) {
        tally.aliased_solvers += 1;
    }
    if ((op.kind == Kind::Copy || op.kind == Kind::Assign) && ref(op.a).stored() > 200) {
        tally.parallel_copies += 1;
    }
}

bool same_outcome(const Outcome& lib, const Outcome& model) {
    if (lib.result != model.result || unsigned_nans(lib.out) != unsigned_nans(model.out) ||
        lib.err != model.err) {
        return false;
    }
    if (model.is_norm) {  // within rounding; infinities and NaN must match in kind
        if (std::isnan(model.norm) || std::isinf(model.norm)) {
            return std::isnan(lib.norm) == std::isnan(model.norm) &&
                   (std::isnan(model.norm) || lib.norm == model.norm);
        }
        return std::fabs(lib.norm - model.norm) <= 1e-13 * std::fabs(model.norm);
    }
    return true;
}

std::string show(const Outcome& o) {
    std::ostringstream os;
    os << "result [" << o.result << "]";
    if (o.is_norm) {
        os << " " << std::hexfloat << o.norm << std::defaultfloat;
    }
    os << "\n  stdout [" << o.out << "]\n  stderr [" << o.err << "]";
    return os.str();
}

/// Runs one sequence; returns a description of the first mismatch, if any.
std::optional<std::string> run_sequence(std::uint64_t seed, int operations, Tally& tally) {
    Rng rng(seed);
    LibWorld lib;
    ModelWorld model;
    for (int a = 0; a < kArrays; ++a) {
        auto block = std::make_shared<Block>();
        block->array = a;
        for (int k = 0; k < kArrayLength; ++k) {
            block->values.push_back(random_value(rng));
        }
        block->known.assign(block->values.size(), 1);
        lib.arrays.push_back(block->values);
        model.arrays.push_back(block);
    }
    lib.slots.resize(kSlots);
    model.slots.resize(kSlots);

    const std::ios_base::fmtflags flags = std::cout.flags();
    std::cout.flags(std::ios_base::skipws | std::ios_base::dec);
    std::vector<std::string> history;
    std::optional<std::string> mismatch;
    for (int step = 0; step < operations && !mismatch; ++step) {
        const Op op = Generator(rng, model).next();
        history.push_back(describe(op));
        const ModelWorld before = model;
        Outcome expected;
        try {
            expected = run_model(op, model);
        } catch (const norvalin_model::ReadsIndeterminate&) {
            mismatch = "the model read an element that nothing had written";
            break;
        }
        const Outcome got = run_lib(op, lib);
        if (!same_outcome(got, expected)) {
            mismatch = "outcome differs\n library: " + show(got) + "\n model:   " + show(expected);
        } else if (std::optional<std::string> diff = compare(lib, model)) {
            mismatch = "state differs: " + *diff;
        } else {
            count(op, before, expected, tally);
            define_fresh_elements(lib, model, rng);
        }
    }
    std::cout.flags(flags);
    if (!mismatch) {
        return std::nullopt;
    }
    std::ostringstream os;
    os << "sequence seed " << seed << ", after operation " << history.size() << ": " << *mismatch
       << "\n operations:";
    const std::size_t first = history.size() > 12 ? history.size() - 12 : 0;
    for (std::size_t k = first; k < history.size(); ++k) {
        os << "\n  " << k + 1 << ". " << history[k];
    }
    return os.str();
}

long long env_number(const char* name, long long fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') {
        return fallback;
    }
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    return end != text && *end == '\0' ? v : fallback;
}

}  // namespace

TEST(PropertyTest, LibraryAgreesWithReferenceModel) {
    const std::uint64_t seed = static_cast<std::uint64_t>(
        env_number("NORVALIN_PROPERTY_SEED", static_cast<long long>(kDefaultSeed)));
    const int sequences =
        static_cast<int>(env_number("NORVALIN_PROPERTY_SEQUENCES", kDefaultSequences));
    const int operations =
        static_cast<int>(env_number("NORVALIN_PROPERTY_OPERATIONS", kDefaultOperations));
    std::cout << "property: seed " << seed << " (set NORVALIN_PROPERTY_SEED to change it)"
              << std::endl;

    Tally tally;
    int mismatches = 0;
    std::string first;
    for (int s = 0; s < sequences; ++s) {
        Rng mix(seed ^ (0x5851f42d4c957f2dULL * static_cast<std::uint64_t>(s + 1)));
        if (std::optional<std::string> m = run_sequence(mix.next(), operations, tally)) {
            if (mismatches++ == 0) {
                first = *m;
            }
        }
    }
    std::cout << sequences << " sequences \u00d7 " << operations << " operations, seed " << seed
              << ", " << mismatches << " mismatches" << std::endl;
    EXPECT_EQ(mismatches, 0) << "first mismatch, " << first
                             << "\nreplay with: NORVALIN_PROPERTY_SEED=" << seed
                             << " norvalin_tests --gtest_filter=PropertyTest.*  (with the same "
                                "NORVALIN_PROPERTY_SEQUENCES and NORVALIN_PROPERTY_OPERATIONS)";

    // The run must have reached every operation on both its paths, and the aliasing and
    // overlap cases, or it proves little.
    std::ostringstream cover;
    for (std::size_t k = 0; k < tally.accepted.size(); ++k) {
        cover << " " << kKindNames[k] << " " << tally.accepted[k] << "/" << tally.refused[k];
    }
    std::cout << "accepted/refused:" << cover.str() << std::endl;
    std::cout << "products into partly overlapping storage " << tally.aliased_products
              << ", overlapping range copies " << tally.overlapping_ranges
              << ", aliased cross products " << tally.aliased_cross << ", parallel copies "
              << tally.parallel_copies << ", solvers into an operand's storage "
              << tally.aliased_solvers << std::endl;
    if (sequences * operations >= 5000) {
        for (std::size_t k = 0; k < tally.accepted.size(); ++k) {
            EXPECT_GT(tally.accepted[k], 0) << kKindNames[k] << " never accepted";
        }
        for (Kind k : {Kind::OwnMatrix,   Kind::MakeVector,    Kind::Fill,          Kind::Reshape,
                       Kind::Assign,      Kind::AssignVector,  Kind::Add,           Kind::Sub,
                       Kind::Multi,       Kind::Plus,          Kind::Minus,         Kind::Times,
                       Kind::Dot,         Kind::Cross,         Kind::RangeCopy,     Kind::Zeros,
                       Kind::CompoundAdd, Kind::Hadamard,      Kind::TransposeInto, Kind::GetLine,
                       Kind::SetLine,     Kind::Solve,         Kind::Determinant,   Kind::Inverse,
                       Kind::Cholesky,    Kind::CholeskySolve, Kind::LeastSquares}) {
            EXPECT_GT(tally.refused[static_cast<std::size_t>(k)], 0)
                << kKindNames[static_cast<int>(k)] << " never refused";
        }
        EXPECT_GT(tally.aliased_products, 0);
        EXPECT_GT(tally.overlapping_ranges, 0);
        EXPECT_GT(tally.aliased_cross, 0);
        EXPECT_GT(tally.parallel_copies, 0);
        EXPECT_GT(tally.aliased_solvers, 0);
    }
}

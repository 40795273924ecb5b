// SPDX-License-Identifier: MIT
// Property suite: random sequences of operations run on Norvalin objects and, side by side,
// on a small reference model of the same objects written here on std::vector<double>.
// After every operation the two must agree: the result or status, the exact text on both
// output streams, the shape, names and buffer state of every object, and every element of
// every buffer and of every caller's array, bit for bit (Norm alone within rounding). The
// solvers' model runs the plain reference versions of solver_reference.h.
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

#include "solver_reference.h"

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

const char* const kSizes = "The sizes of two matrixes are not consistent.";
const char* const kRowRange = "Specified row is out of range.";
const char* const kColumnRange = "Specified column is out of range.";
const char* const kLineLength = "The length of vector does not match the matrix.";
const char* const kMultiSize = "Error of matrix size in calculating Multi!";
const char* const kReshape = "The size of matrix must not be changed.";
const char* const kVectorType = "Specified vector type is invalid.";
const char* const kVectorShapes = "Shapes of specified vector are invalid.";
const char* const kRange = "Specified range or position is inappropriate.";
const char* const kSingular = "The matrix is singular.";
const char* const kNotPositiveDefinite = "The matrix is not positive definite.";
const char* const kRankDeficient = "The matrix is rank deficient.";
const char* const kNotSquare = "Specified matrix is not square.";

std::string report(const std::string& location, const std::string& message) {
    return "== Norvalin Error Info : " + location + "\n * " + message + "\n\n";
}

std::uint64_t bits(double x) {
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// Which NaN an operation returns (its sign and payload) depends on the processor and on the
// operand order the compiler picks for a commutative operation, so every NaN counts as one
// value here, as in the cross-processor digests. Everything else is compared bit for bit.
bool same_value(double x, double y) {
    return bits(x) == bits(y) || (std::isnan(x) && std::isnan(y));
}

/// Printed text with the sign of every NaN dropped ("-nan" reads "nan").
std::string unsigned_nans(std::string text) {
    for (std::size_t at = text.find("-nan"); at != std::string::npos; at = text.find("-nan", at)) {
        text.erase(at, 1);
    }
    return text;
}

// ---------------------------------------------------------------------------------------
// The reference model.

/// The elements of a caller's array or of an owned buffer. `known` is false for elements of
/// a fresh owned buffer that nothing has written yet (their value is indeterminate).
struct Block {
    std::vector<double> values;
    std::vector<char> known;
    int array = -1;  // index of the caller's array, or -1 for an owned buffer
};

/// Thrown by the model where the library must throw std::bad_array_new_length.
struct BadLength {};

/// Thrown when the model itself would read an indeterminate element: the generator or the
/// model is wrong, reported as a mismatch.
struct ReadsIndeterminate {};

/// One object: its class, names, shape and where its elements live.
struct Ref {
    bool vector = false;
    std::string class_name;
    std::string object_name;
    long long rows = 0;
    long long columns = 0;
    std::shared_ptr<Block> block;  // null: no buffer
    std::size_t offset = 0;        // first element within the block
    bool owns = false;

    long long count() const { return rows * columns; }
    /// Elements the buffer holds for whole-buffer loops (Copy): rows * columns when positive.
    long long stored() const { return block && count() > 0 ? count() : 0; }
    /// Elements that element-by-element loops visit: both dimensions must be positive.
    long long visited() const { return rows > 0 && columns > 0 ? count() : 0; }

    double get(long long i) const {
        const std::size_t k = offset + static_cast<std::size_t>(i);
        if (!block->known[k]) {
            throw ReadsIndeterminate{};
        }
        return block->values[k];
    }
    void set(long long i, double v) {
        const std::size_t k = offset + static_cast<std::size_t>(i);
        block->values[k] = v;
        block->known[k] = 1;
    }

    // The vector rules: length, read and write.
    bool general() const { return rows != 1 && columns != 1; }
    long long length() const {
        if (!block || count() <= 0) {
            return 0;
        }
        const long long n = rows == 1 ? columns : rows;
        return n > 0 ? n : 0;
    }
    double read(long long i) const { return general() ? get(i * columns) : get(i); }
    void write(long long i, double v) {
        if (!general()) {
            set(i, v);
        }
    }

    std::string describe() const {
        return "Class Name: " + class_name + "\nObject Name: " + object_name + "\nMatrix Size: (" +
               std::to_string(rows) + "," + std::to_string(columns) + ")\n";
    }
};

std::shared_ptr<Block> new_owned(long long rows, long long columns) {
    const long long n = rows * columns;
    if (n < 0 || n > INT_MAX) {
        throw BadLength{};
    }
    auto b = std::make_shared<Block>();
    b->values.assign(static_cast<std::size_t>(n), 0.0);
    b->known.assign(static_cast<std::size_t>(n), 0);
    return b;
}

Ref owned_matrix(long long rows, long long columns) {
    Ref r;
    r.class_name = "NMatrix";
    r.rows = rows;
    r.columns = columns;
    r.block = new_owned(rows, columns);
    r.owns = true;
    return r;
}

bool same_shape(const Ref& x, const Ref& y) {
    return x.rows == y.rows && x.columns == y.columns;
}

/// True when the buffers of x and y share an element.
bool overlap(const Ref& x, const Ref& y) {
    if (!x.block || x.block != y.block || x.stored() == 0 || y.stored() == 0) {
        return false;
    }
    const std::size_t xe = x.offset + static_cast<std::size_t>(x.stored());
    const std::size_t ye = y.offset + static_cast<std::size_t>(y.stored());
    return x.offset < ye && y.offset < xe;
}

/// Partial overlap: shared elements at different positions. Whole-buffer copies and the
/// element-wise operations are only defined for buffers that are identical or disjoint.
bool partial_overlap(const Ref& x, const Ref& y) {
    return overlap(x, y) && x.offset != y.offset;
}

struct ModelWorld {
    std::vector<std::shared_ptr<Block>> arrays;
    std::vector<std::optional<Ref>> slots;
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

int model_copy(Ref& to, const Ref& from) {
    if (!same_shape(to, from)) {
        std::shared_ptr<Block> fresh = new_owned(from.rows, from.columns);
        to.block = fresh;
        to.offset = 0;
        to.owns = true;
        to.rows = from.rows;
        to.columns = from.columns;
    }
    const long long n = from.stored();
    std::vector<double> values(static_cast<std::size_t>(n));
    for (long long i = 0; i < n; ++i) {
        values[static_cast<std::size_t>(i)] = from.get(i);
    }
    for (long long i = 0; i < n; ++i) {
        to.set(i, values[static_cast<std::size_t>(i)]);
    }
    return 0;
}

Ref model_copy_construct(const Ref& source, const char* class_name) {
    Ref r;
    r.class_name = class_name;
    r.vector = std::string(class_name) == "NVector";
    r.rows = source.rows;
    r.columns = source.columns;
    if (source.block) {
        r.block = new_owned(source.rows, source.columns);
        r.owns = true;
        for (long long i = 0; i < r.count(); ++i) {
            r.set(i, source.get(i));
        }
    }
    return r;
}

Ref model_assign(Ref& to, const Ref& from, std::string& err) {
    // The returned copy comes first: when it cannot be allocated, nothing has changed.
    Ref result = model_copy_construct(to, "NMatrix");
    if (same_shape(to, from)) {
        model_copy(to, from);
        for (long long i = 0; i < result.count(); ++i) {
            result.set(i, to.get(i));
        }
    } else {
        err += report(to.class_name + "::operator=", kSizes);
    }
    return result;
}

int model_elementwise(Ref& out, const Ref& a, const Ref& b, const char* suffix, char op,
                      std::string& err) {
    if (b.rows != a.rows || out.rows != b.rows || b.columns != a.columns ||
        out.columns != b.columns) {
        err += report(out.class_name + suffix, kSizes);
        return 1;
    }
    for (long long i = 0; i < out.visited(); ++i) {
        const double x = a.get(i), y = b.get(i);
        out.set(i, op == '+' ? x + y : op == '-' ? x - y : x * y);
    }
    return 0;
}

int model_multi(Ref& out, const Ref& a, const Ref& b, std::string& err) {
    if (out.rows != a.rows || out.columns != b.columns || a.columns != b.rows) {
        err += report(out.class_name + "::Multi", kMultiSize);
        return 1;
    }
    if (out.rows <= 0 || out.columns <= 0) {
        return 0;
    }
    const long long n = a.columns > 0 ? a.columns : 0;
    std::vector<double> product(static_cast<std::size_t>(out.count()));
    for (long long i = 0; i < out.rows; ++i) {
        for (long long j = 0; j < out.columns; ++j) {
            double sum = 0.0;
            for (long long k = 0; k < n; ++k) {
                const double p = a.get(i * n + k) * b.get(k * out.columns + j);
                sum = sum + p;
            }
            product[static_cast<std::size_t>(i * out.columns + j)] = sum;
        }
    }
    for (long long i = 0; i < out.count(); ++i) {
        out.set(i, product[static_cast<std::size_t>(i)]);
    }
    return 0;
}

void model_scale(Ref& m, double x) {
    for (long long i = 0; i < m.visited(); ++i) {
        m.set(i, m.get(i) * x);
    }
}

void model_zero(Ref& m) {
    for (long long i = 0; i < m.stored(); ++i) {
        m.set(i, 0.0);
    }
}

std::string model_print(const Ref& m, int per_line, bool scientific, bool& sticky) {
    std::ostringstream os;
    if (sticky) {
        os.setf(std::ios_base::scientific);
    }
    os << "== Norvalin Info : " << m.class_name << "::Print()\n";
    os << " * " << m.describe() << "\n\n";
    if (scientific) {
        sticky = true;
        os.setf(std::ios_base::scientific);
    }
    const bool breaks = per_line != -1 && per_line != 0;
    for (long long i = 0; i < m.rows; ++i) {
        os << "| ";
        if (m.columns > 0) {
            for (long long k = 1; k < m.columns; ++k) {
                os << m.get(i * m.columns + k - 1) << " ";
                if (breaks && k % per_line == 0) {
                    os << "\n";
                }
            }
            os << m.get(i * m.columns + m.columns - 1);
        }
        os << " |\n";
    }
    os << "\n";
    return os.str();
}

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

// The solvers: the model takes the operands' elements and runs the plain reference
// versions of solver_reference.h, which follow the library's documented order.

using norvalin_test::reference::Dense;

Dense dense_of(const Ref& m) {
    Dense d(static_cast<int>(m.rows), static_cast<int>(m.columns));
    for (std::size_t i = 0; i < d.v.size(); ++i) {
        d.v[i] = m.get(static_cast<long long>(i));
    }
    return d;
}

bool is_solver(Kind k) {
    return k == Kind::Solve || k == Kind::Inverse || k == Kind::Cholesky ||
           k == Kind::CholeskySolve || k == Kind::LeastSquares;
}

/// t = the solution of Solve, Inverse, Cholesky, Cholesky_Solve or Least_Squares with
/// operands a (and b); 0, or 1 with a report.
int model_solver(Kind kind, Ref& t, const Ref& a, const Ref& b, std::string& err) {
    namespace reference = norvalin_test::reference;
    const char* const name = kind == Kind::Solve           ? "Solve"
                             : kind == Kind::Inverse       ? "Inverse"
                             : kind == Kind::Cholesky      ? "Cholesky"
                             : kind == Kind::CholeskySolve ? "Cholesky_Solve"
                                                           : "Least_Squares";
    const std::string location = t.class_name + "::" + name;
    const bool one_operand = kind == Kind::Inverse || kind == Kind::Cholesky;
    const Ref& rhs = one_operand ? a : b;
    const bool fits = kind == Kind::LeastSquares
                          ? a.columns >= 0 && a.rows >= a.columns && b.rows == a.rows &&
                                b.columns >= 0 && t.rows == a.columns && t.columns == b.columns
                          : a.rows >= 0 && a.columns == a.rows && rhs.rows == a.rows &&
                                rhs.columns >= 0 && t.rows == rhs.rows && t.columns == rhs.columns;
    if (!fits) {
        err += report(location, std::string("Error of matrix size in calculating ") + name + "!");
        return 1;
    }
    if (a.columns == 0) {
        return 0;
    }
    Dense x;
    bool done = false;
    const char* refusal = kSingular;
    switch (kind) {
        case Kind::Solve:
            done = reference::solve(dense_of(a), dense_of(b), x);
            break;
        case Kind::Inverse: {
            Dense identity(static_cast<int>(a.rows), static_cast<int>(a.rows));
            for (int i = 0; i < identity.rows; ++i) {
                identity(i, i) = 1.0;
            }
            done = reference::solve(dense_of(a), identity, x);
            break;
        }
        case Kind::Cholesky:
            done = reference::cholesky(dense_of(a), x);
            refusal = kNotPositiveDefinite;
            break;
        case Kind::CholeskySolve:
            done = reference::cholesky_solve(dense_of(a), dense_of(b), x);
            refusal = kNotPositiveDefinite;
            break;
        default:
            done = reference::least_squares(dense_of(a), dense_of(b), x);
            refusal = kRankDeficient;
            break;
    }
    if (!done) {
        err += report(location, refusal);
        return 1;
    }
    for (std::size_t i = 0; i < x.v.size(); ++i) {
        t.set(static_cast<long long>(i), x.v[i]);
    }
    return 0;
}

double model_determinant(const Ref& m, std::string& err) {
    if (m.rows < 0 || m.columns != m.rows) {
        err += report(m.class_name + "::Determinant", kNotSquare);
        return std::numeric_limits<double>::quiet_NaN();
    }
    return norvalin_test::reference::determinant(dense_of(m));
}

Outcome run_model(const Op& op, ModelWorld& w) {
    Outcome o;
    auto& slot = w.slots;
    auto obj = [&](int k) -> Ref& { return *slot[static_cast<std::size_t>(k)]; };
    try {
        switch (op.kind) {
            case Kind::WrapMatrix:
            case Kind::OwnMatrix: {
                Ref r;
                r.class_name = "NMatrix";
                r.rows = op.i[0];
                r.columns = op.i[1];
                if (op.kind == Kind::WrapMatrix) {
                    r.block = w.arrays[static_cast<std::size_t>(op.array)];
                    r.offset = op.offset;
                } else {
                    r.block = new_owned(r.rows, r.columns);
                    r.owns = true;
                }
                slot[static_cast<std::size_t>(op.t)] = r;
                o.result = "void";
                break;
            }
            case Kind::DefaultMatrix:
            case Kind::DefaultVector: {
                Ref r;
                r.vector = op.kind == Kind::DefaultVector;
                r.class_name = r.vector ? "NVector" : "NMatrix";
                slot[static_cast<std::size_t>(op.t)] = r;
                o.result = "void";
                break;
            }
            case Kind::MakeVector: {
                const long long n = op.i[0];
                Ref r;
                r.vector = true;
                r.rows = 1;
                r.columns = n;
                if (op.array >= 0) {
                    r.block = w.arrays[static_cast<std::size_t>(op.array)];
                    r.offset = op.offset;
                } else {
                    r.block = new_owned(1, n);
                    r.owns = true;
                }
                r.class_name = "NVector";
                if (op.i[1] == 0) {
                    r.rows = n;
                    r.columns = 1;
                } else if (op.i[1] != 1) {
                    o.err += report("NVector::NVector", kVectorType);
                }
                slot[static_cast<std::size_t>(op.t)] = r;
                o.result = "void";
                break;
            }
            case Kind::CopyConstruct: {
                Ref r = model_copy_construct(obj(op.a), op.flag ? "NVector" : "NMatrix");
                slot[static_cast<std::size_t>(op.t)] = r;
                o.result = "void";
                break;
            }
            case Kind::Destroy:
                slot[static_cast<std::size_t>(op.t)].reset();
                o.result = "void";
                break;
            case Kind::Name:
                obj(op.t).object_name = op.text;
                o.result = "void";
                break;
            case Kind::Describe:
                o.result = "text " + obj(op.t).describe();
                break;
            case Kind::Fill: {
                Ref& m = obj(op.t);
                if (!m.block) {
                    o.result = status(1);
                    break;
                }
                for (long long k = 0; k < m.visited(); ++k) {
                    m.set(k, op.x);
                }
                o.result = status(0);
                break;
            }
            case Kind::Reshape: {
                Ref& m = obj(op.t);
                if (static_cast<long long>(op.i[0]) * op.i[1] != m.count()) {
                    o.err += report(m.class_name + "::Reshape", kReshape);
                    o.result = status(1);
                    break;
                }
                m.rows = op.i[0];
                m.columns = op.i[1];
                o.result = status(0);
                break;
            }
            case Kind::Copy: {
                const Ref source = obj(op.a);
                o.result = status(model_copy(obj(op.t), source));
                break;
            }
            case Kind::Assign: {
                const Ref source = obj(op.a);
                Ref r = model_assign(obj(op.t), source, o.err);
                slot[static_cast<std::size_t>(op.b)] = r;
                o.result = "void";
                break;
            }
            case Kind::AssignVector: {
                const Ref source = obj(op.a);
                model_assign(obj(op.t), source, o.err);
                o.result = "void";
                break;
            }
            case Kind::Add:
            case Kind::Sub: {
                const Ref a = obj(op.a);
                const Ref b = obj(op.b);
                const bool add = op.kind == Kind::Add;
                o.result = status(model_elementwise(obj(op.t), a, b, add ? "::Add" : "::Sub",
                                                    add ? '+' : '-', o.err));
                break;
            }
            case Kind::Multi: {
                const Ref a = obj(op.a);
                const Ref b = obj(op.b);
                o.result = status(model_multi(obj(op.t), a, b, o.err));
                break;
            }
            case Kind::Plus:
            case Kind::Minus:
            case Kind::Times: {
                const Ref l = obj(op.a);
                const Ref m = obj(op.b);
                Ref r;
                if (op.kind == Kind::Times) {
                    r = owned_matrix(l.rows, m.columns);
                    if (m.rows == l.columns) {
                        model_multi(r, l, m, o.err);
                    } else {
                        o.err += report(l.class_name + "::operator*", kSizes);
                        model_zero(r);
                    }
                } else {
                    r = owned_matrix(m.rows, m.columns);
                    const bool add = op.kind == Kind::Plus;
                    if (same_shape(l, m)) {
                        model_elementwise(r, l, m, add ? "::Add" : "::Sub", add ? '+' : '-', o.err);
                    } else {
                        o.err +=
                            report(l.class_name + (add ? "::operator+" : "::operator-"), kSizes);
                        model_zero(r);
                    }
                }
                slot[static_cast<std::size_t>(op.t)] = r;
                o.result = "void";
                break;
            }
            case Kind::ScalarLeft:
            case Kind::ScalarRight: {
                const Ref m = obj(op.a);
                Ref r = owned_matrix(m.rows, m.columns);
                model_copy(r, m);
                model_scale(r, op.x);
                slot[static_cast<std::size_t>(op.t)] = r;
                o.result = "void";
                break;
            }
            case Kind::ScalarInPlace:
                model_scale(obj(op.t), op.x);
                o.result = "void";
                break;
            case Kind::Get: {
                const Ref& m = obj(op.t);
                o.result = value(m.get(static_cast<long long>(op.i[0]) * m.columns + op.i[1]));
                break;
            }
            case Kind::Set: {
                Ref& m = obj(op.t);
                m.set(static_cast<long long>(op.i[0]) * m.columns + op.i[1], op.x);
                o.result = "void";
                break;
            }
            case Kind::Norm: {
                const Ref& v = obj(op.t);
                double sum = 0.0;
                for (long long k = 0; k < v.length(); ++k) {
                    const double e = v.read(k);
                    sum = sum + e * e;
                }
                o.is_norm = true;
                o.norm = std::sqrt(sum);
                o.result = "norm";
                break;
            }
            case Kind::Dot: {
                const Ref& f = obj(op.a);
                const Ref& s = obj(op.b);
                if (f.rows != 1 || s.columns != 1 || f.length() != s.length()) {
                    o.err += report(f.class_name + "::Dot_Product", kVectorShapes);
                    o.result = value(-1.0);
                    break;
                }
                double sum = 0.0;
                for (long long k = 0; k < f.length(); ++k) {
                    sum = sum + f.read(k) * s.read(k);
                }
                o.result = value(sum);
                break;
            }
            case Kind::Cross: {
                const Ref a = obj(op.a);
                const Ref b = obj(op.b);
                Ref& r = obj(op.t);
                o.result = "void";
                if (a.length() != 3 || b.length() != 3 || (!r.general() && r.length() < 3)) {
                    o.err += report(a.class_name + "::Cross_Product", kVectorShapes);
                    break;
                }
                const double e0 = a.read(1) * b.read(2) - a.read(2) * b.read(1);
                const double e1 = a.read(2) * b.read(0) - a.read(0) * b.read(2);
                const double e2 = a.read(0) * b.read(1) - a.read(1) * b.read(0);
                r.write(0, e0);
                r.write(1, e1);
                r.write(2, e2);
                break;
            }
            case Kind::RangeCopy: {
                const Ref source = obj(op.a);
                Ref& r = obj(op.t);
                const long long start = op.i[0], end = op.i[1], pos = op.i[2];
                const long long count = end - start + 1;
                // Refused too when end - start, computed in int, would overflow.
                if (start < 0 || start >= source.length() || end >= source.length() || pos < 0 ||
                    end - start < INT_MIN || pos + count > r.length()) {
                    o.err += report(r.class_name + "::Copy(NVector, int, int, int)", kRange);
                    o.result = status(1);
                    break;
                }
                std::vector<double> range;
                for (long long k = 0; k < count; ++k) {
                    range.push_back(source.read(start + k));
                }
                for (long long k = 0; k < count; ++k) {
                    r.write(pos + k, range[static_cast<std::size_t>(k)]);
                }
                o.result = status(0);
                break;
            }
            case Kind::Print:
                o.out = model_print(obj(op.t), op.i[0], op.flag, w.scientific);
                o.result = "void";
                break;
            case Kind::Zeros: {
                Ref r = owned_matrix(op.i[0], op.i[1]);
                for (long long k = 0; k < r.stored(); ++k) {
                    r.set(k, 0.0);
                }
                slot[static_cast<std::size_t>(op.t)] = r;
                o.result = "void";
                break;
            }
            case Kind::MoveConstruct: {
                Ref moved = obj(op.a);
                moved.vector = false;
                moved.class_name = "NMatrix";
                Ref& source = obj(op.a);
                source.rows = source.columns = 0;
                source.block.reset();
                source.offset = 0;
                source.owns = false;
                source.object_name.clear();
                slot[static_cast<std::size_t>(op.t)] = moved;
                o.result = "void";
                break;
            }
            case Kind::CompoundAdd: {
                const Ref m = obj(op.a);
                const Ref t = obj(op.t);
                model_elementwise(obj(op.t), t, m, op.flag ? "::Sub" : "::Add", op.flag ? '-' : '+',
                                  o.err);
                o.result = "void";
                break;
            }
            case Kind::CompoundScale: {
                Ref& m = obj(op.t);
                for (long long k = 0; k < m.visited(); ++k) {
                    m.set(k, op.flag ? m.get(k) / op.x : m.get(k) * op.x);
                }
                o.result = "void";
                break;
            }
            case Kind::Negate: {
                Ref r = model_copy_construct(obj(op.a), "NMatrix");
                for (long long k = 0; k < r.stored(); ++k) {
                    r.set(k, -r.get(k));
                }
                slot[static_cast<std::size_t>(op.t)] = r;
                o.result = "void";
                break;
            }
            case Kind::Equal: {
                const Ref& l = obj(op.a);
                const Ref& m = obj(op.b);
                bool equal = same_shape(l, m);
                for (long long k = 0; equal && k < l.visited(); ++k) {
                    equal = l.get(k) == m.get(k);
                }
                o.result = equal ? "bool 1" : "bool 0";
                break;
            }
            case Kind::Hadamard: {
                const Ref a = obj(op.a);
                const Ref b = obj(op.b);
                o.result = status(model_elementwise(obj(op.t), a, b, "::Hadamard", '*', o.err));
                break;
            }
            case Kind::TransposeInto:
            case Kind::TransposeNew: {
                const Ref a = obj(op.a);
                Ref fresh;
                if (op.kind == Kind::TransposeNew) {
                    fresh = owned_matrix(a.columns, a.rows);
                    model_zero(fresh);
                }
                Ref& t = op.kind == Kind::TransposeNew ? fresh : obj(op.t);
                o.result = op.kind == Kind::TransposeNew ? "void" : status(0);
                if (t.rows != a.columns || t.columns != a.rows) {
                    o.err += report(t.class_name + "::Transpose", kSizes);
                    o.result = status(1);
                } else if (t.rows > 0 && t.columns > 0) {
                    // All of a is read before t is written: the two may share storage.
                    std::vector<double> values;
                    for (long long k = 0; k < a.count(); ++k) {
                        values.push_back(a.get(k));
                    }
                    for (long long i = 0; i < a.rows; ++i) {
                        for (long long j = 0; j < a.columns; ++j) {
                            t.set(j * a.rows + i,
                                  values[static_cast<std::size_t>(i * a.columns + j)]);
                        }
                    }
                }
                if (op.kind == Kind::TransposeNew) {
                    slot[static_cast<std::size_t>(op.t)] = fresh;
                }
                break;
            }
            case Kind::Identity: {
                Ref& m = obj(op.t);
                if (!m.block) {
                    o.result = status(1);
                    break;
                }
                for (long long k = 0; k < m.visited(); ++k) {
                    m.set(k, k / m.columns == k % m.columns ? 1.0 : 0.0);
                }
                o.result = status(0);
                break;
            }
            case Kind::GetLine: {
                const Ref m = obj(op.t);
                const bool row = op.flag;
                const long long index = op.i[0];
                if (row ? index < 0 || index >= m.rows || m.columns < 0
                        : index < 0 || index >= m.columns || m.rows < 0) {
                    o.err += report(m.class_name + (row ? "::Get_Row" : "::Get_Column"),
                                    row ? kRowRange : kColumnRange);
                    o.result = status(1);
                    break;
                }
                const long long n = row ? m.columns : m.rows;
                std::vector<double> line;
                for (long long k = 0; k < n; ++k) {
                    line.push_back(row ? m.get(index * m.columns + k)
                                       : m.get(k * m.columns + index));
                }
                Ref& out = obj(op.a);
                const long long rows = row ? 1 : n, columns = row ? n : 1;
                if (out.rows != rows || out.columns != columns) {
                    out.block = new_owned(rows, columns);
                    out.offset = 0;
                    out.owns = true;
                    out.rows = rows;
                    out.columns = columns;
                }
                for (long long k = 0; k < n; ++k) {
                    out.set(k, line[static_cast<std::size_t>(k)]);
                }
                o.result = status(0);
                break;
            }
            case Kind::SetLine: {
                const Ref v = obj(op.a);
                Ref& m = obj(op.t);
                const bool row = op.flag;
                const long long index = op.i[0];
                const char* suffix = row ? "::Set_Row" : "::Set_Column";
                if (row ? index < 0 || index >= m.rows || m.columns < 0
                        : index < 0 || index >= m.columns || m.rows < 0) {
                    o.err += report(m.class_name + suffix, row ? kRowRange : kColumnRange);
                    o.result = status(1);
                    break;
                }
                const long long n = row ? m.columns : m.rows;
                if (v.length() != n) {
                    o.err += report(m.class_name + suffix, kLineLength);
                    o.result = status(1);
                    break;
                }
                std::vector<double> line;
                for (long long k = 0; k < n; ++k) {
                    line.push_back(v.read(k));
                }
                for (long long k = 0; k < n; ++k) {
                    m.set(row ? index * m.columns + k : k * m.columns + index,
                          line[static_cast<std::size_t>(k)]);
                }
                o.result = status(0);
                break;
            }
            case Kind::Reduce: {
                const Ref& m = obj(op.t);
                double r = 0.0;
                for (long long k = 0; k < m.visited(); ++k) {
                    const double x = m.get(k);
                    const bool diagonal = k / m.columns == k % m.columns;
                    if (op.i[0] == 0) {
                        r = r + x;
                    } else if (op.i[0] == 1 && diagonal) {
                        r = r + x;
                    } else if (op.i[0] == 2) {
                        r = r + x * x;
                    } else if (op.i[0] == 3 && std::isnan(r)) {
                        break;
                    } else if (op.i[0] == 3) {
                        r = std::isnan(x) || std::fabs(x) > r ? std::fabs(x) : r;
                    }
                }
                o.result = value(op.i[0] == 2 ? std::sqrt(r) : r);
                break;
            }
            case Kind::Solve:
            case Kind::Inverse:
            case Kind::Cholesky:
            case Kind::CholeskySolve:
            case Kind::LeastSquares: {
                const Ref a = obj(op.a);
                const Ref b = obj(op.b);
                o.result = status(model_solver(op.kind, obj(op.t), a, b, o.err));
                break;
            }
            case Kind::Determinant:
                o.result = value(model_determinant(obj(op.t), o.err));
                break;
            case Kind::kCount:
                break;
        }
    } catch (const BadLength&) {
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

/// Sends std::cout and std::cerr into strings for its lifetime. Unlike the suite's Capture it
/// leaves the format flags alone, so the sticky scientific flag of a print stays in force
/// for the rest of a sequence, as it does in a program.
class Redirect {
  public:
    Redirect() : old_out_(std::cout.rdbuf(out_.rdbuf())), old_err_(std::cerr.rdbuf(err_.rdbuf())) {}
    ~Redirect() {
        std::cout.rdbuf(old_out_);
        std::cerr.rdbuf(old_err_);
    }
    Redirect(const Redirect&) = delete;
    Redirect& operator=(const Redirect&) = delete;
    std::string out() const { return out_.str(); }
    std::string err() const { return err_.str(); }

  private:
    std::ostringstream out_;
    std::ostringstream err_;
    std::streambuf* old_out_;
    std::streambuf* old_err_;
};

Outcome run_lib(const Op& op, LibWorld& w) {
    Outcome o;
    Redirect io;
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
        const std::optional<Ref>& r = model.slots[static_cast<std::size_t>(s)];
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

class Rng {
  public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {  // splitmix64
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    bool chance(int percent) { return below(100) < percent; }
    template <typename T, std::size_t N>
    T pick(const T (&items)[N]) {
        return items[below(static_cast<int>(N))];
    }

  private:
    std::uint64_t state_;
};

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
std::pair<int, int> random_reshape(Rng& rng, const Ref& m) {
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
    const Ref& at(int s) const { return *w_.slots[static_cast<std::size_t>(s)]; }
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
    int prefer(const std::vector<int>& from, const std::function<bool(const Ref&)>& want) {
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
        const Ref& w = at(any(wrapped));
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
        const Ref& t = at(op.t);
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
                    op.a = prefer(objects, [&](const Ref& r) {
                        return r.count() == t.count() && !same_shape(r, t);
                    });
                } else {
                    op.a = prefer(objects, [&](const Ref& r) { return same_shape(r, t); });
                }
                op.b = any_slot();  // where Assign's returned copy goes
                const Ref& s = at(op.a);
                return !(same_shape(t, s) && partial_overlap(t, s)) && s.stored() <= 4096;
            }
            case Kind::Add:
            case Kind::Sub: {
                op.a = prefer(objects, [&](const Ref& r) { return same_shape(r, t); });
                op.b = prefer(objects, [&](const Ref& r) { return same_shape(r, t); });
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
                const Ref& t = at(op.t);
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
                               : prefer(objects, [&](const Ref& r) { return r.rows == t.rows; });
                    op.b = prefer(objects, [&](const Ref& r) {
                        return r.rows == at(op.a).columns && r.columns == t.columns;
                    });
                }
                return t.visited() * std::max(at(op.a).columns, 0LL) <= 2000000;
            }
            case Kind::Plus:
            case Kind::Minus:
            case Kind::Times: {
                op.a = any(objects);
                const Ref& l = at(op.a);
                op.b = prefer(objects, [&](const Ref& r) {
                    return op.kind == Kind::Times ? r.rows == l.columns : same_shape(r, l);
                });
                op.t = any_slot();
                const Ref& m = at(op.b);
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
                op.a = prefer(objects, [&](const Ref& r) { return same_shape(r, t); });
                op.b = prefer(objects, [&](const Ref& r) { return same_shape(r, t); });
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
                           : prefer(objects, [&](const Ref& r) { return same_shape(r, at(op.a)); });
                return true;
            case Kind::TransposeInto:
                op.a = prefer(objects, [&](const Ref& r) {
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
                           ? prefer(vectors, [&](const Ref& r) { return r.length() == length; })
                           : any(vectors);
                if (rng_.chance(40)) {  // a vector over the matrix's own storage, if any
                    op.a = prefer(vectors, [&](const Ref& r) {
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
        op.a = prefer(objects, [&](const Ref& r) {
            return r.columns >= 0 && (tall ? r.rows >= r.columns : r.rows == r.columns);
        });
        const Ref& a = at(op.a);
        if (op.kind == Kind::Determinant) {
            op.t = op.a;
            return a.stored() <= 4096;
        }
        const bool with_b = op.kind == Kind::Solve || op.kind == Kind::CholeskySolve || tall;
        if (with_b) {
            op.b = prefer(objects, [&](const Ref& r) { return r.rows == a.rows; });
        }
        const Ref& rhs = with_b ? at(op.b) : a;
        const long long rows = tall ? a.columns : rhs.rows;
        if (rng_.chance(30)) {
            op.t = with_b && rng_.chance(50) ? op.b : op.a;
        } else {
            op.t = prefer(objects,
                          [&](const Ref& r) { return r.rows == rows && r.columns == rhs.columns; });
        }
        return a.stored() <= 4096 && rhs.stored() <= 4096;
    }

    bool build_vector_op(Op& op, const std::vector<int>& vectors) {
        if (vectors.empty()) {
            return false;
        }
        op.t = any(vectors);
        const Ref& t = at(op.t);
        switch (op.kind) {
            case Kind::Norm:
                return true;
            case Kind::Dot: {
                op.a = prefer(vectors, [](const Ref& r) { return r.rows == 1; });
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
                op.a = prefer(vectors, [](const Ref& r) { return r.length() == 3; });
                op.b = prefer(vectors, [](const Ref& r) { return r.length() == 3; });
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
        std::optional<Ref>& r = model.slots[static_cast<std::size_t>(s)];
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
    auto ref = [&](int s) -> const Ref& { return *slot[static_cast<std::size_t>(s)]; };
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
        } catch (const ReadsIndeterminate&) {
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

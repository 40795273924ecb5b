// SPDX-License-Identifier: MIT
// Property suite: the operations it draws, the two worlds it runs them in (Norvalin
// objects and the reference model's) and what one run of an operation gives back.
#ifndef NORVALIN_TESTS_PROPERTY_PROPERTY_H
#define NORVALIN_TESTS_PROPERTY_PROPERTY_H

#include <NMatrix.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/matrix.h"
#include "support/random.h"

namespace norvalin_property {

inline constexpr int kSlots = 8;           // objects alive at once
inline constexpr int kArrays = 3;          // caller's arrays that objects wrap
inline constexpr int kArrayLength = 1100;  // room for ~1000-element vectors at small offsets

using norvalin_model::Block;
using norvalin_model::Matrix;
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

struct LibWorld {
    std::vector<std::vector<double>> arrays;
    std::vector<std::unique_ptr<Norvalin::NMatrix>> slots;
};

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
    Norm1Inf,
    LogAbsDeterminant,
    TriangularSolve,
    ExpertSolve,
    SolverValue,
    FactorSolve,
    FillRandom,
    Block,
    ViewRows,
    Function,
    LineSums,
    Broadcast,
    Extreme,
    DotAny,
    Swap,
    Values,
    SymmetricEigen,  // flag: with the vectors, into b
    SingularValues,  // flag: SVD, u into b and v into i[0]
    GeneralEigen,    // real parts into t, imaginary ones into b
    kCount
};

/// The name of each kind, for mismatch messages and the tally.
extern const char* const kKindNames[];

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

/// The function that Apply is given: one rounding of a product and one of a sum.
inline double applied(double x) {
    return x * 0.5 + 1.0;
}

/// The std::vector that a Values operation copies: op.i[2] elements from op.x in steps of
/// 0.25.
inline std::vector<double> values_of(const Op& op) {
    std::vector<double> v;
    for (int k = 0; k < op.i[2]; ++k) {
        v.push_back(op.x + 0.25 * k);
    }
    return v;
}

/// One line naming the operation and its operands.
std::string describe(const Op& op);
/// The result texts of a status and of a double (its bits; every NaN is one text).
std::string status(int s);
std::string value(double v);
bool is_solver(Kind k);

/// The reference model's run of op: what it returns and writes, and the model's new state.
Outcome run_model(const Op& op, ModelWorld& w);
/// The same operation on the Norvalin objects, with both output streams captured.
Outcome run_library(const Op& op, LibWorld& w);

// Random operands (operands.cpp).

/// Doubles of mixed sign and magnitude (2^-30 to 2^30), with exact zeros of both signs.
double random_value(Rng& rng);
/// Vector lengths: 0 to 64, and around the copy threshold (200 elements) and 1000.
int random_length(Rng& rng);
/// Shapes: small, tall or wide, around the copy threshold, and (with `odd`) negative
/// dimensions and counts beyond the int range.
std::pair<int, int> random_shape(Rng& rng, bool odd);
/// Row and column counts for Reshape: the same count in other ways, and other counts.
std::pair<int, int> random_reshape(Rng& rng, const Matrix& m);
/// Range copy arguments: mostly valid ranges, and on purpose negative, reversed, too long
/// and overflowing ones.
std::array<int, 3> random_range(Rng& rng, long long source_length, long long target_length);

// Comparing the two worlds (compare.cpp) and running sequences (sequences.cpp).

/// The first difference between the library's objects and arrays and the model's, or
/// nothing when they agree in every field and element.
std::optional<std::string> compare(const LibWorld& lib, const ModelWorld& model);

/// What a run reached: accepted and refused calls of each operation, and the aliasing and
/// overlap cases among the accepted ones.
struct Tally {
    std::array<long long, static_cast<std::size_t>(Kind::kCount)> accepted{};
    std::array<long long, static_cast<std::size_t>(Kind::kCount)> refused{};
    long long aliased_products = 0;  // accepted Multi whose receiver partly overlaps an operand
    long long team_products = 0;     // accepted Multi(a, b, threads) that formed a team
    long long overlapping_ranges = 0;
    long long aliased_cross = 0;
    long long parallel_copies = 0;  // accepted copies of more than 200 elements
    long long aliased_solvers = 0;  // accepted solvers whose receiver shares an operand's storage
};

/// Runs one sequence; returns a description of the first mismatch, if any.
std::optional<std::string> run_sequence(std::uint64_t seed, int operations, Tally& tally);

// The generator (generator.cpp, generator_operations.cpp, generator_vectors_solvers.cpp).

/// Chooses and builds the next operation from the model's state. Operand pairs whose
/// buffers partly overlap are given only to operations that are defined on them.
class Generator {
  public:
    Generator(Rng& rng, const ModelWorld& w) : rng_(rng), w_(w) {}

    Op next();

  private:
    const Matrix& at(int s) const { return *w_.slots[static_cast<std::size_t>(s)]; }
    bool alive(int s) const { return w_.slots[static_cast<std::size_t>(s)].has_value(); }

    std::vector<int> living(bool vectors_only) const;
    int any(const std::vector<int>& from);
    /// A living object that satisfies `want`, most of the time, else any living one.
    int prefer(const std::vector<int>& from, const std::function<bool(const Matrix&)>& want);
    int any_slot() { return rng_.below(kSlots); }

    /// Where a wrapped object of `count` elements goes: a caller's array and an offset.
    /// Small offsets are favoured so that wrapped objects often overlap.
    bool place_wrapped(Op& op, long long count);

    /// A new wrapped object over the storage of an existing one, a few elements off and with
    /// its shape or the transposed one, so that products and copies meet partial overlaps.
    bool shifted_wrap(Op& op);

    bool build(Op& op);
    /// Symmetric_Eigen, Singular_Values or SVD, and General_Eigenvalues: an operand, and
    /// distinct receivers.
    bool build_decomposition(Op& op, const std::vector<int>& objects);

    /// Operands that mostly fit: a square (or, for least squares, tall) a, a right-hand
    /// side with a's rows, and a receiver of the result's shape that is often an operand.
    bool build_solver(Op& op, const std::vector<int>& objects);

    bool build_vector_op(Op& op, const std::vector<int>& vectors);

    /// The norms, the log-determinant, the triangular and expert solves, the value forms
    /// and the kept factorisations, on operands that mostly fit.
    bool build_factor_op(Op& op, const std::vector<int>& objects);

    bool build_creation(Op& op);

    /// Blocks, views, element-wise functions, row-wise work, extremes, the const dot
    /// product and swap (generator_blocks_functions.cpp). Views are made of caller's
    /// arrays only, which outlive every object, so that no view is left dangling.
    bool build_blocks_and_functions(Op& op, const std::vector<int>& objects,
                                    const std::vector<int>& vectors);

    Rng& rng_;
    const ModelWorld& w_;
};

/// The next operation, chosen and built from the model's state.
Op next_operation(Rng& rng, const ModelWorld& w);

}  // namespace norvalin_property

#endif  // NORVALIN_TESTS_PROPERTY_PROPERTY_H

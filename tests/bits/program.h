// SPDX-License-Identifier: MIT
// The digest program's shared parts: input kinds, their generator, the digest, operations.
#ifndef NORVALIN_TESTS_BITS_PROGRAM_H
#define NORVALIN_TESTS_BITS_PROGRAM_H

#include <NMatrix.h>
#include <NVector.h>

#include "support/bits.h"
#include "support/random.h"

#include <cstdint>
#include <string>

namespace norvalin_bits {

using Norvalin::NMatrix;
using Norvalin::NVector;

/// The kinds of input values; each case draws all its operands from one kind.
enum class Kind { Unit, Wide, Zeros, Subnormal, Infinity, NaN, Huge, Tiny };

const Kind kKinds[] = {Kind::Unit,      Kind::Wide,     Kind::Zeros,
                       Kind::Subnormal, Kind::Infinity, Kind::NaN};

/// Values near overflow (Huge: magnitudes from 2^960 to the largest double) and near
/// underflow (Tiny: from the subnormals to 2^-960), each mixed with values near 1; both
/// cross the solvers' safe-range thresholds 2^970 and 2^-970. Used by the edge cases only,
/// so that the inputs of the other operations stay as they were.
const Kind kExtremeKinds[] = {Kind::Huge, Kind::Tiny};

using norvalin_test::canonical_bits;
using norvalin_test::from_bits;

/// The operands of every case, drawn from the shared splitmix64 sequence.
class Generator : public norvalin_test::SplitMix64 {
  public:
    using SplitMix64::SplitMix64;

    /// A double with a random sign and mantissa and an exponent field in
    /// [bias + low, bias + high].
    double with_exponent(int low, int high);

    double value(Kind kind);
};

/// How NaNs enter a digest: bit for bit, or all as one value.
enum class Nans { Exact, Canonical };

/// FNV-1a over 64-bit words, each fed as 8 bytes from the least significant: the digest of
/// a sequence of words is the same whatever the byte order of the processor.
class Digest {
  public:
    void word(std::uint64_t w) {
        for (int i = 0; i < 8; ++i) {
            hash_ ^= (w >> (8 * i)) & 0xFF;
            hash_ *= 0x100000001B3ULL;
        }
    }

    void integer(long long v) { word(static_cast<std::uint64_t>(v)); }

    void value(double x, Nans nans) {
        word(nans == Nans::Canonical ? canonical_bits(x) : norvalin_test::bits(x));
    }

    /// Shape, buffer presence and every element of m.
    void matrix(const NMatrix& m, Nans nans) {
        integer(m.rows);
        integer(m.columns);
        integer(m.data != nullptr);
        const long long n = static_cast<long long>(m.rows) * m.columns;
        if (m.data != nullptr && n > 0) {
            for (long long i = 0; i < n; ++i) {
                value(m.data[i], nans);
            }
        }
    }

    void text(const std::string& s) {
        integer(static_cast<long long>(s.size()));
        for (const char c : s) {
            word(static_cast<unsigned char>(c));
        }
    }

    /// Ends a case: counts it.
    void done() { ++cases_; }

    std::uint64_t hash() const { return hash_; }
    int cases() const { return cases_; }

  private:
    std::uint64_t hash_ = 0xCBF29CE484222325ULL;
    int cases_ = 0;
};

/// An owned rows x columns matrix of values of one kind.
NMatrix random_matrix(Generator& g, int rows, int columns, Kind kind);

/// An owned vector (orientation 1: one row, 0: one column) of values of one kind.
NVector random_vector(Generator& g, int length, int orientation, Kind kind);

/// m x n times n x p, and element-wise operations on m x p. Odd and power-of-two sizes,
/// a zero inner dimension, and above the 200 elements where the copy goes parallel.
struct Shape {
    int m, n, p;
};
const Shape kShapes[] = {{1, 1, 1},    {1, 3, 1},    {3, 1, 3},    {2, 2, 2},    {2, 0, 3},
                         {3, 5, 7},    {4, 4, 4},    {7, 9, 5},    {8, 8, 8},    {16, 16, 16},
                         {17, 33, 15}, {32, 32, 32}, {31, 64, 33}, {64, 64, 64}, {65, 17, 127}};

const int kLengths[] = {1, 2, 3, 4, 5, 7, 8, 16, 31, 64, 127, 128, 255, 256, 1023, 1024};

// The operations, each digesting its cases into d (matrix_arithmetic.cpp, matrix_moves.cpp,
// solvers.cpp, vector_operations.cpp).
void add(Generator& g, Digest& d);
void sub(Generator& g, Digest& d);
void multi(Generator& g, Digest& d);
void multi_threads(Generator& g, Digest& d);
void multi_teams(Generator& g, Digest& d);
void multi_edges(Generator& g, Digest& d);
void multi_narrow(Generator& g, Digest& d);  // narrow.cpp
void solvers_edges(Generator& g, Digest& d);
void extremes(Generator& g, Digest& d);

/// Threaded products whose team did not form or whose bits differ from one thread's, in
/// multi_teams: any makes the program fail, whatever the digests.
int& team_faults();
void scalar_product(Generator& g, Digest& d);
void hadamard(Generator& g, Digest& d);
void compound_operators(Generator& g, Digest& d);
void reductions(Generator& g, Digest& d);
void shape_work(Generator& g, Digest& d);
void solvers(Generator& g, Digest& d);
void scalar_operators(Generator& g, Digest& d);
void member_operators(Generator& g, Digest& d);
void copy(Generator& g, Digest& d);
void print(Generator& g, Digest& d);
void norm(Generator& g, Digest& d);
void dot_product(Generator& g, Digest& d);
/// The decompositions (decompositions.cpp).
void decompositions(Generator& g, Digest& d);
/// The general eigenvalues (decompositions.cpp).
void general_eigenvalues(Generator& g, Digest& d);
/// The symmetric eigenproblem at the blocked orders (symmetric_eigen.cpp).
void symmetric_eigen_blocked(Generator& g, Digest& d);
void cross_product(Generator& g, Digest& d);
void range_copy(Generator& g, Digest& d);
// Kept factorisations, conditioning and value forms (factorisations.cpp).
void factorisations(Generator& g, Digest& d);
void conditioning(Generator& g, Digest& d);

// The makers, the random stream and the file formats (makers_files.cpp).
void random_stream(Generator& g, Digest& d);
void makers(Generator& g, Digest& d);
void files(Generator& g, Digest& d);
/// Words of the random stream, or Random elements, that differ from the model's
/// derivation in random_stream: any makes the program fail, whatever the digests.
int& stream_faults();

// Blocks, element-wise functions, row-wise work, extremes and the const dot product
// (blocks_functions.cpp).
void blocks(Generator& g, Digest& d);
void elementwise_functions(Generator& g, Digest& d);
void rowwise(Generator& g, Digest& d);
void extremes_mean_dot(Generator& g, Digest& d);

}  // namespace norvalin_bits

#endif  // NORVALIN_TESTS_BITS_PROGRAM_H

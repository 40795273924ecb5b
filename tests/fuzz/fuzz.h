// SPDX-License-Identifier: MIT
// The fuzzer's shared parts: its limits, the input reader, the world of objects, the session.
#ifndef NORVALIN_TESTS_FUZZ_FUZZ_H
#define NORVALIN_TESTS_FUZZ_FUZZ_H

#include <NError_Output.h>
#include <NMatrix.h>
#include <NObject.h>
#include <NVector.h>
#include <detail/variants.h>

#include "model/operations.h"
#include "model/product.h"
#include "model/snapshot.h"
#include "model/texts.h"
#include "support/bits.h"
#include "support/capture.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <new>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace norvalin_fuzz {

using Norvalin::NMatrix;
using Norvalin::NVector;
using norvalin_model::Snapshot;
using norvalin_test::same_value;
namespace model = norvalin_model;

// The element checks and the calls into the model (itself compiled without coverage) are
// kept out of the coverage feedback: their branches say nothing about the library, and
// tracing every comparison of every element would cost most of the time of a run.
#define NORVALIN_FUZZ_NO_COVERAGE __attribute__((no_sanitize("coverage")))

constexpr int kSlots = 6;
constexpr std::size_t kMaxArrays = 8;
constexpr long long kMaxElements = 1 << 12;
constexpr long long kMaxWrapped = 1 << 12;  // elements of one caller's array
constexpr long long kMaxProductWork = 1 << 20;
constexpr double kMaxReferenceWork = 1 << 18;  // multiplications of a reference solve
constexpr long long kMaxPrinted = 1 << 12;

[[noreturn]] void fail(const char* what);
inline void check(bool ok, const char* what) {
    if (!ok) {
        fail(what);
    }
}

/// Reads the input front to back; an exhausted input reads as zeros.
class Reader {
  public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool done() const { return pos_ >= size_; }
    std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    /// Four bytes, the first the least significant, assembled by shifts: the same word on
    /// a big-endian processor, so a corpus file drives the same operations everywhere.
    std::uint32_t word() {
        std::uint32_t w = 0;
        for (int i = 0; i < 4; ++i) {
            w |= static_cast<std::uint32_t>(byte()) << (8 * i);
        }
        return w;
    }
    /// An int in one of four encodings: a signed byte, a raw 32-bit word, a value from a
    /// table of boundaries, or an unsigned byte.
    int integer();
    double real();

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

/// Discards everything; standard output outside the checked prints goes here.
class NullBuffer : public std::streambuf {
  protected:
    int overflow(int c) override { return c == traits_type::eof() ? 0 : c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

/// True when a product of these dimensions is too much work for one input.
inline bool work(double rows, double columns, double inner) {
    return rows * columns * (inner > 0 ? inner : 0) > static_cast<double>(kMaxProductWork);
}

inline long long count_of(const NMatrix& m) {
    return static_cast<long long>(m.rows) * m.columns;
}
inline long long stored_of(const NMatrix& m) {
    return m.data != nullptr && count_of(m) > 0 ? count_of(m) : 0;
}

/// Every stored element of m equals `expected`, of which there are as many.
NORVALIN_FUZZ_NO_COVERAGE void check_elements(const NMatrix& m, const std::vector<double>& expected,
                                              const char* what);

/// The model's elements of a op b (Add, Sub, Hadamard) for operands of one shape with
/// both dimensions positive.
NORVALIN_FUZZ_NO_COVERAGE std::vector<double> modelled_elementwise(const Snapshot& a,
                                                                   const Snapshot& b,
                                                                   model::Elementwise op);

/// The model's elements of m after Scalar_Product(x).
NORVALIN_FUZZ_NO_COVERAGE std::vector<double> modelled_scaled(const Snapshot& m, double x);

std::string modelled_description(const Snapshot& m);

/// What Print writes, formatted with the flags that std::cout has after the print.
NORVALIN_FUZZ_NO_COVERAGE std::string modelled_print(const Snapshot& m, int per_line,
                                                     std::ios_base::fmtflags flags,
                                                     std::streamsize precision);

/// The solver of the fuzzer's operation code 3 to 7.
model::Solver solver_of(int which);

/// True when the two buffers share elements at different positions.
bool partly_overlap(const NMatrix& x, const NMatrix& y);

/// The stored elements of the model of m after `op` ran on it.
template <typename Op>
NORVALIN_FUZZ_NO_COVERAGE std::vector<double> modelled(const Snapshot& m, Op op) {
    model::Matrix t = m.model();
    op(t);
    return t.elements(t.stored());
}

struct World {
    // Declared before the slots, so the objects go first and never outlive their arrays.
    std::vector<std::unique_ptr<double[]>> arrays;
    std::vector<long long> lengths;
    std::unique_ptr<NMatrix> slots[kSlots];
    bool vector[kSlots] = {};
};

/// One input's run: decodes operations one by one and checks each (fuzz_world.cpp holds
/// the dispatch, the creation and copies of objects; the other fuzz_*.cpp files the
/// operation groups and their checks).
class Session {
  public:
    Session(const std::uint8_t* data, std::size_t size) : in_(data, size) {
        Norvalin::kernels::force_variant_for_testing(nullptr);
    }
    ~Session() { Norvalin::kernels::force_variant_for_testing(nullptr); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void run();

  private:
    int slot() { return in_.byte() % kSlots; }
    NMatrix* object(int s) { return w_.slots[s].get(); }
    NVector* vector(int s) {
        return w_.vector[s] ? static_cast<NVector*>(w_.slots[s].get()) : nullptr;
    }

    void put(int s, NMatrix* m, bool is_vector) {
        w_.slots[s].reset(m);
        w_.vector[s] = is_vector;
    }

    /// A caller's array for `count` elements: part of an array made before (so objects
    /// share storage), or a new heap block of exactly max(count, 0) elements. Null when
    /// neither is possible.
    double* wrap(long long count);

    /// x(i) = +-first + i / 4 (the sign alternating), first read from the input: the
    /// elements of every new buffer, so that a saved input replays exactly (memory left
    /// uninitialised would hold what earlier inputs left on the heap).
    void fill(double* x, long long count);

    /// Runs `op` with standard error captured and returns what it wrote.
    template <typename Op>
    static std::string captured(Op op) {
        return norvalin_test::captured(std::cerr, op);
    }

    static void status_ok(int status) { check(status == 0 || status == 1, "status is 0 or 1"); }

    /// The receiver of a refused operation is untouched and one report was written; an
    /// accepted one wrote none.
    static void refusal(bool refused, const std::string& err, const Snapshot& before,
                        const NMatrix& after);

    void one();

    /// Transpose, Hadamard, Identity, line access, comparison, the reductions, the compound
    /// operators, negation and the moving constructor: statuses, one report per refusal,
    /// unchanged receivers, and every value against a plain loop.
    void everyday(int t, NMatrix& m);

    /// Get_Row, Get_Column (from a into vector s), Set_Row, Set_Column (vector s into m).
    void lines(NMatrix& m, NMatrix& a, int s, int index);

    /// Sum, Trace, Frobenius_Norm, Max_Abs and == / != against plain loops.
    static void reductions(NMatrix& m, NMatrix& a);

    /// Negation, Transpose(), Identity(rows, columns), the zero-filled constructor and the
    /// moving constructor; each new object goes to slot s.
    void new_objects(int t, NMatrix& m, int s);

    void create(int op);
    void copy_construct(int t, NMatrix& m);

    /// Copy (as NMatrix, or as NVector between vectors), operator= of NMatrix (its returned
    /// copy kept in a slot) or of NVector.
    void copy_or_assign(int t, NMatrix& m);

    void in_place(NMatrix& m);

    /// Solve, Inverse, Cholesky, Cholesky_Solve, Least_Squares (into m) and Determinant
    /// (of a). A shape that does not fit is refused with the size report, and only then;
    /// a fitting one may still be refused for its values, with that report.
    void solver(NMatrix& m, const NMatrix& a, const NMatrix& b, int which);

    void operators(NMatrix& l);
    void element(NMatrix& m);
    void names(NMatrix& m);
    void print(NMatrix& m);

    /// allocate_initialize on an object without a buffer, as the constructors use it.
    void initialize(NMatrix& m);

    void vectors(int t);
    /// Norms, Log_Abs_Determinant, Triangular_Solve, Solve_Expert and the value forms
    /// (into or of m), and NLU and NCholesky solving into m (fuzz_factorisations.cpp).
    void factorisations(NMatrix& m);

    /// Get_Block, Set_Block, View_Rows, the element-wise functions, the line sums and
    /// means, the broadcasts, the extremes, Dot and swap (fuzz_blocks_functions.cpp).
    void blocks_and_functions(NMatrix& m);

    /// The decompositions of m into receivers from three other slots.
    void decompositions(NMatrix& m);

    Reader in_;
    World w_;
};

}  // namespace norvalin_fuzz

#endif  // NORVALIN_TESTS_FUZZ_FUZZ_H

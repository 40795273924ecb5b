// SPDX-License-Identifier: MIT
// Prints one line per numeric operation of the library: its name, the number of cases run
// and a 64-bit digest of every result bit, status and error report of those cases. The
// inputs come from a generator of its own that builds each double from its bits, so every
// build of this program, on any processor and with any compiler, library or thread count,
// computes the same cases; .ci/bits.sh compares the lines of many such builds.
//
// Operations that only move values (copies, fills) are digested bit for bit, NaN payloads
// included. For arithmetic, every NaN is digested as one value: IEEE 754 leaves the sign
// and payload of a NaN result open, and processors differ there (x86 produces a negative
// NaN from inf - inf, aarch64 a positive one); whether a result is NaN is digested.
#include <NMatrix.h>
#include <NVector.h>

#include "support/bits.h"
#include "support/random.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

using Norvalin::NMatrix;
using Norvalin::NVector;

namespace {

/// The kinds of input values; each case draws all its operands from one kind.
enum class Kind { Unit, Wide, Zeros, Subnormal, Infinity, NaN };

const Kind kKinds[] = {Kind::Unit,      Kind::Wide,     Kind::Zeros,
                       Kind::Subnormal, Kind::Infinity, Kind::NaN};

using norvalin_test::canonical_bits;
using norvalin_test::from_bits;

/// The operands of every case, drawn from the shared splitmix64 sequence.
class Generator : public norvalin_test::SplitMix64 {
  public:
    using SplitMix64::SplitMix64;

    /// A double with a random sign and mantissa and an exponent field in
    /// [bias + low, bias + high].
    double with_exponent(int low, int high) {
        const std::uint64_t r = next();
        const std::uint64_t exponent =
            static_cast<std::uint64_t>(1023 + low + below(high - low + 1));
        return from_bits((r & 0x800FFFFFFFFFFFFFULL) | (exponent << 52));
    }

    double value(Kind kind) {
        switch (kind) {
            case Kind::Unit:
                return with_exponent(-2, 1);  // magnitudes in [0.25, 4)
            case Kind::Wide:
                // Products reach past both ends of the double range now and then.
                return with_exponent(-540, 540);
            case Kind::Zeros:
                switch (below(4)) {
                    case 0:
                        return 0.0;
                    case 1:
                        return -0.0;
                    default:
                        return with_exponent(-2, 1);
                }
            case Kind::Subnormal:
                switch (below(3)) {
                    case 0:  // exponent field 0
                        return from_bits(next() & 0x800FFFFFFFFFFFFFULL);
                    case 1:  // the smallest normal binades
                        return with_exponent(-1022, -963);
                    default:
                        return with_exponent(-2, 1);
                }
            case Kind::Infinity:
                if (below(8) == 0) {
                    return from_bits((next() & 0x8000000000000000ULL) | 0x7FF0000000000000ULL);
                }
                return with_exponent(-2, 1);
            case Kind::NaN:
                if (below(8) == 0) {  // quiet, random sign and payload
                    return from_bits((next() & 0x8007FFFFFFFFFFFFULL) | 0x7FF8000000000000ULL);
                }
                return with_exponent(-2, 1);
        }
        return 0.0;
    }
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
NMatrix random_matrix(Generator& g, int rows, int columns, Kind kind) {
    NMatrix m(rows, columns, nullptr);
    const long long n = static_cast<long long>(rows) * columns;
    for (long long i = 0; i < n; ++i) {
        m.data[i] = g.value(kind);
    }
    return m;
}

/// An owned vector (orientation 1: one row, 0: one column) of values of one kind.
NVector random_vector(Generator& g, int length, int orientation, Kind kind) {
    NVector v(length, orientation, nullptr);
    for (int i = 0; i < length; ++i) {
        v.data[i] = g.value(kind);
    }
    return v;
}

/// m x n times n x p, and element-wise operations on m x p. Odd and power-of-two sizes,
/// a zero inner dimension, and above the 200 elements where the copy goes parallel.
struct Shape {
    int m, n, p;
};
const Shape kShapes[] = {{1, 1, 1},    {1, 3, 1},    {3, 1, 3},    {2, 2, 2},    {2, 0, 3},
                         {3, 5, 7},    {4, 4, 4},    {7, 9, 5},    {8, 8, 8},    {16, 16, 16},
                         {17, 33, 15}, {32, 32, 32}, {31, 64, 33}, {64, 64, 64}, {65, 17, 127}};

const int kLengths[] = {1, 2, 3, 4, 5, 7, 8, 16, 31, 64, 127, 128, 255, 256, 1023, 1024};

// ---- Matrix operations. Each writes its results, statuses and the mismatch cases that
// the operation refuses into the digest.

/// this = a op b for every way the receiver may be an operand, then a refused shape.
void elementwise(Generator& g, Digest& d, int (NMatrix::*op)(const NMatrix&, const NMatrix&)) {
    for (const Shape& s : kShapes) {
        for (const Kind kind : kKinds) {
            NMatrix a = random_matrix(g, s.m, s.p, kind);
            NMatrix b = random_matrix(g, s.m, s.p, kind);
            NMatrix out = random_matrix(g, s.m, s.p, kind);
            d.integer((out.*op)(a, b));
            d.matrix(out, Nans::Canonical);
            NMatrix x(a), y(b);
            d.integer((x.*op)(x, b));  // receiver as first operand
            d.integer((y.*op)(a, y));  // as second
            d.matrix(x, Nans::Canonical);
            d.matrix(y, Nans::Canonical);
            d.integer((a.*op)(a, a));  // as both
            d.matrix(a, Nans::Canonical);
            d.done();
        }
        NMatrix a = random_matrix(g, s.m, s.p, Kind::Unit);
        NMatrix wrong = random_matrix(g, s.m + 1, s.p, Kind::Unit);
        NMatrix out = random_matrix(g, s.m, s.p, Kind::Unit);
        d.integer((out.*op)(a, wrong));
        d.matrix(out, Nans::Exact);
        d.done();
    }
}

void add(Generator& g, Digest& d) {
    elementwise(g, d, &NMatrix::Add);
}

void sub(Generator& g, Digest& d) {
    elementwise(g, d, &NMatrix::Sub);
}

void multi(Generator& g, Digest& d) {
    for (const Shape& s : kShapes) {
        for (const Kind kind : kKinds) {
            NMatrix a = random_matrix(g, s.m, s.n, kind);
            NMatrix b = random_matrix(g, s.n, s.p, kind);
            NMatrix out = random_matrix(g, s.m, s.p, kind);
            d.integer(out.Multi(a, b));
            d.matrix(out, Nans::Canonical);
            if (s.m == s.n && s.n == s.p) {
                // The receiver is the first operand: the product is built aside.
                NMatrix c(a);
                d.integer(c.Multi(c, b));
                d.matrix(c, Nans::Canonical);
            }
            d.done();
        }
        NMatrix a = random_matrix(g, s.m, s.n, Kind::Unit);
        NMatrix b = random_matrix(g, s.n + 1, s.p, Kind::Unit);
        NMatrix out = random_matrix(g, s.m, s.p, Kind::Unit);
        d.integer(out.Multi(a, b));
        d.matrix(out, Nans::Exact);
        d.done();
    }
}

/// The threaded product on a shape that crosses the kernel's k-block (256) and row block
/// (96) and gets a team of several threads: the runtime's default team (which
/// OMP_NUM_THREADS sets), 5 threads and one, each digested.
void multi_threads(Generator& g, Digest& d) {
    const Shape s{203, 300, 260};
    for (const Kind kind : {Kind::Unit, Kind::Wide, Kind::Infinity}) {
        NMatrix a = random_matrix(g, s.m, s.n, kind);
        NMatrix b = random_matrix(g, s.n, s.p, kind);
        for (int threads : {0, 5, 1}) {
            NMatrix out = random_matrix(g, s.m, s.p, kind);
            d.integer(out.Multi(a, b, threads));
            d.matrix(out, Nans::Canonical);
        }
        d.done();
    }
}

void scalar_product(Generator& g, Digest& d) {
    for (const Shape& s : kShapes) {
        for (const Kind kind : kKinds) {
            NMatrix m = random_matrix(g, s.m, s.p, kind);
            m.Scalar_Product(g.value(kind));
            d.matrix(m, Nans::Canonical);
            d.done();
        }
    }
}

void hadamard(Generator& g, Digest& d) {
    elementwise(g, d, &NMatrix::Hadamard);
}

/// The compound operators, negation and comparison, each also with a refused shape.
void compound_operators(Generator& g, Digest& d) {
    for (const Shape& s : kShapes) {
        for (const Kind kind : kKinds) {
            NMatrix a = random_matrix(g, s.m, s.p, kind);
            NMatrix b = random_matrix(g, s.m, s.p, kind);
            NMatrix wrong = random_matrix(g, s.p + 1, s.p, kind);
            d.integer(a == b);
            d.integer(a != b);
            d.integer(a == NMatrix(a));
            d.integer(a == wrong);
            d.matrix(-a, Nans::Exact);
            d.matrix(a += b, Nans::Canonical);
            d.matrix(a -= b, Nans::Canonical);
            d.matrix(a *= g.value(kind), Nans::Canonical);
            d.matrix(a /= g.value(kind), Nans::Canonical);
            d.matrix(a += wrong, Nans::Canonical);
            d.matrix(a -= wrong, Nans::Canonical);
            d.done();
        }
    }
}

/// Reductions, on matrices and on the vectors of every shape.
void reductions(Generator& g, Digest& d) {
    for (const Shape& s : kShapes) {
        for (const Kind kind : kKinds) {
            NMatrix m = random_matrix(g, s.m, s.p, kind);
            d.value(m.Sum(), Nans::Canonical);
            d.value(m.Trace(), Nans::Canonical);
            d.value(m.Frobenius_Norm(), Nans::Canonical);
            d.value(m.Max_Abs(), Nans::Exact);  // the first NaN, its sign cleared
            d.done();
        }
    }
}

/// Transposes (into a receiver, in place, as a new matrix), identities, and the row and
/// column transfers: they move values only and are digested bit for bit.
void shape_work(Generator& g, Digest& d) {
    for (const Shape& s : kShapes) {
        for (const Kind kind : kKinds) {
            NMatrix a = random_matrix(g, s.m, s.p, kind);
            NMatrix t = random_matrix(g, s.p, s.m, kind);
            d.integer(t.Transpose(a));
            d.matrix(t, Nans::Exact);
            d.matrix(a.Transpose(), Nans::Exact);
            NMatrix square = random_matrix(g, s.n, s.n, kind);
            d.integer(square.Transpose(square));
            d.matrix(square, Nans::Exact);
            d.integer(a.Transpose(a));  // refused unless square
            d.integer(square.Identity());
            d.matrix(square, Nans::Exact);
            d.matrix(NMatrix::Identity(s.m, s.p), Nans::Exact);

            NVector row, column;
            const int r = g.below(s.m);
            const int c = g.below(s.p);
            d.integer(a.Get_Row(r, row));
            d.integer(a.Get_Column(c, column));
            d.matrix(row, Nans::Exact);
            d.matrix(column, Nans::Exact);
            NVector new_row = random_vector(g, s.p, g.below(2), kind);
            NVector new_column = random_vector(g, s.m, g.below(2), kind);
            d.integer(a.Set_Row(r, new_row));
            d.integer(a.Set_Column(c, new_column));
            d.integer(a.Set_Row(s.m, new_row));   // refused: row past the end
            d.integer(a.Set_Column(c, new_row));  // refused unless p == m
            d.matrix(a, Nans::Exact);
            d.done();
        }
    }
}

/// One case of every solver on n x n operands of one kind: a general matrix, a symmetric
/// positive definite one built from it, and a tall one for least squares.
void solver_case(Generator& g, Digest& d, int n, Kind kind) {
    NMatrix a = random_matrix(g, n, n, kind);
    const int k = 1 + g.below(3);
    NMatrix b = random_matrix(g, n, k, kind);
    NMatrix x(n, k);
    d.integer(x.Solve(a, b));
    d.matrix(x, Nans::Canonical);
    d.value(a.Determinant(), Nans::Canonical);
    NMatrix inverse(n, n);
    d.integer(inverse.Inverse(a));
    d.matrix(inverse, Nans::Canonical);

    NMatrix spd = a * a.Transpose();  // a a^T + n I
    spd += NMatrix::Identity(n) * static_cast<double>(n);
    NMatrix l(n, n);
    d.integer(l.Cholesky(spd));
    d.matrix(l, Nans::Canonical);
    NMatrix y(n, k);
    d.integer(y.Cholesky_Solve(spd, b));
    d.matrix(y, Nans::Canonical);

    const int rows = n + g.below(n + 1);
    NMatrix tall = random_matrix(g, rows, n, kind);
    NMatrix rhs = random_matrix(g, rows, k, kind);
    NMatrix z(n, k);
    d.integer(z.Least_Squares(tall, rhs));
    d.matrix(z, Nans::Canonical);
    d.done();
}

/// Sizes below, at and past the 64-column panels, and past the 256-row update tiles;
/// then the refusals: wrong shapes, a singular matrix, one that is not positive definite.
void solvers(Generator& g, Digest& d) {
    const int sizes[] = {1, 2, 3, 7, 8, 16, 31, 64, 65, 130};
    for (const int n : sizes) {
        for (const Kind kind : kKinds) {
            solver_case(g, d, n, kind);
        }
    }
    solver_case(g, d, 257, Kind::Unit);

    NMatrix a = random_matrix(g, 5, 5, Kind::Unit);
    NMatrix b = random_matrix(g, 5, 2, Kind::Unit);
    NMatrix wrong(4, 2);
    d.integer(wrong.Solve(a, b));
    d.integer(wrong.Cholesky_Solve(a, b));
    d.integer(wrong.Least_Squares(a, b));
    d.integer(wrong.Inverse(a));
    d.value(wrong.Determinant(), Nans::Canonical);
    NMatrix singular(5, 5);
    NMatrix x(5, 2);
    d.integer(x.Solve(singular, b));
    d.integer(x.Least_Squares(singular, b));
    d.matrix(x, Nans::Exact);
    NMatrix l(5, 5);
    d.integer(l.Cholesky(-NMatrix::Identity(5)));
    d.matrix(l, Nans::Exact);
    d.done();
}

/// The free operator* in both argument orders, which must agree with each other too.
void scalar_operators(Generator& g, Digest& d) {
    for (const Shape& s : kShapes) {
        for (const Kind kind : kKinds) {
            NMatrix m = random_matrix(g, s.m, s.p, kind);
            const double x = g.value(kind);
            d.matrix(x * m, Nans::Canonical);
            d.matrix(m * x, Nans::Canonical);
            d.matrix(m, Nans::Exact);
            d.done();
        }
    }
}

/// The member operators, each with a refused shape whose result is digested too.
void member_operators(Generator& g, Digest& d) {
    for (const Shape& s : kShapes) {
        for (const Kind kind : kKinds) {
            NMatrix a = random_matrix(g, s.m, s.p, kind);
            NMatrix b = random_matrix(g, s.m, s.p, kind);
            NMatrix c = random_matrix(g, s.p, s.n, kind);
            d.matrix(a + b, Nans::Canonical);
            d.matrix(a - b, Nans::Canonical);
            d.matrix(a * c, Nans::Canonical);
            d.done();
        }
        NMatrix a = random_matrix(g, s.m, s.p, Kind::Unit);
        NMatrix wrong = random_matrix(g, s.p + 1, s.p + 1, Kind::Unit);
        d.matrix(a + wrong, Nans::Exact);
        d.matrix(a - wrong, Nans::Exact);
        d.matrix(a * wrong, Nans::Exact);
        d.done();
    }
}

/// Copy into receivers of the same and of another shape (the parallel copy above 200
/// elements), assignment, and fill.
void copy(Generator& g, Digest& d) {
    for (const Shape& s : kShapes) {
        for (const Kind kind : kKinds) {
            NMatrix source = random_matrix(g, s.m, s.p, kind);
            NMatrix same = random_matrix(g, s.m, s.p, kind);
            NMatrix other = random_matrix(g, s.n + 1, s.m, kind);
            d.integer(same.Copy(source));
            d.integer(other.Copy(source));
            d.matrix(same, Nans::Exact);
            d.matrix(other, Nans::Exact);
            NMatrix assigned = random_matrix(g, s.m, s.p, kind);
            d.matrix(assigned = source, Nans::Exact);
            d.matrix(assigned, Nans::Exact);
            NMatrix refused = random_matrix(g, s.m + 1, s.p, kind);
            d.matrix(refused = source, Nans::Exact);
            d.matrix(refused, Nans::Exact);
            NMatrix filled(s.m, s.p, nullptr);
            d.integer(filled.Fill(g.value(kind)));
            d.matrix(filled, Nans::Exact);
            d.done();
        }
    }
}

/// The printed and streamed text of matrices of every kind: plain, scientific with line
/// breaks, and with 17 digits.
void print(Generator& g, Digest& d) {
    const Shape shapes[] = {{1, 1, 1}, {2, 1, 3}, {3, 1, 3}, {4, 1, 7}, {5, 1, 16}};
    std::streambuf* const standard = std::cout.rdbuf();
    const std::ios_base::fmtflags flags = std::cout.flags();
    for (const Shape& s : shapes) {
        for (const Kind kind : kKinds) {
            NMatrix m = random_matrix(g, s.m, s.p, kind);
            std::ostringstream text;
            std::cout.rdbuf(text.rdbuf());
            m.Print();
            m.Print(3, true);
            std::cout.rdbuf(standard);
            std::cout.flags(flags);
            text << std::setprecision(17) << m << std::setprecision(6) << std::scientific << m;
            d.text(text.str());
            d.done();
        }
    }
}

// ---- Vector operations.

void norm(Generator& g, Digest& d) {
    for (const int n : kLengths) {
        for (const Kind kind : kKinds) {
            NVector row = random_vector(g, n, 1, kind);
            NVector column = random_vector(g, n, 0, kind);
            d.value(row.Norm(), Nans::Canonical);
            d.value(column.Norm(), Nans::Canonical);
            d.done();
        }
    }
}

void dot_product(Generator& g, Digest& d) {
    for (const int n : kLengths) {
        for (const Kind kind : kKinds) {
            NVector row = random_vector(g, n, 1, kind);
            NVector column = random_vector(g, n, 0, kind);
            d.value(NVector::Dot_Product(row, column), Nans::Canonical);
            d.done();
        }
        NVector row = random_vector(g, n, 1, Kind::Unit);
        NVector longer = random_vector(g, n + 1, 0, Kind::Unit);
        d.value(NVector::Dot_Product(row, longer), Nans::Exact);
        d.value(NVector::Dot_Product(longer, row), Nans::Exact);
        d.done();
    }
}

void cross_product(Generator& g, Digest& d) {
    for (const Kind kind : kKinds) {
        for (int trial = 0; trial < 64; ++trial) {
            NVector a = random_vector(g, 3, g.below(2), kind);
            NVector b = random_vector(g, 3, g.below(2), kind);
            // One draw per statement: the order in which arguments are evaluated differs
            // between compilers.
            const int out_length = 3 + g.below(2);
            NVector out = random_vector(g, out_length, g.below(2), kind);
            out.Cross_Product(a, b);
            d.matrix(out, Nans::Canonical);
            a.Cross_Product(a, b);  // the receiver as an operand
            d.matrix(a, Nans::Canonical);
            d.done();
        }
    }
    NVector a = random_vector(g, 3, 1, Kind::Unit);
    NVector b = random_vector(g, 4, 0, Kind::Unit);
    NVector out = random_vector(g, 3, 1, Kind::Unit);
    out.Cross_Product(a, b);
    d.matrix(out, Nans::Exact);
    d.done();
}

/// Range copies between vectors and within one vector (overlapping), and refused ranges.
void range_copy(Generator& g, Digest& d) {
    for (const int n : kLengths) {
        for (const Kind kind : kKinds) {
            NVector source = random_vector(g, n, g.below(2), kind);
            const int target_length = n + g.below(3);
            NVector target = random_vector(g, target_length, g.below(2), kind);
            const int start = g.below(n);
            const int end = start - 1 + g.below(n - start + 1);  // end < start copies nothing
            const int count = end - start + 1;
            d.integer(target.Copy(source, start, end,
                                  g.below(target.Column() * target.Row() - count + 1)));
            d.matrix(target, Nans::Exact);
            d.integer(source.Copy(source, start, end, g.below(n - count + 1)));
            d.matrix(source, Nans::Exact);
            d.integer(target.Copy(source, start, n, 0));  // end past the source
            d.integer(target.Copy(source, 0, n - 1, 1 + target.Row() * target.Column() - n));
            d.matrix(target, Nans::Exact);
            d.done();
        }
    }
}

struct Operation {
    const char* name;
    void (*run)(Generator&, Digest&);
};

const Operation kOperations[] = {
    {"Add", add},
    {"Sub", sub},
    {"Hadamard", hadamard},
    {"Multi", multi},
    {"Multi(threads)", multi_threads},
    {"Solvers", solvers},
    {"Scalar_Product", scalar_product},
    {"operator*(double,M)", scalar_operators},
    {"operator+-*", member_operators},
    {"operator+=-=*=/=,-,==", compound_operators},
    {"Sum/Trace/Frobenius/Max", reductions},
    {"Copy/operator=/Fill", copy},
    {"Transpose/Identity/Rows", shape_work},
    {"Print/operator<<", print},
    {"Norm", norm},
    {"Dot_Product", dot_product},
    {"Cross_Product", cross_product},
    {"Copy(range)", range_copy},
};

/// A seed of its own for each operation, so that adding one changes no other's inputs.
std::uint64_t seed(const char* name) {
    Digest d;
    d.text(name);
    return d.hash();
}

}  // namespace

int main() {
    // Error reports are part of the digests, not of the output.
    std::ostringstream reports;
    std::streambuf* const standard_error = std::cerr.rdbuf(reports.rdbuf());
    for (const Operation& op : kOperations) {
        Generator g(seed(op.name));
        Digest d;
        op.run(g, d);
        d.text(reports.str());
        reports.str("");
        std::printf("%-24s %4d cases  %016llx\n", op.name, d.cases(),
                    static_cast<unsigned long long>(d.hash()));
    }
    std::cerr.rdbuf(standard_error);
    return 0;
}

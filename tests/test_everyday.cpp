// SPDX-License-Identifier: MIT
// Construction by shape and by literal, moves, operator(), streaming, the compound and
// comparison operators, and the declared signatures of the specified members.
#include <gtest/gtest.h>

#include <NMatrix.h>
#include <NVector.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <iomanip>
#include <limits>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "model/texts.h"
#include "support/allocations.h"
#include "support/capture.h"
#include "support/elements.h"

using Norvalin::NMatrix;
using Norvalin::NVector;
using norvalin_model::report;
using norvalin_test::bits;
using norvalin_test::Capture;
using norvalin_test::SameBits;

// The members whose const-ness is part of the interface, by their exact types: code that
// takes their addresses or overrides them in a derived class depends on these.
static_assert(std::is_same_v<decltype(&NVector::Norm), double (NVector::*)()>);
// Cross_Product is a non-const member that takes both operands by non-const reference, so neither
// a const vector nor a temporary can be passed to it.
static_assert(
    std::is_same_v<decltype(&NVector::Cross_Product), void (NVector::*)(NVector&, NVector&)>);
// The address has an ordinary function pointer type, which holds only for a static member:
// Dot_Product is called without a receiver.
static_assert(std::is_same_v<decltype(&NVector::Dot_Product), double (*)(NVector&, NVector&)>);
// The member is not const, so the left operand of a sum has to be a non-const matrix, while the
// right one may be const or a temporary.
static_assert(std::is_same_v<decltype(&NMatrix::operator+), NMatrix (NMatrix::*)(const NMatrix&)>);
// Minus is overloaded (binary here, unary in the UnaryMinus test), so its address has no single
// type until the cast picks one. The cast fails to compile if the binary form changes its
// signature, for example by becoming const.
static_assert(
    std::is_same_v<decltype(static_cast<NMatrix (NMatrix::*)(const NMatrix&)>(&NMatrix::operator-)),
                   NMatrix (NMatrix::*)(const NMatrix&)>);
// The same selection for the product of two matrices, as multiplication by a number is an overload
// of the same operator.
static_assert(
    std::is_same_v<decltype(static_cast<NMatrix (NMatrix::*)(const NMatrix&)>(&NMatrix::operator*)),
                   NMatrix (NMatrix::*)(const NMatrix&)>);
// Moves never throw, so containers move matrices instead of copying them.
static_assert(std::is_nothrow_move_constructible_v<NMatrix>);
static_assert(std::is_nothrow_move_constructible_v<NVector>);
// A shape is never taken implicitly: `m = {2, 3}` does not compile.
static_assert(!std::is_convertible_v<std::pair<int, int>, NMatrix>);

namespace {

using norvalin_model::kRagged;
using norvalin_model::kSizes;

// The patterned fill is what gives the zero check its force: a constructor that left its buffer
// unwritten would show the pattern instead of 0.0, whereas fresh memory might happen to be zero.
TEST(Construction, ShapeGivesZeroFilledOwnedBuffer) {
    norvalin_test::ArrayAllocations allocations;  // fills new buffers with 0xa5 bytes
    const NMatrix m(2, 3);
    EXPECT_EQ(allocations.allocations(), 1);
    EXPECT_EQ(m.Row(), 2);
    EXPECT_EQ(m.Column(), 3);
    EXPECT_TRUE(m.owns_data);
    EXPECT_EQ(m.class_name, "NMatrix");
    EXPECT_TRUE(SameBits(m.data, std::vector<double>(6, 0.0)));

    // Two negative dimensions allocate their product, and those elements are defined.
    const NMatrix negative(-2, -3);
    // The negative row count is kept as given, although the buffer holds (-2) * (-3) = 6 elements.
    EXPECT_EQ(negative.Row(), -2);
    EXPECT_TRUE(SameBits(negative.data, std::vector<double>(6, 0.0)));
    // INT_MAX * 2 does not fit in an int and -1 * 3 is negative. Both must end in the same
    // exception, with no matrix constructed.
    EXPECT_THROW(NMatrix(INT_MAX, 2), std::bad_array_new_length);
    EXPECT_THROW(NMatrix(-1, 3), std::bad_array_new_length);
}

// One spelling of a braced initialiser and the matrix it must give. An empty values list states no
// elements, which is also how the nullptr row leaves its one element out of the comparison.
struct BraceCase {
    const char* what;
    // A function rather than a finished matrix, so that the construction runs inside the loop
    // while the console is captured and a stray report is noticed.
    std::function<NMatrix()> make;
    int rows, columns;
    std::vector<double> values;
    bool has_buffer;
};

TEST(Construction, BracesChooseShapeOrLiteral) {
    const BraceCase cases[] = {
        {"{2, 3}: the shape",
         [] {
             // Two plain numbers in one pair of braces are the constructor's arguments, so this
             // gives six zeros. One more pair of braces, as in the next case, turns the same
             // numbers into the elements of a single row.
             return NMatrix{2, 3};
         },
         2, 3, std::vector<double>(6, 0.0), true},
        {"{{2, 3}}: one row",
         [] {
             return NMatrix{{2, 3}};
         },
         1,
         2,
         {2, 3},
         true},
        {"{{1, 2, 3}, {4, 5, 6}}",
         [] {
             return NMatrix{{1, 2, 3}, {4, 5, 6}};
         },
         2,
         3,
         {1, 2, 3, 4, 5, 6},
         true},
        {"{{1}, {2}}: a column",
         [] {
             // Each inner list is a row, so two lists of one element make a 2 x 1 matrix and not a
             // 1 x 2 one.
             return NMatrix{{1}, {2}};
         },
         2,
         1,
         {1, 2},
         true},
        {"{{-0.0, 0.5}}",
         [] {
             // The negative zero has to survive the literal. It equals 0.0 under ==, so only the
             // comparison by bits can tell them apart.
             return NMatrix{{-0.0, 0.5}};
         },
         1,
         2,
         {-0.0, 0.5},
         true},
        {"{}: the default matrix", [] { return NMatrix{}; }, 0, 0, {}, false},
        {"{{}}: one empty row", [] { return NMatrix{{}}; }, 1, 0, {}, true},
        {"{1, 1, nullptr}: three arguments, owned",
         [] {
             // With a null array there is nothing to wrap, so the matrix must come out with a
             // buffer that it owns.
             return NMatrix{1, 1, nullptr};
         },
         1,
         1,
         {},
         true},
    };
    for (const BraceCase& c : cases) {
        Capture io;
        const NMatrix m = c.make();
        EXPECT_EQ(m.rows, c.rows) << c.what;
        EXPECT_EQ(m.columns, c.columns) << c.what;
        // One flag serves two checks: in each of these cases a matrix either has a buffer and owns
        // it, or has none and owns nothing. The single empty row is on the first side although it
        // holds no elements.
        EXPECT_EQ(m.data != nullptr, c.has_buffer) << c.what;
        EXPECT_EQ(m.owns_data, c.has_buffer) << c.what;
        EXPECT_EQ(m.class_name, "NMatrix") << c.what;
        EXPECT_TRUE(SameBits(m.data, c.values)) << c.what;
        EXPECT_EQ(io.err(), "") << c.what;
    }
}

TEST(Construction, RaggedLiteralReportsAndPadsWithZeros) {
    Capture io;
    // The longest row sets the column count, here 3, and shorter rows are filled up on the right.
    // The rows of 1, 3, 0 and 2 elements thus become 4 x 3 = 12 values, and the empty list still
    // counts as a row.
    const NMatrix m{{1}, {2, 3, 4}, {}, {5, 6}};
    EXPECT_EQ(io.err(), report("NMatrix::NMatrix", kRagged));
    EXPECT_EQ(m.rows, 4);
    EXPECT_EQ(m.columns, 3);
    EXPECT_TRUE(m.owns_data);
    EXPECT_TRUE(SameBits(m.data, {1, 0, 0, 2, 3, 4, 0, 0, 0, 5, 6, 0}));
}

TEST(Move, TakesBufferShapeAndNameAndEmptiesTheSource) {
    double array[] = {1, 2, 3, 4, 5, 6};
    // A way to make a matrix to be moved from. The function returns a new object that the loop's
    // unique_ptr takes over. The vector is then deleted through a pointer to NMatrix, which the
    // language allows only with a virtual destructor.
    struct Source {
        const char* what;
        std::function<NMatrix*()> make;
    };
    const Source sources[] = {
        {"owned matrix",
         [] {
             return new NMatrix{{1, 2, 3}, {4, 5, 6}};
         }},
        {"wrapped matrix", [&] { return new NMatrix(2, 3, array); }},
        {"vector", [&] { return new NVector(6, 0, array); }},
    };
    for (const Source& s : sources) {
        std::unique_ptr<NMatrix> source(s.make());
        source->Object_Name("m");
        // Buffer, ownership, row count and class are read before the move, because the move resets
        // the first three in the source.
        const double* buffer = source->data;
        const bool owned = source->owns_data;
        const int rows = source->rows;
        const std::string source_class = source->class_name;
        // Counting starts after the source exists, so the zeros below concern the move alone: it
        // hands the pointer over and neither copies the elements nor frees anything.
        norvalin_test::ArrayAllocations allocations;
        const NMatrix moved(std::move(*source));
        EXPECT_EQ(allocations.allocations(), 0) << s.what;
        EXPECT_EQ(allocations.releases(), 0) << s.what;
        EXPECT_EQ(moved.data, buffer) << s.what;
        EXPECT_EQ(moved.owns_data, owned) << s.what;
        EXPECT_EQ(moved.rows, rows) << s.what;
        // The class name is not taken along. Moving a vector into an NMatrix gives "NMatrix",
        // while the source goes on calling itself "NVector"; only the object name travels.
        EXPECT_EQ(moved.class_name, "NMatrix") << s.what;
        EXPECT_EQ(moved.object_name, "m") << s.what;
        EXPECT_EQ(source->data, nullptr) << s.what;
        EXPECT_FALSE(source->owns_data) << s.what;
        EXPECT_EQ(source->rows, 0) << s.what;
        EXPECT_EQ(source->columns, 0) << s.what;
        EXPECT_EQ(source->object_name, "") << s.what;
        EXPECT_EQ(source->class_name, source_class) << s.what;
        // The emptied source is a usable matrix.
        EXPECT_EQ(source->Fill(1.0), 1) << s.what;
        // Copy must give the emptied source a new shape. Fill before it returned 1, the refusal
        // for a matrix without elements.
        EXPECT_EQ(source->Copy(NMatrix(1, 2)), 0) << s.what;
        EXPECT_EQ(source->Column(), 2) << s.what;
    }
    EXPECT_EQ(array[0], 1.0);  // wrapped arrays are neither released nor written

    // The second argument 0 makes a column, hence three rows. Moving vector to vector keeps the
    // class name "NVector", in contrast to the loop above.
    NVector column(3, 0, array);
    column.Object_Name("v");
    const NVector moved(std::move(column));
    EXPECT_EQ(moved.class_name, "NVector");
    EXPECT_EQ(moved.object_name, "v");
    EXPECT_EQ(moved.data, array);
    EXPECT_EQ(moved.rows, 3);
    EXPECT_EQ(column.data, nullptr);
}

/// Buffers allocated and released by each form: the moving constructor must not replace a
/// copy that the specified forms make, nor add one.
TEST(Move, OperatorsAndAssignmentAllocateAsBefore) {
    NMatrix a{{1, 2}, {3, 4}}, b{{5, 6}, {7, 8}}, target(2, 2);
    // An expression with the number of buffers it may allocate. In a * b + a the product {19, 22,
    // 43, 50} is a temporary with its own buffer and the sum needs a second one, so the count is
    // 2.
    struct Form {
        const char* what;
        std::function<NMatrix()> run;
        int allocations;
        std::vector<double> result;
    };
    const Form forms[] = {
        {"a + b", [&] { return a + b; }, 1, {6, 8, 10, 12}},
        {"a - b", [&] { return a - b; }, 1, {-4, -4, -4, -4}},
        {"a * b", [&] { return a * b; }, 1, {19, 22, 43, 50}},
        {"2.0 * a", [&] { return 2.0 * a; }, 1, {2, 4, 6, 8}},
        {"a * 2.0", [&] { return a * 2.0; }, 1, {2, 4, 6, 8}},
        {"target = a: a copy of the receiver", [&] { return target = a; }, 1, {1, 2, 3, 4}},
        {"a * b + a", [&] { return a * b + a; }, 2, {20, 24, 46, 54}},
        {"-a", [&] { return -a; }, 1, {-1, -2, -3, -4}},
        {"a.Transpose()", [&] { return a.Transpose(); }, 1, {1, 3, 2, 4}},
        {"NMatrix::Identity(2)", [] { return NMatrix::Identity(2); }, 1, {1, 0, 0, 1}},
    };
    for (const Form& f : forms) {
        norvalin_test::ArrayAllocations allocations;
        // The result stays alive while the counters are read. Its buffer is therefore the one not
        // yet released, which is why the releases must be one fewer than the allocations.
        const NMatrix r = f.run();
        EXPECT_EQ(allocations.allocations(), f.allocations) << f.what;
        EXPECT_EQ(allocations.releases(), f.allocations - 1) << f.what;
        EXPECT_TRUE(r.owns_data) << f.what;
        EXPECT_NE(r.data, a.data) << f.what;
        // This matters for the assignment form: what it returns is a copy with its own buffer, not
        // a second view of target's elements. Target already has the right shape, so that copy
        // accounts for the one allocation.
        EXPECT_NE(r.data, target.data) << f.what;
        EXPECT_EQ(r.object_name, "") << f.what;
        EXPECT_TRUE(SameBits(r.data, f.result)) << f.what;
    }
}

TEST(ElementOperator, ReadsAndWritesTheBuffer) {
    double array[] = {0, 1, 2, 3, 4, 5};
    NMatrix m(2, 3, array);
    // Elements lie row by row, so (1, 2) in a matrix of three columns is array[1 * 3 + 2] =
    // array[5], and (0, 1) is array[1], which goes from 1 to 11.
    m(1, 2) = 4.5;
    m(0, 1) += 10;
    EXPECT_EQ(array[5], 4.5);
    EXPECT_EQ(array[1], 11.0);
    const NMatrix& view = m;
    EXPECT_EQ(view(1, 0), 3.0);
    EXPECT_EQ(view(1, 2), m.GetElement(1, 2));
    // On a const matrix the operator returns a value and on a non-const one a reference, so an
    // assignment through a const view does not compile.
    static_assert(std::is_same_v<decltype(view(0, 0)), double>);
    static_assert(std::is_same_v<decltype(m(0, 0)), double&>);
}

TEST(ElementOperatorDeathTest, OutOfRangeIndexFires) {
#ifdef NDEBUG
    // The index check is an assertion that disappears with NDEBUG. The calls below would then
    // access memory outside the array, so the test is skipped and not run.
    GTEST_SKIP() << "operator() is unchecked when NDEBUG is defined";
#else
    // The threadsafe style runs the test program afresh for each death check instead of continuing
    // in a forked copy of the process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    double array[6] = {};
    NMatrix m(2, 3, array);
    const NMatrix& view = m;
    const NMatrix empty;
    // The pattern is matched against the text of the failed condition. The parentheses are escaped
    // because they would otherwise form a group in the regular expression.
    EXPECT_DEATH(m(2, 0) = 1.0, "in_range\\(row, column\\)");
    EXPECT_DEATH((void)view(0, -1), "in_range\\(row, column\\)");
    EXPECT_DEATH((void)empty(0, 0), "in_range\\(row, column\\)");
#endif
}

TEST(Streaming, WritesFramedRowsWithTheStreamsFormat) {
    NMatrix m{{1, 2.5, -3}, {1e6, 0.1, 1.0 / 3}};
    std::ostringstream plain;
    plain << m;
    EXPECT_EQ(plain.str(), "| 1 2.5 -3 |\n| 1e+06 0.1 0.333333 |\n");

    // Seventeen significant digits read back to the same bits.
    std::ostringstream exact;
    exact << std::setprecision(17) << m;
    std::istringstream back(exact.str());
    std::string bar;
    // Each row is a bar, three numbers and a bar, so a bar is read before every third element and
    // after the last one of a row. Without this the extraction of a double would fail at the bar.
    for (int i = 0; i < 6; ++i) {
        if (i % 3 == 0) {
            back >> bar;
        }
        double x = 0.0;
        back >> x;
        EXPECT_EQ(bits(x), bits(m.data[i])) << "element " << i;
        if (i % 3 == 2) {
            back >> bar;
        }
    }

    // Flags, precision and a width set beforehand apply to every value and are kept.
    std::ostringstream formatted;
    formatted << std::fixed << std::setprecision(2) << std::showpos;
    const std::ios_base::fmtflags flags = formatted.flags();
    // The width of 6 is applied to each element in turn: +1.00 has five characters and gets one
    // space of padding, in addition to the separating space. The 7.0 that follows is not padded,
    // because the width is 0 again after the matrix.
    formatted << std::setw(6) << NMatrix{{1, -0.5}} << 7.0;
    EXPECT_EQ(formatted.str(), "|  +1.00  -0.50 |\n+7.00");
    EXPECT_EQ(formatted.flags(), flags);
    EXPECT_EQ(formatted.precision(), 2);
    EXPECT_EQ(formatted.width(), 0);
}

TEST(Streaming, EmptyShapesReadNothing) {
    // The NaN would appear in the output if an element of the 3 x -2 matrix were read.
    double nan[] = {std::nan("")};
    const NMatrix no_rows(0, 3), no_columns(2, 0), negative(3, -2, nan);
    std::ostringstream os;
    // The slashes separate the outputs. Rows decide what is framed: no rows give no text at all,
    // while two rows without columns give two empty frames and 3 x -2 gives three.
    os << NMatrix() << no_rows << "/" << no_columns << "/" << negative;
    EXPECT_EQ(os.str(), "/|  |\n|  |\n/|  |\n|  |\n|  |\n");
    Capture io;  // nothing of it goes to the console streams
    std::ostringstream ignored;
    ignored << NMatrix{{1}};
    EXPECT_EQ(io.out() + io.err(), "");
}

TEST(CompoundOperators, AddAndSubInPlaceOrRefuseAsAddAndSub) {
    NMatrix m{{1, 2}, {3, 4}};
    const NMatrix n{{0.5, -2}, {1e300, -0.0}};
    NMatrix& same = (m += n);
    EXPECT_EQ(&same, &m);
    EXPECT_TRUE(SameBits(m.data, {1.5, 0, 1e300 + 3, 4}));
    // Subtracting does not restore every element. 1e300 + 3 rounds to 1e300, so the third element
    // comes back as 0 and not as 3, which the doubling below then leaves at 0.
    m -= n;
    EXPECT_TRUE(SameBits(m.data, {1, 2, (1e300 + 3) - 1e300, 4}));
    m += m;  // the receiver as operand
    EXPECT_TRUE(SameBits(m.data, {2, 4, 0, 8}));

    // A compound operator and the name its refusal is reported under, which is that of Add or Sub
    // and not of the operator itself.
    struct Refusal {
        const char* what;
        std::function<void(NMatrix&, const NMatrix&)> apply;
        const char* operation;
    };
    const Refusal refusals[] = {
        {"+=", [](NMatrix& r, const NMatrix& x) { r += x; }, "::Add"},
        {"-=", [](NMatrix& r, const NMatrix& x) { r -= x; }, "::Sub"},
    };
    double array[] = {1, 2, 3};
    for (const Refusal& r : refusals) {
        // The second argument 1 makes a row, so this is 1 x 3 against an operand of 3 x 1. The
        // element counts agree and only the shapes differ, which must be enough for a refusal that
        // leaves the array untouched.
        NVector v(3, 1, array);
        Capture io;
        r.apply(v, NMatrix(3, 1));
        EXPECT_EQ(io.err(), report(std::string("NVector") + r.operation, kSizes)) << r.what;
        EXPECT_TRUE(SameBits(array, {1, 2, 3})) << r.what;
        EXPECT_EQ(v.rows, 1) << r.what;
    }
}

TEST(CompoundOperators, ScaleAndDivideEveryElement) {
    // The list holds a negative zero, a subnormal and an infinity, so that together with the
    // factors below it produces zeros of both signs, infinities and NaN.
    const std::vector<double> values = {3, -0.0, 1e-310, 7, std::numeric_limits<double>::infinity(),
                                        -2};
    for (double x : {3.0, -0.0, 0.0, 0.1, -std::numeric_limits<double>::infinity()}) {
        NMatrix times(2, 3), divided(2, 3);
        std::copy(values.begin(), values.end(), times.data);
        std::copy(values.begin(), values.end(), divided.data);
        times *= x;
        divided /= x;
        for (std::size_t i = 0; i < values.size(); ++i) {
            // The expected quotient comes from a real division. An implementation that multiplied
            // by 1 / x would round twice and could differ in the last bit.
            const double t = values[i] * x, d = values[i] / x;
            EXPECT_EQ(bits(times.data[i]), bits(t)) << values[i] << " * " << x;
            EXPECT_EQ(bits(divided.data[i]), bits(d)) << values[i] << " / " << x;
        }
    }
    // Shapes without elements write nothing.
    double array[] = {5};
    // (-1) * (-1) = 1, so code that looped over the product of the dimensions would write the
    // wrapped 5.
    NMatrix negative(-1, -1, array);
    negative /= 0.0;
    negative *= 2.0;
    EXPECT_EQ(array[0], 5.0);
}

TEST(UnaryMinus, FlipsEverySignIntoANewMatrix) {
    // The payload makes this NaN recognisable, so the bit comparison shows that negation keeps it.
    const double nan = std::nan("7");
    double array[] = {1, 0.0, -0.0, nan, -std::numeric_limits<double>::infinity(), 1e-320};
    NVector v(6, 0, array);
    v.Object_Name("v");
    const NMatrix r = -v;
    EXPECT_EQ(r.class_name, "NMatrix");
    EXPECT_EQ(r.object_name, "");
    EXPECT_EQ(r.rows, 6);
    EXPECT_TRUE(r.owns_data);
    for (int i = 0; i < 6; ++i) {
        // The mask is the sign bit alone, so every other bit must be kept. Computing 0.0 - x would
        // not pass: for x = 0.0 it gives 0.0, where -0.0 is expected.
        EXPECT_EQ(bits(r.data[i]), bits(array[i]) ^ 0x8000000000000000ULL) << "element " << i;
    }
    EXPECT_EQ(bits(array[3]), bits(nan));  // the operand is unchanged
    // Negating a matrix without a buffer must not allocate one.
    const NMatrix none = -NMatrix();
    EXPECT_EQ(none.data, nullptr);
}

TEST(Equality, SameShapeAndEqualElements) {
    const double nan = std::nan("");
    double six[] = {1, 2, 3, 4, 5, 6};
    double other[] = {9, 9, 9, 9, 9, 9};
    // A pair of matrices and whether they are equal. The matrices are built in place in the table,
    // and the wrapped ones refer to the two arrays above, which therefore have to outlive it.
    struct Case {
        const char* what;
        NMatrix left, right;
        bool equal;
    };
    const Case cases[] = {
        {"equal elements, one wrapped", NMatrix{{1, 2, 3}, {4, 5, 6}}, NMatrix(2, 3, six), true},
        {"same count, other shape", NMatrix(3, 2, six), NMatrix(2, 3, six), false},
        {"one element differs", NMatrix{{1, 2, 3}, {4, 5, 7}}, NMatrix(2, 3, six), false},
        {"0.0 and -0.0", NMatrix{{0.0}}, NMatrix{{-0.0}}, true},
        {"NaN", NMatrix{{1, nan}}, NMatrix{{1, nan}}, false},
        {"default and 0 x 0 owned", NMatrix(), NMatrix(0, 0), true},
        {"0 x 3 and 0 x 3", NMatrix(0, 3), NMatrix(0, 3), true},
        {"0 x 3 and 3 x 0", NMatrix(0, 3), NMatrix(3, 0), false},
        {"negative shape holds no elements", NMatrix(-2, -3, six), NMatrix(-2, -3, other), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.left == c.right, c.equal) << c.what;
        // Both orders are checked, and != must be the exact opposite of ==, also for NaN, where ==
        // is false and != true.
        EXPECT_EQ(c.right == c.left, c.equal) << c.what;
        EXPECT_EQ(c.left != c.right, !c.equal) << c.what;
    }
    NMatrix self{{nan}};
    // A shortcut for identical addresses would return true here; the elements have to be compared,
    // and NaN is unequal to itself.
    EXPECT_FALSE(self == self);
}

}  // namespace

// SPDX-License-Identifier: MIT
// Add, Sub, Multi, the scalar product and the operator forms.
#include <gtest/gtest.h>

#include <NMatrix.h>
#include <NVector.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "model/operations.h"
#include "model/product.h"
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

namespace {

using norvalin_model::kMultiSize;
using norvalin_model::kSizes;

/// Elements of a rows x columns matrix, with its shape. Matrices under test wrap it.
struct Elements {
    // rows and columns can be zero or negative, as some shape cases require, so loops go by
    // values.size() and not by the product of the two.
    int rows = 0, columns = 0;
    std::vector<double> values;  // row-major; empty for a non-positive element count
    // Both indices count from zero and must lie inside the shape. In a matrix of 3 columns, (2, 1)
    // is at 1 + 2 * 3 = 7.
    double at(int r, int c) const { return values[static_cast<std::size_t>(c + r * columns)]; }
};

// The product is formed in long long so that large dimensions do not overflow int. Two negative
// dimensions give a positive count: -2 x -3 yields 6 elements, and those are what a call on such a
// shape must leave alone. 2 x -1 yields 0.
std::size_t count(int rows, int columns) {
    const long long n = static_cast<long long>(rows) * columns;
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

/// rows x columns values of mixed sign and magnitude (2^-40 to 2^41), some zeros.
Elements random_elements(int rows, int columns, std::mt19937_64& rng) {
    // The standard library decides how these distributions turn generator output into numbers, so
    // one seed may give other values on another platform. The tests compute their expected results
    // from the same elements and do not rely on particular values.
    std::uniform_real_distribution<double> mantissa(1.0, 2.0);
    std::uniform_int_distribution<int> exponent(-40, 40);
    std::uniform_int_distribution<int> kind(0, 19);
    Elements e{rows, columns, std::vector<double>(count(rows, columns))};
    for (double& x : e.values) {
        const int k = kind(rng);
        // Of the 20 kinds, 0 gives a zero, the nine even ones a positive and the ten odd ones a
        // negative value. Kind 7 with mantissa 1.5 and exponent 3 gives -12.0. The wide range of
        // exponents makes sums round, so a changed order of additions can show in the bits.
        x = k == 0 ? 0.0 : std::ldexp(k % 2 == 0 ? mantissa(rng) : -mantissa(rng), exponent(rng));
    }
    return e;
}

/// The textbook product of the reference model.
Elements reference_product(const Elements& a, const Elements& b) {
    return {a.rows, b.columns,
            norvalin_model::product(a.values, b.values, a.rows, a.columns, b.columns)};
}

/// The elements as a matrix of the reference model.
norvalin_model::Matrix model_of(const Elements& e) {
    return norvalin_model::wrapped(e.rows, e.columns, norvalin_model::known_block(e.values), 0);
}

// Gives the receiver the values 1000, 1001, 1002 and so on. Each position has its own value, so a
// stray write or shifted elements are noticed in a refused call.
Elements sentinels(int rows, int columns) {
    Elements e{rows, columns, std::vector<double>(count(rows, columns))};
    for (std::size_t i = 0; i < e.values.size(); ++i) {
        e.values[i] = 1000.0 + static_cast<double>(i);
    }
    return e;
}

// Also serves to compare a receiver with its expected result. The number of elements compared
// comes from `original`, so with an empty one the data pointer is never read.
void expect_unchanged(const NMatrix& m, const Elements& original) {
    EXPECT_EQ(m.rows, original.rows);
    EXPECT_EQ(m.columns, original.columns);
    EXPECT_TRUE(SameBits(m.data, original.values));
}

/// A matrix without a name of its own, as every operator result must be.
void expect_plain_result(const NMatrix& r, int rows, int columns) {
    // The data pointer must not be null even for a result without elements, such as the sum of two
    // 0 x 3 matrices.
    EXPECT_EQ(r.rows, rows);
    EXPECT_EQ(r.columns, columns);
    EXPECT_TRUE(r.owns_data);
    EXPECT_NE(r.data, nullptr);
    EXPECT_EQ(r.class_name, "NMatrix");
    EXPECT_EQ(r.object_name, "");
}

/// MultiThreads is Multi(a, b, threads) with a team of 4 asked for.
enum class Op { Add, Sub, Multi, MultiThreads };

// Both forms of Multi share one name because their reports do: a refused threaded product is
// expected to name plain Multi as well.
const char* name(Op op) {
    switch (op) {
        case Op::Add:
            return "Add";
        case Op::Sub:
            return "Sub";
        case Op::Multi:
        case Op::MultiThreads:
            break;
    }
    return "Multi";
}

// Returns the status of the call unchanged: 0 when the shapes were accepted, 1 when they were
// refused.
int apply(Op op, NMatrix& receiver, const NMatrix& a, const NMatrix& b) {
    switch (op) {
        case Op::Add:
            return receiver.Add(a, b);
        case Op::Sub:
            return receiver.Sub(a, b);
        case Op::MultiThreads:
            return receiver.Multi(a, b, 4);
        case Op::Multi:
            break;
    }
    return receiver.Multi(a, b);
}

struct Shape {
    int rows, columns;
};

// The label becomes part of the test's name, so it has to be unique in the suite and made of
// letters, digits and underscores. The receiver comes first among the shapes, in the order of a
// call to apply.
struct ShapeCase {
    std::string label;
    Op op;
    Shape receiver, a, b;
    int status;
};

// GoogleTest finds this overload through the namespace of its argument and prints the label in
// messages instead of the raw bytes of the struct.
void PrintTo(const ShapeCase& c, std::ostream* os) {
    *os << c.label;
}

std::vector<ShapeCase> shape_cases() {
    // Carries no operation, because each row is used twice below, once for Add and once for Sub.
    struct Elementwise {
        const char* label;
        Shape receiver, a, b;
        int status;
    };
    // Each refused case fails one comparison of the shape test and passes the others.
    const Elementwise elementwise[] = {
        {"same_shapes", {2, 3}, {2, 3}, {2, 3}, 0},
        {"b_rows_differ_from_a", {2, 3}, {3, 3}, {2, 3}, 1},
        {"receiver_rows_differ_from_b", {3, 3}, {2, 3}, {2, 3}, 1},
        {"b_columns_differ_from_a", {2, 3}, {2, 4}, {2, 3}, 1},
        {"receiver_columns_differ_from_b", {2, 4}, {2, 3}, {2, 3}, 1},
        {"b_transposed", {2, 3}, {2, 3}, {3, 2}, 1},
        {"zero_rows", {0, 3}, {0, 3}, {0, 3}, 0},
        {"zero_columns", {3, 0}, {3, 0}, {3, 0}, 0},
        {"both_dimensions_negative", {-2, -3}, {-2, -3}, {-2, -3}, 0},
    };
    // An accepted case needs the receiver's rows to equal those of a, its columns those of b, and
    // a's columns to equal b's rows, as in 2 x 4 from 2 x 3 times 3 x 4. With an inner dimension
    // of 0 or -1 the receiver still has 6 elements, each the sum of no products.
    const ShapeCase multi[] = {
        {"multi_accepted", Op::Multi, {2, 4}, {2, 3}, {3, 4}, 0},
        {"multi_receiver_rows_differ_from_a", Op::Multi, {3, 4}, {2, 3}, {3, 4}, 1},
        {"multi_receiver_columns_differ_from_b", Op::Multi, {2, 5}, {2, 3}, {3, 4}, 1},
        {"multi_a_columns_differ_from_b_rows", Op::Multi, {2, 4}, {2, 2}, {3, 4}, 1},
        {"multi_transposed_operands", Op::Multi, {2, 2}, {3, 2}, {3, 2}, 1},
        {"multi_row_by_column", Op::Multi, {1, 1}, {1, 3}, {3, 1}, 0},
        {"multi_column_by_row", Op::Multi, {3, 3}, {3, 1}, {1, 3}, 0},
        {"multi_empty_inner", Op::Multi, {2, 3}, {2, 0}, {0, 3}, 0},
        {"multi_negative_inner", Op::Multi, {2, 3}, {2, -1}, {-1, 3}, 0},
        {"multi_zero_rows", Op::Multi, {0, 3}, {0, 2}, {2, 3}, 0},
        {"multi_zero_columns", Op::Multi, {2, 0}, {2, 2}, {2, 0}, 0},
        {"multi_negative_dimensions", Op::Multi, {-2, -3}, {-2, 2}, {2, -3}, 0},
    };
    std::vector<ShapeCase> cases;
    for (Op op : {Op::Add, Op::Sub}) {
        for (const Elementwise& e : elementwise) {
            // The operation's name goes in front, so the two uses of one row get different labels:
            // Add_same_shapes and Sub_same_shapes. The 9 rows make 18 cases, and the 12 product
            // cases, used twice, bring the total to 42.
            cases.push_back(
                {std::string(name(op)) + "_" + e.label, op, e.receiver, e.a, e.b, e.status});
        }
    }
    cases.insert(cases.end(), std::begin(multi), std::end(multi));
    // The threaded form refuses and accepts exactly the same shapes.
    for (const ShapeCase& c : multi) {
        cases.push_back({c.label + "_threads", Op::MultiThreads, c.receiver, c.a, c.b, c.status});
    }
    return cases;
}

Elements expected_result(Op op, const Elements& receiver, const Elements& a, const Elements& b) {
    // For -2 x -3 the receiver holds six marker values, and an accepted call must leave all six in
    // place. Without this branch a result would be expected there.
    if (receiver.rows <= 0 || receiver.columns <= 0) {
        return receiver;  // nothing is written
    }
    // The product does not depend on what the receiver held, so the old elements go unused.
    if (op == Op::Multi || op == Op::MultiThreads) {
        return reference_product(a, b);
    }
    // The model's elementwise works in place on a model of the receiver. Its report goes into
    // `err` and is dropped, since this function is called for accepted shapes.
    norvalin_model::Matrix r = model_of(receiver);
    std::string err;
    norvalin_model::elementwise(
        r, model_of(a), model_of(b),
        op == Op::Add ? norvalin_model::Elementwise::Add : norvalin_model::Elementwise::Sub, err);
    return {receiver.rows, receiver.columns, r.elements(r.stored())};
}

}  // namespace

class ShapeTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ShapeTest, RefusesWithOneReportAndLeavesTheReceiverUnchanged) {
    const ShapeCase& c = GetParam();
    std::mt19937_64 rng(20261222);
    Elements a = random_elements(c.a.rows, c.a.columns, rng);
    Elements b = random_elements(c.b.rows, c.b.columns, rng);
    Elements r = sentinels(c.receiver.rows, c.receiver.columns);
    // The matrices below wrap the vectors themselves, so the copies have to be taken before the
    // call. Afterwards they are the sole record of the original values.
    const Elements a0 = a, b0 = b, r0 = r;
    double unused = 0.0;
    // A null third argument makes NMatrix allocate a buffer of its own, and an empty vector's
    // data() may be null. The address of `unused` keeps such a matrix a wrapping one. That the
    // variable is still 0.0 at the end shows that nothing was written through it.
    auto over = [&unused](Elements& e) { return e.values.empty() ? &unused : e.values.data(); };
    NMatrix ma(a.rows, a.columns, over(a));
    NMatrix mb(b.rows, b.columns, over(b));
    NMatrix receiver(r.rows, r.columns, over(r));
    double* const buffer = receiver.data;

    // Starts after the matrices are built, so the text compared below is what the one call wrote.
    Capture capture;
    EXPECT_EQ(apply(c.op, receiver, ma, mb), c.status);
    if (c.status == 0) {
        EXPECT_EQ(capture.err(), "");
        expect_unchanged(receiver, expected_result(c.op, r0, a0, b0));
    } else {
        // The whole text is compared, so a second report or a stray character fails as well. The
        // two elementwise operations share one message and both product forms the other.
        EXPECT_EQ(capture.err(), report(std::string("NMatrix::") + name(c.op),
                                        c.op == Op::Add || c.op == Op::Sub ? kSizes : kMultiSize));
        expect_unchanged(receiver, r0);
    }
    EXPECT_EQ(capture.out(), "");
    // Accepted or refused, the call must keep the receiver on the caller's buffer and not replace
    // it with one of its own.
    EXPECT_EQ(receiver.data, buffer);
    EXPECT_FALSE(receiver.owns_data);
    expect_unchanged(ma, a0);
    expect_unchanged(mb, b0);
    EXPECT_EQ(unused, 0.0);
}

INSTANTIATE_TEST_SUITE_P(Shapes, ShapeTest, ::testing::ValuesIn(shape_cases()),
                         [](const ::testing::TestParamInfo<ShapeCase>& info) {
                             return info.param.label;
                         });

TEST(ArithmeticReport, LocationNamesTheReceiversClass) {
    double x[3] = {1, 2, 3};
    double y[4] = {1, 2, 3, 4};
    NVector vector(3, 1, x);
    // In the loop below this matrix is first an operand for the vector, then itself the receiver
    // of a 1 x 3 and a 3 x 1 matrix. Those two cannot be added, and their product would be 1 x 1
    // and not 2 x 2, so both calls are refused for each operation.
    NMatrix square(2, 2, y);
    NVector other(3, 0, x);
    for (Op op : {Op::Add, Op::Sub, Op::Multi, Op::MultiThreads}) {
        const std::string message = op == Op::Add || op == Op::Sub ? kSizes : kMultiSize;
        // A new capture in each round, so that the comparison sees the reports of one operation.
        Capture capture;
        EXPECT_EQ(apply(op, vector, square, square), 1);
        EXPECT_EQ(apply(op, square, vector, other), 1);
        // The vector's call came first, so its report does too. Both receivers run the same
        // method, and just the class in the location differs.
        EXPECT_EQ(capture.err(), report(std::string("NVector::") + name(op), message) +
                                     report(std::string("NMatrix::") + name(op), message));
    }
}

// When both flags are set the receiver is combined with itself. An operand whose flag is false is
// a second matrix.
struct AliasCase {
    const char* label;
    Op op;
    bool receiver_is_a, receiver_is_b;
};

void PrintTo(const AliasCase& c, std::ostream* os) {
    *os << c.label;
}

class ElementwiseAliasing : public ::testing::TestWithParam<AliasCase> {};

TEST_P(ElementwiseAliasing, ReceiverMayBeEitherOperand) {
    const AliasCase& c = GetParam();
    std::mt19937_64 rng(7);
    Elements e = random_elements(3, 4, rng);
    Elements o = random_elements(3, 4, rng);
    const Elements e0 = e, o0 = o;
    NMatrix receiver(3, 4, e.values.data());
    NMatrix other(3, 4, o.values.data());
    // References, not copies: the aliased operand is the receiver object itself, which the call
    // overwrites while it still has to read from it.
    const NMatrix& a = c.receiver_is_a ? receiver : other;
    const NMatrix& b = c.receiver_is_b ? receiver : other;
    // Built from the saved copies, because `e` holds the result after the call. For
    // sub_receiver_is_b this is o0 - e0, so an implementation that subtracted the operands the
    // wrong way round would fail.
    const Elements expected =
        expected_result(c.op, e0, c.receiver_is_a ? e0 : o0, c.receiver_is_b ? e0 : o0);
    Capture capture;
    EXPECT_EQ(apply(c.op, receiver, a, b), 0);
    EXPECT_TRUE(SameBits(e.values.data(), expected.values));
    EXPECT_TRUE(SameBits(o.values.data(), o0.values));
    EXPECT_EQ(capture.err(), "");
}

INSTANTIATE_TEST_SUITE_P(Aliases, ElementwiseAliasing,
                         ::testing::Values(AliasCase{"add_receiver_is_a", Op::Add, true, false},
                                           AliasCase{"add_receiver_is_b", Op::Add, false, true},
                                           AliasCase{"add_receiver_is_both", Op::Add, true, true},
                                           AliasCase{"sub_receiver_is_a", Op::Sub, true, false},
                                           AliasCase{"sub_receiver_is_b", Op::Sub, false, true},
                                           AliasCase{"sub_receiver_is_both", Op::Sub, true, true}),
                         [](const ::testing::TestParamInfo<AliasCase>& info) {
                             return info.param.label;
                         });

TEST(ElementwiseAliasing, BothOperandsReceiverDoublesOrZeroes) {
    // 1e308 doubled is beyond the largest double, about 1.8e308, and becomes infinity. The
    // addition must not stop or saturate there.
    double a[4] = {1.5, -2, 0, 1e308};
    NMatrix m(2, 2, a);
    EXPECT_EQ(m.Add(m, m), 0);
    EXPECT_TRUE(
        SameBits(a, std::vector<double>{3, -4, 0, std::numeric_limits<double>::infinity()}));
    // Replaces the infinity from the addition, since infinity minus itself is NaN and not zero.
    a[3] = 7;
    EXPECT_EQ(m.Sub(m, m), 0);
    EXPECT_TRUE(SameBits(a, std::vector<double>{0, 0, 0, 0}));
}

// Both vectors must have the same length: the test takes the inner dimension from the first and
// wraps the second with it.
struct SumCase {
    const char* label;
    std::vector<double> a;  // one row
    std::vector<double> b;  // one column
    double expected;
};

void PrintTo(const SumCase& c, std::ostream* os) {
    *os << c.label;
}

class ProductSum : public ::testing::TestWithParam<SumCase> {};

TEST_P(ProductSum, AddsRoundedProductsInIncreasingOrderFromZero) {
    // Copied because the matrices wrap the vectors through a pointer to non-const, which the
    // shared parameter would not give.
    SumCase c = GetParam();
    const int n = static_cast<int>(c.a.size());
    NMatrix a(1, n, c.a.data());
    NMatrix b(n, 1, c.b.data());
    // A start value that no case expects: a product that added to the receiver's old element, or
    // did not write it, would be noticed.
    double out = -99.0;
    NMatrix receiver(1, 1, &out);
    ASSERT_EQ(receiver.Multi(a, b), 0);
    // Compared as bits because two of the expected zeros could otherwise hide a -0.0, which ==
    // treats as equal to 0.0.
    EXPECT_EQ(bits(out), bits(c.expected)) << out;
}

// The exact square is 1 + 2^-29 + 2^-60. A double near 1 has steps of 2^-52, so rounding drops the
// last term, and that lost term is what a fused multiply-add would bring back.
const double kX = 1.0 + std::ldexp(1.0, -30);

INSTANTIATE_TEST_SUITE_P(
    Order, ProductSum,
    ::testing::Values(
        // Left to right: 1 is absorbed by 1e16, which is then cancelled: 0.
        SumCase{"left_to_right", {1, 1e16, -1e16}, {1, 1, 1}, 0.0},
        SumCase{"absorbed_then_added", {1, 1e16, -1e16, 1}, {1, 1, 1, 1}, 1.0},
        // x * x is inexact: rounded twice it cancels exactly; fused, it leaves 2^-60.
        SumCase{"no_fused_multiply_add", {kX, -kX}, {kX, kX}, 0.0},
        // The sum starts from +0.0, so a single -0.0 product gives +0.0.
        SumCase{"starts_from_positive_zero", {-1}, {0}, 0.0},
        SumCase{"three_terms", {2, 3, 4}, {5, 6, 7}, 56.0}),
    [](const ::testing::TestParamInfo<SumCase>& info) { return info.param.label; });

struct ProductShape {
    int m, n, p;
};

void PrintTo(const ProductShape& s, std::ostream* os) {
    *os << s.m << "x" << s.n << " times " << s.n << "x" << s.p;
}

class MultiBits : public ::testing::TestWithParam<ProductShape> {};

TEST_P(MultiBits, MatchesTheReferenceLoopBitForBitWithoutAllocating) {
    const ProductShape& s = GetParam();
    // Each shape gets its own seed, made from its dimensions: 37, 53 and 41 give 37000111 + 53477
    // + 41 = 37053629. The sum is formed in int, and the largest shape here, with m = 129, stays
    // near 129 million.
    std::mt19937_64 rng(static_cast<std::uint64_t>(s.m * 1000003 + s.n * 1009 + s.p));
    Elements a = random_elements(s.m, s.n, rng);
    Elements b = random_elements(s.n, s.p, rng);
    const Elements expected = reference_product(a, b);
    NMatrix ma(s.m, s.n, a.values.data());
    NMatrix mb(s.n, s.p, b.values.data());
    NMatrix receiver(s.m, s.p, nullptr);
    // An element that is left unwritten, or that is added to instead of being set, stays NaN and
    // cannot match the reference.
    receiver.Fill(std::numeric_limits<double>::quiet_NaN());
    {
        // The count covers the product alone. The reference and the receiver's buffer were made
        // earlier, and the block ends before the results are compared.
        norvalin_test::ArrayAllocations allocations;
        ASSERT_EQ(receiver.Multi(ma, mb), 0);
        EXPECT_EQ(allocations.allocations_of_any_kind(), 0);
    }
    EXPECT_TRUE(SameBits(receiver.data, expected.values));
}

// The shapes include a row times a column (1 x 97 times 97 x 1), a column times a row (17 x 1
// times 1 x 19) and a single element. Several sizes such as 37, 53 and 129 are odd, so work done
// in blocks leaves a remainder.
INSTANTIATE_TEST_SUITE_P(Shapes, MultiBits,
                         ::testing::Values(ProductShape{37, 53, 41}, ProductShape{1, 97, 1},
                                           ProductShape{64, 64, 64}, ProductShape{5, 301, 3},
                                           ProductShape{17, 1, 19}, ProductShape{129, 7, 65},
                                           ProductShape{1, 1, 1}),
                         [](const ::testing::TestParamInfo<ProductShape>& info) {
                             return std::to_string(info.param.m) + "x" +
                                    std::to_string(info.param.n) + "_times_" +
                                    std::to_string(info.param.n) + "x" +
                                    std::to_string(info.param.p);
                         });

namespace {

/// Where the receiver of a Multi lives, relative to its operands.
enum class Place { IsA, IsB, IsBoth, OverlapsA, OverlapsB, JustAfterA, JustBeforeB };

// The dimensions have to suit the place. A receiver that is a (m x n) must also be m x p, so n
// equals p, as in 9, 7, 7. One that is b needs m equal to n, as in 7, 7, 5, and one that is both
// needs all three equal.
struct MultiAliasCase {
    const char* label;
    Place place;
    int m, n, p;
};

void PrintTo(const MultiAliasCase& c, std::ostream* os) {
    *os << c.label;
}

}  // namespace

class MultiAliasing : public ::testing::TestWithParam<MultiAliasCase> {};

TEST_P(MultiAliasing, ReceiverGetsExactlyTheProductOfTheOriginalOperands) {
    const MultiAliasCase& c = GetParam();
    std::mt19937_64 rng(99);
    const Elements a0 = random_elements(c.m, c.n, rng);
    const Elements b0 = random_elements(c.n, c.p, rng);
    const std::size_t na = a0.values.size(), nb = b0.values.size();
    const std::size_t nr = count(c.m, c.p);

    // One array holds the operands, with room around them:
    // [A][gap of nr][B][gap of nr], so a receiver can overlap either or touch both.
    std::vector<double> store(na + nb + 2 * nr, -5.0);
    // For 6, 5, 4 the sizes are na = 30, nb = 20 and nr = 24, so A takes 0 to 29, the gap 30 to
    // 53, and B starts at 54.
    double* const a_data = store.data();
    double* const b_data = store.data() + na + nr;
    std::copy(a0.values.begin(), a0.values.end(), a_data);
    std::copy(b0.values.begin(), b0.values.end(), b_data);
    NMatrix a(c.m, c.n, a_data);
    NMatrix b(c.n, c.p, b_data);

    double* receiver_data = nullptr;
    switch (c.place) {
        case Place::IsA:
        case Place::IsBoth:
            receiver_data = a_data;
            break;
        case Place::IsB:
            receiver_data = b_data;
            break;
        case Place::OverlapsA:
            // With na = 30 and nr = 24 the receiver covers 15 to 38: the second half of A and nine
            // elements of the gap, without reaching B at 54.
            receiver_data = a_data + na / 2;
            break;
        case Place::OverlapsB:
            // For 3, 6, 5 B covers 33 to 62 and the receiver 48 to 62, so it lies wholly inside
            // the second half of B.
            receiver_data = b_data + nb / 2;
            break;
        case Place::JustAfterA:
            // The gap is exactly nr long, so this receiver ends where B begins. JustBeforeB
            // computes the same position from the other side, and in both cases the receiver
            // touches both operands without sharing an element.
            receiver_data = a_data + na;
            break;
        case Place::JustBeforeB:
            receiver_data = b_data - nr;
            break;
    }
    // Built in each case but used just when the receiver is a matrix of its own. For the three
    // identity cases the operand object itself is the receiver, so object and buffer both
    // coincide.
    NMatrix wrapped(c.m, c.p, receiver_data);
    NMatrix& receiver = c.place == Place::IsA || c.place == Place::IsBoth ? a
                        : c.place == Place::IsB                           ? b
                                                                          : wrapped;
    const NMatrix& right = c.place == Place::IsBoth ? a : b;
    // Uses the saved operands, because a receiver that shares storage destroys them while it is
    // written.
    const Elements expected = reference_product(a0, c.place == Place::IsBoth ? a0 : b0);
    const bool shares = c.place != Place::JustAfterA && c.place != Place::JustBeforeB;

    Capture capture;
    norvalin_test::ArrayAllocations allocations;
    ASSERT_EQ(receiver.Multi(a, right), 0);
    if (!shares) {
        // Disjoint buffers, even when adjacent, take the product without a temporary.
        EXPECT_EQ(allocations.allocations_of_any_kind(), 0);
    }
    EXPECT_EQ(capture.err(), "");
    // The product must end in the receiver's own buffer. A result worked out aside has to be
    // copied back, since taking over the temporary's buffer would move the pointer.
    EXPECT_EQ(receiver.data, receiver_data);
    EXPECT_EQ(receiver.rows, c.m);
    EXPECT_EQ(receiver.columns, c.p);
    EXPECT_TRUE(SameBits(receiver_data, expected.values));
    // In the other places the receiver overwrites part or all of an operand, so the operands can
    // be compared just here.
    if (!shares) {
        EXPECT_TRUE(SameBits(a_data, a0.values));
        EXPECT_TRUE(SameBits(b_data, b0.values));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Places, MultiAliasing,
    ::testing::Values(MultiAliasCase{"receiver_is_a", Place::IsA, 9, 7, 7},
                      MultiAliasCase{"receiver_is_b", Place::IsB, 7, 7, 5},
                      MultiAliasCase{"receiver_is_both", Place::IsBoth, 8, 8, 8},
                      MultiAliasCase{"receiver_overlaps_a", Place::OverlapsA, 6, 5, 4},
                      MultiAliasCase{"receiver_overlaps_b", Place::OverlapsB, 3, 6, 5},
                      MultiAliasCase{"receiver_just_after_a", Place::JustAfterA, 6, 5, 4},
                      MultiAliasCase{"receiver_just_before_b", Place::JustBeforeB, 3, 6, 5}),
    [](const ::testing::TestParamInfo<MultiAliasCase>& info) { return info.param.label; });

TEST(Operators, ComputeIntoANewPlainMatrixAndLeaveTheOperandsAlone) {
    std::mt19937_64 rng(3);
    // The last two shapes have no elements to read: the product of 0 x 3 and 3 x 2 is 0 x 2, while
    // 4 x 0 times 0 x 2 is a full 4 x 2 matrix in which each element is an empty sum.
    for (const ProductShape& s : {ProductShape{3, 3, 3}, ProductShape{2, 3, 4},
                                  ProductShape{0, 3, 2}, ProductShape{4, 0, 2}}) {
        Elements l = random_elements(s.m, s.n, rng);
        Elements m = random_elements(s.m, s.n, rng);
        Elements r = random_elements(s.n, s.p, rng);
        const Elements l0 = l, m0 = m, r0 = r;
        double unused = 0.0;
        // As in the shape test, a matrix without elements gets the address of `unused`, because a
        // null pointer would make it allocate and own a buffer.
        auto over = [&unused](Elements& e) { return e.values.empty() ? &unused : e.values.data(); };
        NMatrix left(s.m, s.n, over(l));
        left.Object_Name("left");
        NMatrix same_shape(s.m, s.n, over(m));
        NMatrix right(s.n, s.p, over(r));
        right.Object_Name("right");

        Capture capture;
        const NMatrix sum = left + same_shape;
        const NMatrix difference = left - same_shape;
        const NMatrix product = left * right;
        EXPECT_EQ(capture.err(), "");

        expect_plain_result(sum, s.m, s.n);
        expect_plain_result(difference, s.m, s.n);
        expect_plain_result(product, s.m, s.p);
        // Copied from the left operand for the shape and length. The loop then replaces each
        // element.
        Elements expected_sum = l0, expected_difference = l0;
        for (std::size_t i = 0; i < l0.values.size(); ++i) {
            expected_sum.values[i] = l0.values[i] + m0.values[i];
            expected_difference.values[i] = l0.values[i] - m0.values[i];
        }
        EXPECT_TRUE(SameBits(sum.data, expected_sum.values));
        EXPECT_TRUE(SameBits(difference.data, expected_difference.values));
        EXPECT_TRUE(SameBits(product.data, reference_product(l0, r0).values));
        expect_unchanged(left, l0);
        expect_unchanged(same_shape, m0);
        expect_unchanged(right, r0);
        EXPECT_EQ(left.object_name, "left");
    }
}

TEST(Operators, ResultOfNamedVectorsIsAPlainMatrix) {
    double x[3] = {1, 2, 3};
    double y[3] = {4, 5, 6};
    NVector row(3, 1, x);
    row.Object_Name("row");
    NVector column(3, 0, y);
    column.Object_Name("column");
    // A row vector plus itself stays 1 x 3, yet the result must be an NMatrix without the
    // operand's name. The row times the column is 4 + 10 + 18 = 32, and element (2, 0) of the
    // column times the row is 6 * 1 = 6.
    const NMatrix sum = row + row;
    const NMatrix dot = row * column;
    const NMatrix outer = column * row;
    expect_plain_result(sum, 1, 3);
    expect_plain_result(dot, 1, 1);
    expect_plain_result(outer, 3, 3);
    EXPECT_EQ(dot.data[0], 32.0);
    EXPECT_EQ(outer.GetElement(2, 0), 6.0);
    EXPECT_EQ(row.class_name, "NVector");
    EXPECT_EQ(row.object_name, "row");
}

namespace {

// Kept apart from Op because the operators return a matrix, not a status, so a refusal shows in
// the report and in a zeroed result.
enum class Operator { Plus, Minus, Times };

struct RefusedOperatorCase {
    const char* label;
    Operator op;
    Shape left, right;
    bool left_is_vector;  // a named row vector of left.columns elements
    // In each case of the table this is the right operand's shape: 3 x 2 times 3 x 5 is refused
    // and gives a 3 x 5 matrix of zeros.
    Shape result;
    std::string expected_report;
};

void PrintTo(const RefusedOperatorCase& c, std::ostream* os) {
    *os << c.label;
}

}  // namespace

class RefusedOperator : public ::testing::TestWithParam<RefusedOperatorCase> {};

TEST_P(RefusedOperator, ReportsOnceAndReturnsAZeroedMatrix) {
    const RefusedOperatorCase& c = GetParam();
    std::mt19937_64 rng(11);
    Elements l = random_elements(c.left.rows, c.left.columns, rng);
    Elements r = random_elements(c.right.rows, c.right.columns, rng);
    const Elements l0 = l, r0 = r;
    NMatrix left_matrix(c.left.rows, c.left.columns, l.values.data());
    NVector left_vector(c.left.columns, 1, l.values.data());
    // Both candidates wrap the same elements, and the cast makes the operator work through the
    // base class. The report must still say NVector, so the name has to come from the object and
    // not from the static type. A vector case needs one left row, because the vector has just
    // left.columns elements.
    NMatrix& left = c.left_is_vector ? static_cast<NMatrix&>(left_vector) : left_matrix;
    left.Object_Name("left");
    NMatrix right(c.right.rows, c.right.columns, r.values.data());
    right.Object_Name("right");

    Capture capture;
    const NMatrix result = c.op == Operator::Plus    ? left + right
                           : c.op == Operator::Minus ? left - right
                                                     : left * right;
    // Comparing the complete text proves that there was a single report: one from a Multi called
    // inside the operator would be appended to it.
    EXPECT_EQ(capture.err(), c.expected_report);
    EXPECT_EQ(capture.out(), "");
    expect_plain_result(result, c.result.rows, c.result.columns);
    EXPECT_TRUE(
        SameBits(result.data, std::vector<double>(count(c.result.rows, c.result.columns), 0.0)));
    expect_unchanged(left, l0);
    expect_unchanged(right, r0);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, RefusedOperator,
    ::testing::Values(RefusedOperatorCase{"plus_larger",
                                          Operator::Plus,
                                          {2, 2},
                                          {3, 3},
                                          false,
                                          {3, 3},
                                          report("NMatrix::operator+", kSizes)},
                      RefusedOperatorCase{"plus_rows_differ",
                                          Operator::Plus,
                                          {2, 3},
                                          {3, 3},
                                          false,
                                          {3, 3},
                                          report("NMatrix::operator+", kSizes)},
                      RefusedOperatorCase{"plus_columns_differ",
                                          Operator::Plus,
                                          {2, 3},
                                          {2, 4},
                                          false,
                                          {2, 4},
                                          report("NMatrix::operator+", kSizes)},
                      RefusedOperatorCase{"minus_larger",
                                          Operator::Minus,
                                          {2, 2},
                                          {3, 3},
                                          false,
                                          {3, 3},
                                          report("NMatrix::operator-", kSizes)},
                      RefusedOperatorCase{"minus_transposed",
                                          Operator::Minus,
                                          {2, 3},
                                          {3, 2},
                                          false,
                                          {3, 2},
                                          report("NMatrix::operator-", kSizes)},
                      // Only the operator reports: Multi is never called.
                      RefusedOperatorCase{"times_same_shape",
                                          Operator::Times,
                                          {2, 3},
                                          {2, 3},
                                          false,
                                          {2, 3},
                                          report("NMatrix::operator*", kSizes)},
                      RefusedOperatorCase{"times_inner_differs",
                                          Operator::Times,
                                          {3, 2},
                                          {3, 5},
                                          false,
                                          {3, 5},
                                          report("NMatrix::operator*", kSizes)},
                      RefusedOperatorCase{"vector_plus_column",
                                          Operator::Plus,
                                          {1, 3},
                                          {3, 1},
                                          true,
                                          {3, 1},
                                          report("NVector::operator+", kSizes)},
                      RefusedOperatorCase{"vector_times_row",
                                          Operator::Times,
                                          {1, 3},
                                          {1, 3},
                                          true,
                                          {1, 3},
                                          report("NVector::operator*", kSizes)}),
    [](const ::testing::TestParamInfo<RefusedOperatorCase>& info) { return info.param.label; });

TEST(ScalarForms, BothOrdersGiveTheSameElementsInAPlainMatrix) {
    // Holds a negative zero, an infinity and a value below the normal range. Times 0.0 the
    // infinity gives NaN and -2.0 gives -0.0, so a shortcut that filled in zeros for that factor
    // would fail.
    double v[5] = {1.5, -2.0, -0.0, std::numeric_limits<double>::infinity(), 1e-310};
    NVector vector(5, 1, v);
    vector.Object_Name("vec");
    std::mt19937_64 rng(5);
    Elements big = random_elements(15, 15, rng);  // 225 elements: a parallel copy
    const Elements big0 = big;
    NMatrix large(15, 15, big.values.data());
    large.Object_Name("large");
    const std::vector<double> v0(v, v + 5);

    for (const NMatrix* m :
         {static_cast<const NMatrix*>(&vector), static_cast<const NMatrix*>(&large)}) {
        // 1e300 brings the smallest value back to about 1e-10 and can push the larger random ones
        // beyond the double range to infinity. Both orders have to agree there too.
        for (double x : {2.5, -3.0, 0.0, 1e300}) {
            const NMatrix scalar_first = x * *m;
            const NMatrix matrix_first = *m * x;
            expect_plain_result(scalar_first, m->rows, m->columns);
            expect_plain_result(matrix_first, m->rows, m->columns);
            std::vector<double> expected(count(m->rows, m->columns));
            for (std::size_t i = 0; i < expected.size(); ++i) {
                // The plain product of element and factor, formed from the operand after both
                // results exist. The checks after the loop confirm that the operands did not
                // change.
                expected[i] = m->data[i] * x;
            }
            EXPECT_TRUE(SameBits(scalar_first.data, expected)) << x;
            EXPECT_TRUE(SameBits(matrix_first.data, expected)) << x;
        }
    }
    EXPECT_TRUE(SameBits(v, v0));
    expect_unchanged(large, big0);
    EXPECT_EQ(vector.object_name, "vec");
}

TEST(ScalarProduct, IsPlainArithmeticInPlace) {
    double a[6] = {-3.0, 2.0, -0.0, std::numeric_limits<double>::infinity(), 0.0, -1e-310};
    NMatrix m(2, 3, a);
    // Multiplying by zero keeps the sign rule of the product: -3.0, -0.0 and -1e-310 become -0.0,
    // while 2.0 and 0.0 become 0.0. Filling the buffer with zeros would lose those signs.
    m.Scalar_Product(0.0);
    EXPECT_EQ(bits(a[0]), bits(-0.0));
    EXPECT_EQ(bits(a[1]), bits(0.0));
    EXPECT_EQ(bits(a[2]), bits(-0.0));
    // Infinity times zero. Just the kind of value is checked, because the sign and payload bits of
    // a newly made NaN differ between processors.
    EXPECT_TRUE(std::isnan(a[3]));
    EXPECT_EQ(bits(a[4]), bits(0.0));
    EXPECT_EQ(bits(a[5]), bits(-0.0));
    EXPECT_EQ(m.data, a);
    EXPECT_EQ(m.rows, 2);
    EXPECT_EQ(m.columns, 3);
}

TEST(ScalarProduct, WritesNothingWhenADimensionIsNotPositive) {
    double a[6] = {1, 2, 3, 4, 5, 6};
    NMatrix m(2, 3, a);
    // Accepted because -2 * -3 is again 6 elements. A loop that went by the element count would
    // double all six, so the multiplication has to look at each dimension on its own.
    ASSERT_EQ(m.Reshape(-2, -3), 0);
    m.Scalar_Product(2.0);
    EXPECT_TRUE(SameBits(a, std::vector<double>{1, 2, 3, 4, 5, 6}));
}

// SPDX-License-Identifier: MIT
// The operators +, - and *, the scalar forms and Scalar_Product.
#include <gtest/gtest.h>

#include <NMatrix.h>
#include <NVector.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "support/capture.h"
#include "test_arithmetic.h"

using namespace norvalin_arithmetic_test;
using norvalin_test::Capture;

// Checks the operators that return a new matrix, the two scalar forms and Scalar_Product against
// values worked out in the tests themselves. Operands wrap buffers owned by the test, so their
// elements are copied first and compared again after each operation. Results are compared bit for
// bit, which tells -0.0 from +0.0. A table of mismatched shapes then covers the refusals, where
// the report, the shape of the result and its zeros are all fixed. The last tests multiply by a
// scalar, first into new matrices and then in place.
TEST(Operators, ComputeIntoANewPlainMatrixAndLeaveTheOperandsAlone) {
    std::mt19937_64 rng(3);
    // Besides a square and a rectangular case, two shapes have a zero dimension. {0, 3, 2} leaves
    // nothing to compute, while {4, 0, 2} has empty operands but a product of 4 x 2 whose elements
    // are sums of no terms.
    for (const ProductShape& s : {ProductShape{3, 3, 3}, ProductShape{2, 3, 4},
                                  ProductShape{0, 3, 2}, ProductShape{4, 0, 2}}) {
        Elements l = random_elements(s.m, s.n, rng);
        Elements m = random_elements(s.m, s.n, rng);
        Elements r = random_elements(s.n, s.p, rng);
        // These copies must come before the operators run: the matrices below work directly on the
        // buffers of l, m and r, so those can't serve as a record of the original values.
        const Elements l0 = l, m0 = m, r0 = r;
        double unused = 0.0;
        // data() of an empty vector may be null, so an operand without elements gets the address
        // of a local double instead and still wraps a real address.
        auto over = [&unused](Elements& e) { return e.values.empty() ? &unused : e.values.data(); };
        NMatrix left(s.m, s.n, over(l));
        left.Object_Name("left");
        NMatrix same_shape(s.m, s.n, over(m));
        NMatrix right(s.n, s.p, over(r));
        right.Object_Name("right");

        // Capture starts before the first operator, so the check of the error stream covers all
        // three. Shapes that fit must produce no report.
        Capture capture;
        const NMatrix sum = left + same_shape;
        const NMatrix difference = left - same_shape;
        const NMatrix product = left * right;
        EXPECT_EQ(capture.err(), "");

        expect_plain_result(sum, s.m, s.n);
        expect_plain_result(difference, s.m, s.n);
        expect_plain_result(product, s.m, s.p);
        // Starting from l0 gives both expectations the right element count; the loop then replaces
        // each value.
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
        // The name stays with the operand, although the results are checked to be plain.
        EXPECT_EQ(left.object_name, "left");
    }
}

TEST(Operators, ResultOfNamedVectorsIsAPlainMatrix) {
    double x[3] = {1, 2, 3};
    double y[3] = {4, 5, 6};
    // The second argument picks the orientation: 1 gives a row of 1 x 3, 0 a column of 3 x 1. That
    // is why row * column is 1 x 1 and column * row is 3 x 3.
    NVector row(3, 1, x);
    row.Object_Name("row");
    NVector column(3, 0, y);
    column.Object_Name("column");
    const NMatrix sum = row + row;
    const NMatrix dot = row * column;
    const NMatrix outer = column * row;
    expect_plain_result(sum, 1, 3);
    expect_plain_result(dot, 1, 1);
    expect_plain_result(outer, 3, 3);
    // 1*4 + 2*5 + 3*6 = 32.
    EXPECT_EQ(dot.data[0], 32.0);
    // Row 2, column 0 of the outer product is column[2] * row[0] = 6 * 1.
    EXPECT_EQ(outer.GetElement(2, 0), 6.0);
    EXPECT_EQ(row.class_name, "NVector");
    EXPECT_EQ(row.object_name, "row");
}

namespace {

enum class Operator { Plus, Minus, Times };

// One refused call and what it must leave behind. In each case of the table, result equals the
// shape of the right operand. For the Times cases this is also left rows by right columns, so only
// Plus and Minus tell the two rules apart.
struct RefusedOperatorCase {
    const char* label;
    Operator op;
    Shape left, right;
    bool left_is_vector;  // a named row vector of left.columns elements
    Shape result;
    std::string expected_report;
};

// GoogleTest finds this by argument-dependent lookup and shows the label in its messages instead
// of the raw bytes of the struct.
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
    // Both views are built over the same buffer, whichever is used. The vector covers only
    // left.columns elements, so a case with left_is_vector needs left.rows to be 1 for the later
    // comparison with l0 to fit.
    NVector left_vector(c.left.columns, 1, l.values.data());
    // Going through an NMatrix reference lets one expression serve both kinds of left operand. The
    // vector cases still expect a report under NVector, so the report must follow the actual class
    // of the object.
    NMatrix& left = c.left_is_vector ? static_cast<NMatrix&>(left_vector) : left_matrix;
    left.Object_Name("left");
    NMatrix right(c.right.rows, c.right.columns, r.values.data());
    right.Object_Name("right");

    Capture capture;
    const NMatrix result = c.op == Operator::Plus    ? left + right
                           : c.op == Operator::Minus ? left - right
                                                     : left * right;
    // Comparing the whole text also proves that there is a single report, since a second one would
    // make the output longer.
    EXPECT_EQ(capture.err(), c.expected_report);
    EXPECT_EQ(capture.out(), "");
    expect_plain_result(result, c.result.rows, c.result.columns);
    // The expected zeros are +0.0; a result holding -0.0 or leftover memory would fail.
    EXPECT_TRUE(
        SameBits(result.data, std::vector<double>(count(c.result.rows, c.result.columns), 0.0)));
    expect_unchanged(left, l0);
    expect_unchanged(right, r0);
}

// The mismatches include near misses. In minus_transposed both operands have six elements, and in
// vector_plus_column both have three, so comparing element counts alone would wrongly accept them.
// Labels become part of the test names, so they must be unique and use only letters, digits and
// underscores.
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
    // The values include cases where plain multiplication shows its details: -0.0 keeps or flips
    // its sign, infinity times 0.0 is NaN, and the subnormal 1e-310 times 1e300 comes back into
    // the normal range at about 1e-10.
    double v[5] = {1.5, -2.0, -0.0, std::numeric_limits<double>::infinity(), 1e-310};
    NVector vector(5, 1, v);
    vector.Object_Name("vec");
    std::mt19937_64 rng(5);
    Elements big = random_elements(15, 15, rng);  // 225 elements: a parallel copy
    const Elements big0 = big;
    NMatrix large(15, 15, big.values.data());
    large.Object_Name("large");
    const std::vector<double> v0(v, v + 5);

    // The braced list needs one common element type, hence the casts to const NMatrix*. The vector
    // thus goes through the same operators as the matrix.
    for (const NMatrix* m :
         {static_cast<const NMatrix*>(&vector), static_cast<const NMatrix*>(&large)}) {
        for (double x : {2.5, -3.0, 0.0, 1e300}) {
            const NMatrix scalar_first = x * *m;
            const NMatrix matrix_first = *m * x;
            expect_plain_result(scalar_first, m->rows, m->columns);
            expect_plain_result(matrix_first, m->rows, m->columns);
            std::vector<double> expected(count(m->rows, m->columns));
            for (std::size_t i = 0; i < expected.size(); ++i) {
                // One product per element serves as the expectation for both orders, so x * m and
                // m * x have to agree with each other as well.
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
    // Multiplying by 0.0 is not the same as filling with zeros: -3.0 gives -0.0, -0.0 stays -0.0
    // and infinity gives NaN. A shortcut for a zero factor would fail here.
    double a[6] = {-3.0, 2.0, -0.0, std::numeric_limits<double>::infinity(), 0.0, -1e-310};
    NMatrix m(2, 3, a);
    m.Scalar_Product(0.0);
    // EXPECT_EQ on the doubles would accept either zero, because -0.0 == 0.0, so the bit patterns
    // are compared.
    EXPECT_EQ(bits(a[0]), bits(-0.0));
    EXPECT_EQ(bits(a[1]), bits(0.0));
    EXPECT_EQ(bits(a[2]), bits(-0.0));
    // NaN compares unequal even to itself, so it needs isnan.
    EXPECT_TRUE(std::isnan(a[3]));
    EXPECT_EQ(bits(a[4]), bits(0.0));
    EXPECT_EQ(bits(a[5]), bits(-0.0));
    // The matrix must still point to the caller's array, with its shape untouched.
    EXPECT_EQ(m.data, a);
    EXPECT_EQ(m.rows, 2);
    EXPECT_EQ(m.columns, 3);
}

TEST(ScalarProduct, WritesNothingWhenADimensionIsNotPositive) {
    double a[6] = {1, 2, 3, 4, 5, 6};
    NMatrix m(2, 3, a);
    // -2 * -3 is 6, the number of elements in the array, so a loop bounded only by rows * columns
    // would double them all. The reshape must succeed first: on a 2 x 3 matrix the doubling would
    // be correct and the test would mean nothing.
    ASSERT_EQ(m.Reshape(-2, -3), 0);
    m.Scalar_Product(2.0);
    EXPECT_TRUE(SameBits(a, std::vector<double>{1, 2, 3, 4, 5, 6}));
}

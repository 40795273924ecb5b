// SPDX-License-Identifier: MIT
// Hadamard, Transpose, Identity, rows and columns as vectors, and the reductions.
#include <gtest/gtest.h>

#include <NMatrix.h>
#include <NVector.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "model/operations.h"
#include "model/snapshot.h"
#include "model/texts.h"
#include "support/capture.h"
#include "support/elements.h"

using Norvalin::NMatrix;
using Norvalin::NVector;
using norvalin_model::report;
using norvalin_test::bits;
using norvalin_test::Capture;
using norvalin_test::SameBits;

namespace {

using norvalin_model::kColumnRange;
using norvalin_model::kRowRange;
using norvalin_model::kSizes;
// The broadcast methods and Set_Row and Set_Column share this message for a vector of the wrong
// length.
const char* const kLength = norvalin_model::kLineLength;
const double kInf = std::numeric_limits<double>::infinity();

/// rows x columns values of mixed sign and magnitude, some zeros of both signs.
NMatrix random_matrix(int rows, int columns, std::mt19937_64& rng) {
    std::uniform_real_distribution<double> mantissa(-2.0, 2.0);
    std::uniform_int_distribution<int> exponent(-30, 30);
    NMatrix m(rows, columns);
    // The product is formed in long long, so the count itself cannot overflow an int.
    for (long long i = 0; i < static_cast<long long>(rows) * columns; ++i) {
        // A value is drawn even where a zero replaces it, so the generator advances equally for
        // each element. The generator is passed by reference: a shape added to a test's list
        // changes the values of the matrices made after it.
        const double x = std::ldexp(mantissa(rng), exponent(rng));
        // Indices 3, 14, 25 and so on become -0.0, and 5, 18, 31 become 0.0. Where both rules
        // apply, as at 135, the first one wins. The bitwise comparisons can then catch a lost sign
        // of zero.
        m.data[i] = i % 11 == 3 ? -0.0 : i % 13 == 5 ? 0.0 : x;
    }
    return m;
}

// Copies the elements row by row, and gives an empty vector for a null buffer or a count that is
// not positive. The count is the plain product, so -2 x -3 would count as six elements.
std::vector<double> elements(const NMatrix& m) {
    const long long n = static_cast<long long>(m.rows) * m.columns;
    return m.data != nullptr && n > 0 ? std::vector<double>(m.data, m.data + n)
                                      : std::vector<double>();
}

/// The transpose by its definition, out(j, i) = a(i, j).
std::vector<double> transposed(const NMatrix& a) {
    std::vector<double> t(elements(a).size());
    for (int i = 0; i < a.rows; ++i) {
        for (int j = 0; j < a.columns; ++j) {
            // The result has a.rows columns, so its element (j, i) lies at j * a.rows + i. For a 3
            // x 5 operand, a(1, 2) goes to index 1 + 2 * 3 = 7, which is row 2, column 1 of the 5
            // x 3 result.
            t[static_cast<std::size_t>(i + j * a.rows)] = a.Get(i, j);
        }
    }
    return t;
}

TEST(Hadamard, ElementwiseProductAliasingAndRefusal) {
    // The values reach the special results: 1e200 squared overflows to infinity, and -0.0 * 7
    // keeps its minus sign. When a is squared below, -0.0 * -0.0 gives 0.0, which the bitwise
    // check tells apart from -0.0.
    NMatrix a{{1, -2, 3}, {0.5, 1e200, -0.0}}, b{{4, 5, -6}, {3, 1e200, 7}};
    NMatrix r(2, 3);
    EXPECT_EQ(r.Hadamard(a, b), 0);
    EXPECT_TRUE(SameBits(r.data, {4, -10, -18, 1.5, kInf, -0.0}));
    EXPECT_EQ(a.Hadamard(a, a), 0);  // the receiver as both operands: squares
    EXPECT_TRUE(SameBits(a.data, {1, 4, 9, 0.25, kInf, 0.0}));

    double array[] = {1, 2, 3};
    NVector v(3, 1, array);
    // All the shapes have three elements, so a check of counts alone would accept each case. In
    // the last one the operands agree with each other and just the 1 x 3 receiver differs.
    const NMatrix column(3, 1), row(1, 3);
    struct Refusal {
        const char* what;
        const NMatrix& a;
        const NMatrix& b;
    };
    const Refusal refusals[] = {
        {"first operand", column, row},
        {"second operand", row, column},
        {"receiver", column, column},
    };
    for (const Refusal& c : refusals) {
        Capture io;
        EXPECT_EQ(v.Hadamard(c.a, c.b), 1) << c.what;
        EXPECT_EQ(io.err(), report("NVector::Hadamard", kSizes)) << c.what;
        EXPECT_TRUE(SameBits(array, {1, 2, 3})) << c.what;
    }
    NMatrix empty(0, 4);  // agreeing shapes without elements
    EXPECT_EQ(empty.Hadamard(NMatrix(0, 4), NMatrix(0, 4)), 0);
}

TEST(Transpose, IntoAReceiverAndAsANewMatrix) {
    std::mt19937_64 rng(12);
    // Shapes across the blocks and tiles: partial ones on either edge, one row or column.
    const std::pair<int, int> shapes[] = {{1, 1},   {1, 7},     {7, 1},   {3, 5},
                                          {32, 32}, {33, 65},   {64, 31}, {100, 37},
                                          {2, 129}, {130, 257}, {300, 9}};
    for (const auto& [rows, columns] : shapes) {
        // The expected result comes from the plain definition, independent of how the library
        // walks through the matrix.
        const NMatrix a = random_matrix(rows, columns, rng);
        const std::vector<double> expected = transposed(a);
        NMatrix into(columns, rows);
        EXPECT_EQ(into.Transpose(a), 0) << rows << " x " << columns;
        EXPECT_TRUE(SameBits(into.data, expected)) << rows << " x " << columns;
        const NMatrix fresh = a.Transpose();
        EXPECT_EQ(fresh.rows, columns);
        EXPECT_EQ(fresh.columns, rows);
        EXPECT_TRUE(fresh.owns_data);
        EXPECT_TRUE(SameBits(fresh.data, expected)) << rows << " x " << columns;
        // Transposing twice must give back the operand, including its shape.
        EXPECT_EQ(fresh.Transpose(), a) << rows << " x " << columns;
    }
}

TEST(Transpose, ReceiverIsOrSharesTheOperand) {
    std::mt19937_64 rng(13);
    for (int n : {1, 2, 7, 9, 33, 70, 128, 129, 300}) {
        NMatrix m = random_matrix(n, n, rng);
        // Computed before the call, because the call overwrites its own operand.
        const std::vector<double> expected = transposed(m);
        EXPECT_EQ(m.Transpose(m), 0);
        EXPECT_TRUE(SameBits(m.data, expected)) << n;
    }
    // A 3 x 5 matrix and a 5 x 3 matrix over one array, and over arrays one element apart.
    for (int shift : {0, 1, -1}) {
        // The operand takes indices 2 to 16 of the 20, which leaves room for a receiver that
        // begins one element earlier or later.
        std::vector<double> array(20);
        for (std::size_t k = 0; k < array.size(); ++k) {
            // All elements differ, so a value that ends up in the wrong place cannot go unnoticed.
            array[k] = static_cast<double>(k) + 0.5;
        }
        const NMatrix a(3, 5, array.data() + 2);
        const std::vector<double> expected = transposed(a);
        NMatrix receiver(5, 3, array.data() + 2 + shift);
        EXPECT_EQ(receiver.Transpose(a), 0);
        EXPECT_TRUE(SameBits(receiver.data, expected)) << "shift " << shift;
    }
}

TEST(Transpose, RefusesAReceiverOfAnotherShape) {
    double array[] = {1, 2, 3, 4, 5, 6};
    const NMatrix a{{1, 2, 3}, {4, 5, 6}};
    // The receiver would have to be 3 x 2. The list holds the operand's own shape, two shapes with
    // a matching count of six (6 x 1 and -3 x -2) and one that is too small, so neither the count
    // nor the size of the buffer may decide.
    for (const auto& [rows, columns] : {std::pair{2, 3}, {6, 1}, {3, 1}, {-3, -2}}) {
        NMatrix receiver(rows, columns, array);
        Capture io;
        EXPECT_EQ(receiver.Transpose(a), 1) << rows << " x " << columns;
        EXPECT_EQ(io.err(), report("NMatrix::Transpose", kSizes));
        EXPECT_TRUE(SameBits(array, {1, 2, 3, 4, 5, 6}));
    }
    // Shapes without elements agree and write nothing.
    double nan[] = {std::nan("")};
    NMatrix none(0, 3), negative(2, -1, nan);
    EXPECT_EQ(none.Transpose(NMatrix(3, 0)), 0);
    EXPECT_EQ(negative.Transpose(NMatrix(-1, 2, nan)), 0);
    EXPECT_NE(NMatrix().Transpose().data, nullptr);  // 0 x 0, owned
    // Two negative dimensions multiply to a positive count, so the new matrix has a buffer of six
    // elements although it has no row to fill. The test expects zeros there.
    const NMatrix t = NMatrix(-2, -3).Transpose();
    EXPECT_EQ(t.rows, -3);
    EXPECT_TRUE(SameBits(t.data, std::vector<double>(6, 0.0)));
}

TEST(Identity, OnesOnTheDiagonalOfAnyShape) {
    struct Case {
        int rows, columns;
        std::vector<double> expected;
    };
    // The ones lie at index i * (columns + 1) while both a row and a column i exist: 0 and 4 for 2
    // x 3, 0 and 3 for 3 x 2.
    const Case cases[] = {
        {1, 1, {1}},          {2, 3, {1, 0, 0, 0, 1, 0}},          {3, 2, {1, 0, 0, 1, 0, 0}},
        {1, 4, {1, 0, 0, 0}}, {3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        // Starting from NaN shows that Identity writes the zeros too and does not rely on what the
        // buffer held.
        std::vector<double> array(c.expected.size(), std::nan(""));
        NMatrix m(c.rows, c.columns, array.data());
        EXPECT_EQ(m.Identity(), 0);
        EXPECT_TRUE(SameBits(array.data(), c.expected)) << c.rows << " x " << c.columns;
        const NMatrix made = NMatrix::Identity(c.rows, c.columns);
        EXPECT_TRUE(made.owns_data);
        EXPECT_EQ(made, m);
    }
    EXPECT_EQ(NMatrix::Identity(3), NMatrix::Identity(3, 3));
    Capture io;
    NMatrix none;
    EXPECT_EQ(none.Identity(), 1);  // silently, as Fill
    double array[] = {7};
    // The product of the dimensions is 1, but there is no row or column. The call succeeds and the
    // 7 must stay.
    NMatrix negative(-1, -1, array);
    EXPECT_EQ(negative.Identity(), 0);
    EXPECT_EQ(array[0], 7.0);
    EXPECT_EQ(io.err() + io.out(), "");
}

TEST(RowsAndColumns, GetTakesTheShapeOfTheLine) {
    const NMatrix m{{1, 2, 3}, {4, 5, 6}};
    NVector row;  // 0 x 0: takes a new owned 1 x 3 buffer
    EXPECT_EQ(m.Get_Row(1, row), 0);
    EXPECT_EQ(row.rows, 1);
    EXPECT_EQ(row.columns, 3);
    EXPECT_TRUE(row.owns_data);
    // The receiver takes over the shape and elements of the line, not the class name of the
    // matrix.
    EXPECT_EQ(row.class_name, "NVector");
    EXPECT_TRUE(SameBits(row.data, {4, 5, 6}));

    double array[] = {0, 0};
    NVector column(2, 0, array);  // already 2 x 1: the wrapped array receives the column
    EXPECT_EQ(m.Get_Column(2, column), 0);
    EXPECT_EQ(column.data, array);
    EXPECT_FALSE(column.owns_data);
    EXPECT_TRUE(SameBits(array, {3, 6}));

    NVector wrong(2, 1, array);  // 1 x 2: another shape, so a new owned 2 x 1 buffer
    EXPECT_EQ(m.Get_Column(0, wrong), 0);
    EXPECT_EQ(wrong.rows, 2);
    EXPECT_TRUE(wrong.owns_data);
    EXPECT_TRUE(SameBits(wrong.data, {1, 4}));
    // The old array still holds column 2, so the receiver let go of it without writing column 0
    // into it.
    EXPECT_TRUE(SameBits(array, {3, 6}));

    // A line without elements.
    const NMatrix no_columns(2, 0);
    EXPECT_EQ(no_columns.Get_Row(1, row), 0);
    EXPECT_EQ(row.columns, 0);
}

TEST(RowsAndColumns, GetIntoTheMatrixItselfOrItsStorage) {
    double array[] = {1, 2, 3, 4};
    NVector v(4, 1, array);            // 1 x 4
    // The receiver is also the matrix being read, so element 2 has to be fetched before the shape
    // and buffer are replaced.
    EXPECT_EQ(v.Get_Column(2, v), 0);  // v becomes the 1 x 1 vector of its element 2
    EXPECT_EQ(v.rows, 1);
    EXPECT_EQ(v.columns, 1);
    EXPECT_TRUE(v.owns_data);
    EXPECT_EQ(v.data[0], 3.0);
    EXPECT_TRUE(SameBits(array, {1, 2, 3, 4}));

    // Row 0 of a 2 x 3 matrix into a 1 x 3 vector over elements 1..3 of the same array:
    // each element is written where a later one is still to be read.
    double shared[] = {1, 2, 3, 4, 5, 6};
    const NMatrix m(2, 3, shared);
    NVector overlapping(3, 1, shared + 1);
    EXPECT_EQ(m.Get_Row(0, overlapping), 0);
    // A plain front-to-back loop would read back its own writes and leave 1, 1, 1, 1 in the first
    // four places.
    EXPECT_TRUE(SameBits(shared, {1, 1, 2, 3, 5, 6}));
}

TEST(RowsAndColumns, SetStoresAVectorIntoALine) {
    double values[] = {7, 8, 9};
    NMatrix m{{1, 2, 3}, {4, 5, 6}};
    EXPECT_EQ(m.Set_Row(0, NVector(3, 0, values)), 0);  // a column vector works as well
    EXPECT_TRUE(SameBits(m.data, {7, 8, 9, 4, 5, 6}));
    // The vector takes the first two values, 7 and 8, one for each row.
    EXPECT_EQ(m.Set_Column(1, NVector(2, 1, values)), 0);
    EXPECT_TRUE(SameBits(m.data, {7, 7, 9, 4, 8, 6}));

    // A vector of general shape gives its first column: 2 x 2 over 1, 2, 3, 4 reads 1, 3.
    double square[] = {1, 2, 3, 4};
    NVector general(4, 1, square);
    // The vector starts as 1 x 4 and is reshaped to get two columns.
    general.Reshape(2, 2);
    EXPECT_EQ(m.Set_Column(2, general), 0);
    EXPECT_TRUE(SameBits(m.data, {7, 7, 1, 4, 8, 3}));

    // The vector lies in the matrix's own storage: read whole before it is written.
    double shared[] = {1, 2, 3, 4, 5, 6};
    NMatrix w(2, 3, shared);
    // The source is elements 2 to 4 and the target elements 3 to 5. Storing while reading would
    // copy the first 3 on into every place of the row.
    EXPECT_EQ(w.Set_Row(1, NVector(3, 1, shared + 2)), 0);
    EXPECT_TRUE(SameBits(shared, {1, 2, 3, 3, 4, 5}));
    double tall_array[] = {1, 2, 3, 4, 5, 6};
    NMatrix tall(3, 2, tall_array);  // column 1 is elements 1, 3, 5; the vector 1, 2, 3
    // The target index 3 is also the vector's last element. Writing it in passing would put 3
    // instead of 4 into index 5.
    EXPECT_EQ(tall.Set_Column(1, NVector(3, 0, tall_array + 1)), 0);
    EXPECT_TRUE(SameBits(tall_array, {1, 2, 3, 3, 5, 4}));
}

TEST(RowsAndColumns, RefusalsChangeNothing) {
    double matrix_array[] = {1, 2, 3, 4, 5, 6};
    double vector_array[] = {9, 9, 9};
    // A call that must fail, kept as a function so that a case can reshape its arguments first,
    // with the two parts of the report it must print.
    struct Case {
        const char* what;
        std::function<int(NMatrix&, NVector&)> run;
        const char* location;
        const char* message;
    };
    const Case cases[] = {
        {"Get_Row -1", [](NMatrix& m, NVector& v) { return m.Get_Row(-1, v); }, "::Get_Row",
         kRowRange},
        {"Get_Row rows", [](NMatrix& m, NVector& v) { return m.Get_Row(2, v); }, "::Get_Row",
         kRowRange},
        {"Get_Column columns", [](NMatrix& m, NVector& v) { return m.Get_Column(3, v); },
         "::Get_Column", kColumnRange},
        {"Get_Column INT_MIN", [](NMatrix& m, NVector& v) { return m.Get_Column(INT_MIN, v); },
         "::Get_Column", kColumnRange},
        {"Set_Row rows", [](NMatrix& m, NVector& v) { return m.Set_Row(2, v); }, "::Set_Row",
         kRowRange},
        {"Set_Column -1", [](NMatrix& m, NVector& v) { return m.Set_Column(-1, v); },
         "::Set_Column", kColumnRange},
        {"Set_Column, a vector of 3 for 2 rows",
         [](NMatrix& m, NVector& v) {
             v.Reshape(3, 1);
             return m.Set_Column(0, v);
         },
         "::Set_Column", kLength},
        {"Set_Row, a vector of 3 for 2 columns",
         [](NMatrix& m, NVector& v) {
             m.Reshape(3, 2);
             return m.Set_Row(0, v);
         },
         "::Set_Row", kLength},
    };
    for (const Case& c : cases) {
        // Fresh objects for each case, because some calls reshape them. The arrays are shared by
        // all cases, which works since no refusal may write to them.
        NMatrix m(2, 3, matrix_array);
        NVector v(3, 1, vector_array);
        Capture io;
        EXPECT_EQ(c.run(m, v), 1) << c.what;
        EXPECT_EQ(io.err(), report(std::string("NMatrix") + c.location, c.message)) << c.what;
        EXPECT_TRUE(SameBits(matrix_array, {1, 2, 3, 4, 5, 6})) << c.what;
        EXPECT_TRUE(SameBits(vector_array, {9, 9, 9})) << c.what;
        // A Get that is refused must not have given the receiver a new buffer either.
        EXPECT_EQ(v.data, vector_array) << c.what;
    }
    // A negative dimension leaves no line to take; the report names a vector receiver.
    NVector v(3, 1, vector_array);
    NVector target;
    Capture io;
    // Index 0 would be valid for two rows, but with -3 columns the call is refused with the row
    // range message.
    EXPECT_EQ(NMatrix(2, -3, matrix_array).Get_Row(0, target), 1);
    // This call succeeds and prints nothing, so two reports are expected in all. It makes target a
    // 1 x 1 vector.
    EXPECT_EQ(v.Get_Column(0, target), 0);
    // Both the index and the length are wrong here: v has one row, and target has one element for
    // three columns. The report names the row, so the index is checked first.
    EXPECT_EQ(v.Set_Row(1, target), 1);
    EXPECT_EQ(io.err(),
              report("NMatrix::Get_Row", kRowRange) + report("NVector::Set_Row", kRowRange));
}

TEST(Reductions, FixedOrderBits) {
    std::mt19937_64 rng(21);
    for (const auto& [rows, columns] : {std::pair{1, 1}, {3, 7}, {7, 3}, {40, 40}, {1, 1000}}) {
        const NMatrix m = random_matrix(rows, columns, rng);
        const norvalin_model::Matrix model = norvalin_model::Snapshot(m).model();
        using R = norvalin_model::Reduction;
        // Comparing bits instead of values demands the model's exact rounding and also tells 0.0
        // from -0.0.
        EXPECT_EQ(bits(m.Sum()), bits(reduce(model, R::Sum))) << rows << " x " << columns;
        EXPECT_EQ(bits(m.Trace()), bits(reduce(model, R::Trace))) << rows << " x " << columns;
        EXPECT_EQ(bits(m.Frobenius_Norm()), bits(reduce(model, R::FrobeniusNorm)))
            << rows << " x " << columns;
        EXPECT_EQ(bits(m.Max_Abs()), bits(reduce(model, R::MaxAbs))) << rows << " x " << columns;
    }
    // The Frobenius norm of a vector is its Norm, bit for bit.
    NMatrix values = random_matrix(1, 37, rng);
    // Both orientations wrap the same 37 elements.
    NVector row(37, 1, values.data), column(37, 0, values.data);
    EXPECT_EQ(bits(row.Frobenius_Norm()), bits(row.Norm()));
    EXPECT_EQ(bits(column.Frobenius_Norm()), bits(column.Norm()));
    // Order shows: 1e16 + 1 + 1 rounds twice to 1e16, 1 + 1 + 1e16 does not.
    EXPECT_EQ((NMatrix{{1e16, 1, 1}}.Sum()), 1e16);
    // The sum reaches 2 before the large value comes, and 1e16 + 2 can be represented exactly.
    EXPECT_EQ((NMatrix{{1, 1, 1e16}}.Sum()), 1e16 + 2);
}

TEST(Reductions, SpecialValuesAndEmptyShapes) {
    const double nan = std::nan("");
    struct Case {
        const char* what;
        NMatrix m;
        double sum, trace, frobenius, max_abs;  // NaN expected where NaN
    };
    // A NaN must win in Max_Abs wherever it stands, even after an infinity. The sum of negative
    // zeros is 0.0, as if it started from 0.0. The Frobenius norm of 1e200 is infinity because the
    // square overflows, while its sum and Max_Abs stay finite. The trace of the 1 x 2 matrices is
    // their first element.
    const Case cases[] = {
        {"NaN first", NMatrix{{-nan, 2}, {3, -kInf}}, nan, nan, nan, nan},
        {"NaN last", NMatrix{{-kInf, 2}, {3, nan}}, nan, nan, nan, nan},
        {"infinities", NMatrix{{-kInf, 1}, {2, kInf}}, nan, nan, kInf, kInf},
        {"negative zeros", NMatrix{{-0.0, -0.0}}, 0.0, 0.0, 0.0, 0.0},
        {"overflowing squares", NMatrix{{1e200, 1e-200}}, 1e200, 1e200, kInf, 1e200},
        {"default", NMatrix(), 0.0, 0.0, 0.0, 0.0},
        {"0 x 5", NMatrix(0, 5), 0.0, 0.0, 0.0, 0.0},
        {"5 x 0", NMatrix(5, 0), 0.0, 0.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        // The order here must match that of want, since the loop compares the two by index.
        const double got[] = {c.m.Sum(), c.m.Trace(), c.m.Frobenius_Norm(), c.m.Max_Abs()};
        const double want[] = {c.sum, c.trace, c.frobenius, c.max_abs};
        for (int k = 0; k < 4; ++k) {
            // NaNs can differ in sign and payload, so the test asks just whether the result is
            // one.
            if (std::isnan(want[k])) {
                EXPECT_TRUE(std::isnan(got[k])) << c.what << " reduction " << k;
            } else {
                EXPECT_EQ(bits(got[k]), bits(want[k])) << c.what << " reduction " << k;
            }
        }
    }
    // Max_Abs gives the NaN with its sign cleared.
    EXPECT_FALSE(std::signbit((NMatrix{{1, -nan}}.Max_Abs())));
    // Negative shapes read nothing, even over NaN elements.
    double nans[] = {nan, nan, nan, nan, nan, nan};
    // The first shape has a positive product, so a loop over rows * columns would read the NaNs
    // and return one. The other two have a single negative dimension each.
    for (const auto& [rows, columns] : {std::pair{-2, -3}, {2, -3}, {-2, 3}}) {
        const NMatrix m(rows, columns, nans);
        EXPECT_EQ(bits(m.Sum()), bits(0.0));
        EXPECT_EQ(bits(m.Trace()), bits(0.0));
        EXPECT_EQ(bits(m.Frobenius_Norm()), bits(0.0));
        EXPECT_EQ(bits(m.Max_Abs()), bits(0.0));
    }
}

}  // namespace

// SPDX-License-Identifier: MIT
// Matrices and vectors from standard vectors and const arrays, the copy-out, vector
// element access, the const dot product, the operators on a const left operand and swap.
#include <gtest/gtest.h>

#include <NMatrix.h>
#include <NVector.h>

#include <cmath>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "model/operations.h"
#include "model/snapshot.h"
#include "model/texts.h"
#include "support/bits.h"
#include "support/capture.h"
#include "support/elements.h"
#include "test_model_match.h"

using Norvalin::NMatrix;
using Norvalin::NVector;
using norvalin_model::copy_of;
using norvalin_model::from_values;
using norvalin_model::report;
using norvalin_model::Snapshot;
using norvalin_model::vector_of;
using norvalin_test::bits;
using norvalin_test::Capture;
using norvalin_test::Matches;
using norvalin_test::SameBits;

namespace {

// Runs the library's matrix and vector value operations beside a reference model and requires the
// same shape, elements and report text from both. A test usually gets its expected result from a
// model function, which leaves the expected report in err, then runs the real operation while a
// Capture holds what the library prints, and compares the two through Matches and io.err(). Short
// cases are also checked against literal numbers, so an error shared by model and library would
// still show. Operands that an operation changes are snapshotted before it runs.
TEST(FromValues, StandardVectorsAndConstArraysAreCopied) {
    struct Case {
        const char* what;
        int rows, columns;
        std::vector<double> values;
    };
    // The tables of values differ from rows times columns on purpose: 3 values for 2 x 2 leave the
    // last element zero, and 3 values for 1 x 2 drop the third. The -0.0 is there because its sign
    // has to survive the copy.
    const Case cases[] = {
        {"exact", 2, 3, {1, 2, 3, 4, 5, -0.0}},
        {"too few: zeros after", 2, 2, {1, 2, 3}},
        {"too many: the first", 1, 2, {1, 2, 3}},
        {"no elements", 0, 3, {}},
    };
    for (const Case& c : cases) {
        std::string err;
        const norvalin_model::Matrix expected = from_values(c.rows, c.columns, c.values, err);
        {
            // The capture must exist before m is built, since the constructor itself may report.
            // The model has already run outside it, so io.err() holds only the library's text.
            Capture io;
            const std::vector<double>& values = c.values;  // a const vector needs no cast
            const NMatrix m(c.rows, c.columns, values);
            EXPECT_TRUE(Matches(m, expected)) << c.what;
            EXPECT_EQ(io.err(), err) << c.what;
            EXPECT_EQ(m.To_Std_Vector(), expected.elements(expected.visited())) << c.what;
        }
    }
    const double source[] = {1.5, -2, 3};
    const NMatrix copy = NMatrix::Copy_Of(1, 3, source);
    EXPECT_TRUE(copy.owns_data);
    // Copy_Of takes a const array, so the matrix must never share it: both the ownership flag and
    // a different address are required, not just equal elements.
    EXPECT_NE(copy.data, source);
    EXPECT_TRUE(SameBits(copy.data, {1.5, -2, 3}));

    std::string err;
    const norvalin_model::Matrix zeros = copy_of(2, 2, nullptr, err);
    Capture io;
    // A null source still yields a 2 x 2 matrix, filled with zeros, and one report. The report
    // carries the constructor's name although the caller used Copy_Of.
    const NMatrix from_null = NMatrix::Copy_Of(2, 2, nullptr);
    EXPECT_TRUE(Matches(from_null, zeros));
    EXPECT_EQ(io.err(), report("NMatrix::NMatrix", norvalin_model::kValueCount));
    EXPECT_EQ(io.err(), err);
}

TEST(FromValues, Vectors) {
    std::string err;
    const std::vector<double> values{4, -0.0, 6};
    // The second argument is the vector type: 1 gives a 1 x 3 row and 0 a 3 x 1 column from the
    // same values.
    const NVector row(values, 1), column(values, 0);
    EXPECT_TRUE(Matches(row, vector_of(3, 1, &values, err)));
    EXPECT_TRUE(Matches(column, vector_of(3, 0, &values, err)));
    const NVector zeros(4, 0);
    EXPECT_TRUE(Matches(zeros, vector_of(4, 0, nullptr, err)));
    // The valid constructions above leave err empty, which also lets the comparison with the
    // report for the invalid code start from nothing.
    EXPECT_EQ(err, "");

    Capture io;  // an invalid code is reported and leaves a row
    const NVector odd(2, 5);
    // The model call inside this check is what fills err, so the two comparisons of err have to
    // come after it.
    EXPECT_TRUE(Matches(odd, vector_of(2, 5, nullptr, err)));
    EXPECT_EQ(io.err(), err);
    EXPECT_EQ(err, report("NVector::NVector", norvalin_model::kVectorType));

    const double array[] = {7, 8};
    const NVector copied = NVector::Copy_Of(2, 0, array);
    EXPECT_EQ(copied.rows, 2);
    EXPECT_TRUE(copied.owns_data);
    EXPECT_TRUE(SameBits(copied.data, {7, 8}));
}

TEST(VectorElement, ByTheVectorRules) {
    double array[] = {1, 2, 3, 4, 5, 6};
    // Both vectors wrap the same array, so a write through the row must be visible through the
    // column: index 4 means (0, 4) in one and (4, 0) in the other, and array[4] in both.
    NVector row(6, 1, array), column(6, 0, array);
    row(4) = 50;
    EXPECT_EQ(array[4], 50);
    EXPECT_EQ(column(4), 50);
    const NVector& read_only = column;
    EXPECT_EQ(read_only(1), 2);
    NVector general(6, 1, array);
    ASSERT_EQ(general.Reshape(3, 2), 0);  // element i is (i, 0)
    // Rows are now two elements wide, so element i lies at array[2 * i]: general(2) reads
    // array[4], set to 50 above, and general(1) writes array[2].
    EXPECT_EQ(general(2), 50);
    general(1) = -3;
    EXPECT_EQ(array[2], -3);
    EXPECT_EQ(general(1, 1), 4);  // the matrix's element access is still there
}

TEST(Dot, AnyTwoVectorsOfEqualLength) {
    const NMatrix x{{1, 2, 3}}, y{{4}, {-5}, {6}};
    NVector row(std::vector<double>{1, 2, 3}, 1), column(std::vector<double>{4, -5, 6}, 0);
    NVector other_column(std::vector<double>{1, 2, 3}, 0);
    NVector other_row(std::vector<double>{4, -5, 6}, 1);
    NMatrix general{{1, 9}, {2, 9}, {3, 9}};  // its first column
    struct Case {
        // The operands are held as references to the base class, so a vector in the table keeps
        // its own class instead of being sliced to a matrix.
        const char* what;
        const NMatrix& first;
        const NMatrix& second;
    };
    const NMatrix xt = x.Transpose();
    // Each pair holds 1, 2, 3 against 4, -5, 6, so the result is 4 - 10 + 18 = 12 whatever the
    // orientation. In the general shape the 9s of the second column would change that sum if they
    // were read.
    const Case cases[] = {{"row and column", row, column},
                          {"two columns", other_column, column},
                          {"two rows", x, other_row},
                          {"a transpose", xt, y},
                          {"a general shape", general, y}};
    for (const Case& c : cases) {
        std::string err;
        EXPECT_EQ(bits(NVector::Dot(c.first, c.second)),
                  bits(dot_any(Snapshot(c.first).model(), Snapshot(c.second).model(), err)))
            << c.what;
        EXPECT_EQ(NVector::Dot(c.first, c.second), 12) << c.what;
        EXPECT_EQ(err, "");
    }
    // The same bits as Dot_Product where both accept the operands.
    EXPECT_EQ(bits(NVector::Dot(row, column)), bits(NVector::Dot_Product(row, column)));
    // Two vectors of length zero have equal lengths, so this is an empty sum of 0.0 and not an
    // error.
    EXPECT_EQ(NVector::Dot(NVector(0, 1), NVector(0, 0)), 0.0);

    Capture io;
    // Unequal lengths give NaN, which compares unequal even to itself, hence isnan. The reports
    // show that the class name comes from the first operand: row is an NVector, xt an NMatrix.
    EXPECT_TRUE(std::isnan(NVector::Dot(row, NVector(2, 0))));
    EXPECT_TRUE(std::isnan(NVector::Dot(xt, NVector(4, 1))));
    EXPECT_EQ(io.err(), report("NVector::Dot", norvalin_model::kDotLengths) +
                            report("NMatrix::Dot", norvalin_model::kDotLengths));
}

TEST(ConstOperators, AsTheMembersForEitherLeftOperand) {
    const NMatrix a{{1, 2}, {3, 4}}, b{{0.5, -1}, {2, 8}}, wide{{1, 2, 3}};
    NVector v(std::vector<double>{1, 2}, 1);
    const NVector& const_v = v;
    enum Op { Plus, Minus, Times };
    for (const Op op : {Plus, Minus, Times}) {
        // Right operands that fit a (b) and that fit nothing (wide); the 1 x 2 vector fits
        // neither for + and -, and b for *.
        for (const NMatrix* right : {&b, &wide}) {
            const NMatrix& r = *right;
            for (const NMatrix* l :
                 {static_cast<const NMatrix*>(&a), static_cast<const NMatrix*>(&const_v)}) {
                std::string err;
                const norvalin_model::Matrix lm = Snapshot(*l).model(), rm = Snapshot(r).model();
                const norvalin_model::Matrix expected =
                    op == Times ? times(lm, rm, err)
                                : plus_minus(lm, rm,
                                             op == Plus ? norvalin_model::Elementwise::Add
                                                        : norvalin_model::Elementwise::Sub,
                                             err);
                // The copy is not const, so the operators below can take it as a non-const left
                // operand, while *l stays const. Both forms must then give the same matrix and the
                // same report.
                NMatrix copy_of_l(*l);
                copy_of_l.class_name = l->class_name;  // the report names the left class
                Capture io;
                const NMatrix by_const = op == Plus ? *l + r : op == Minus ? *l - r : *l * r;
                const NMatrix by_member = op == Plus    ? copy_of_l + r
                                          : op == Minus ? copy_of_l - r
                                                        : copy_of_l * r;
                EXPECT_TRUE(Matches(by_const, expected)) << op << " " << l->class_name;
                EXPECT_TRUE(Matches(by_member, expected)) << op << " " << l->class_name;
                // Both forms run under one capture, so a mismatch of shapes is reported twice.
                // When the shapes fit, err is empty and so is the doubled text.
                EXPECT_EQ(io.err(), err + err) << op << " " << l->class_name;
            }
        }
    }
    // A temporary and a const matrix chain: (a + b) * a compiles with const operands.
    const NMatrix chained = (a + b) * a;
    // The sum is {1.5, 1}, {5, 12}; times a, its first row gives 1.5 + 3 = 4.5 and 3 + 4 = 7, its
    // second 5 + 36 = 41 and 10 + 48 = 58.
    EXPECT_TRUE(SameBits(chained.data, {4.5, 7, 41, 58}));
}

TEST(Swap, ExchangesMatricesOfAnyShapesWithoutCopying) {
    static_assert(noexcept(swap(std::declval<NMatrix&>(), std::declval<NMatrix&>())));
    double array[] = {1, 2, 3, 4, 5, 6};
    NMatrix wrapped(2, 3, array);
    NMatrix owned{{9}};
    wrapped.Object_Name("wrapped");
    owned.Object_Name("owned");
    // Kept so that the checks can compare addresses: equal elements alone would not tell an
    // exchange of buffers from a copy.
    double* const owned_data = owned.data;
    using std::swap;
    swap(wrapped, owned);  // found by argument-dependent lookup
    EXPECT_EQ(wrapped.data, owned_data);
    EXPECT_EQ(wrapped.rows, 1);
    EXPECT_EQ(wrapped.columns, 1);
    EXPECT_TRUE(wrapped.owns_data);
    EXPECT_EQ(owned.data, array);
    EXPECT_EQ(owned.rows, 2);
    EXPECT_EQ(owned.columns, 3);
    // Ownership has to travel with the buffer. If this flag stayed true, the destructor would try
    // to release the local array.
    EXPECT_FALSE(owned.owns_data);
    EXPECT_EQ(wrapped.Object_Name(), "wrapped");  // names stay with their objects
    EXPECT_EQ(owned.Object_Name(), "owned");

    std::string err;
    // These snapshots are taken after the first swap, so exchanging them in the model and swapping
    // the matrices again must bring back the starting state.
    norvalin_model::Matrix x = Snapshot(wrapped).model(), y = Snapshot(owned).model();
    NVector row(std::vector<double>{1, 2, 3}, 1), column(2, 0);
    norvalin_model::Matrix rm = Snapshot(row).model(), cm = Snapshot(column).model();
    swap(row, column);
    exchange(rm, cm);
    EXPECT_TRUE(Matches(row, rm));
    EXPECT_TRUE(Matches(column, cm));
    EXPECT_EQ(row.class_name, "NVector");
    exchange(x, y);
    swap(wrapped, owned);
    EXPECT_TRUE(Matches(wrapped, x));
    EXPECT_TRUE(Matches(owned, y));
}

}  // namespace

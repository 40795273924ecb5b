// SPDX-License-Identifier: MIT
// Sums and means of rows and columns, and a vector broadcast over every row or column.
#include <gtest/gtest.h>

#include <NMatrix.h>
#include <NVector.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "model/operations.h"
#include "model/snapshot.h"
#include "model/texts.h"
#include "support/capture.h"
#include "support/elements.h"
#include "test_model_match.h"

using Norvalin::NMatrix;
using Norvalin::NVector;
using norvalin_model::Elementwise;
using norvalin_model::report;
using norvalin_model::Snapshot;
using norvalin_test::Capture;
using norvalin_test::Matches;
using norvalin_test::SameBits;

namespace {

// The fixed seed makes a failure repeatable. Exponents from -20 to 20 mix large and small values,
// so adding them in another order tends to round differently and shows up in a comparison with the
// model.
NMatrix random_matrix(int rows, int columns, unsigned seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> mantissa(-2.0, 2.0);
    std::uniform_int_distribution<int> exponent(-20, 20);
    NMatrix m(rows, columns);
    for (int k = 0; k < rows * columns; ++k) {
        m.data[k] = std::ldexp(mantissa(rng), exponent(rng));
    }
    return m;
}

// One method under test with the two flags that tell the model to do the same work. The name must
// be the method's exact name, because Refusals builds the expected report from it.
struct LineOp {
    const char* name;
    bool by_rows, mean;
    int (NMatrix::*run)(NVector&) const;
};
// Refusals picks entries by index, 2 for Row_Means and 3 for Column_Means, so a new order here
// needs new indices there.
const LineOp kLineOps[] = {{"Row_Sums", true, false, &NMatrix::Row_Sums},
                           {"Column_Sums", false, false, &NMatrix::Column_Sums},
                           {"Row_Means", true, true, &NMatrix::Row_Means},
                           {"Column_Means", false, true, &NMatrix::Column_Means}};

TEST(LineSums, AsTheModelInEachShape) {
    const std::pair<int, int> shapes[] = {{1, 1}, {3, 7}, {7, 3}, {1, 40}, {40, 1}, {0, 4}, {4, 0}};
    for (const LineOp& op : kLineOps) {
        for (const auto& [rows, columns] : shapes) {
            const NMatrix m = random_matrix(rows, columns, 9);
            // A mean divides by the length of the line, which is columns for a row and rows for a
            // column. Row_Means of 4 x 0 and Column_Means of 0 x 4 are therefore skipped, while
            // the sums of both shapes still run.
            if ((op.mean && (op.by_rows ? columns : rows) == 0)) {
                continue;  // refused: see below
            }
            NVector out;  // no buffer: takes a new one
            // The model's receiver is copied before the call, so the method and the model start
            // from the same state.
            norvalin_model::Matrix out_model = Snapshot(out).model();
            std::string err;
            EXPECT_EQ((m.*op.run)(out), 0) << op.name << " " << rows << " x " << columns;
            EXPECT_EQ(line_sums(Snapshot(m).model(), op.by_rows, op.mean, out_model, err), 0);
            EXPECT_TRUE(Matches(out, out_model)) << op.name << " " << rows << " x " << columns;
            EXPECT_EQ(err, "");
        }
    }
}

TEST(LineSums, FixedOrderAndTheReceiversBuffer) {
    // 1e16 + 1 + 1 rounds twice to 1e16; 1 + 1 + 1e16 does not.
    const NMatrix m{{1e16, 1, 1}, {1, 1, 1e16}};
    double array[3] = {7, 7, 7};
    // Two sums go into an array of three, so the last 7 must survive.
    NVector sums(2, 0, array);  // of the result's shape: its own buffer receives the sums
    ASSERT_EQ(m.Row_Sums(sums), 0);
    EXPECT_EQ(sums.data, array);
    EXPECT_TRUE(SameBits(array, {1e16, 1e16 + 2, 7}));
    NVector row(3, 1);
    ASSERT_EQ(m.Column_Means(row), 0);
    // Here too the additions run from the first row down: 1e16 + 1 rounds to 1e16 before it is
    // halved, and the middle column gives (1 + 1) / 2 = 1.
    EXPECT_TRUE(SameBits(row.data, {(1e16 + 1) / 2, 1, (1 + 1e16) / 2}));
    const NMatrix small{{1, 2}, {3, 5}};
    NVector means;
    ASSERT_EQ(small.Row_Means(means), 0);
    EXPECT_EQ(means.rows, 2);
    EXPECT_EQ(means.columns, 1);
    EXPECT_TRUE(SameBits(means.data, {1.5, 4}));

    // A receiver over the matrix's own first row: every sum is made before it is stored.
    double shared[] = {1, 2, 3, 4, 5, 6};
    NMatrix over(2, 3, shared);
    NVector first_row(3, 1, shared);
    // Clearing the receiver and adding the rows into it would wipe out 1, 2, 3 first and end with
    // 4, 5, 6. The right sums are 1 + 4, 2 + 5 and 3 + 6, and the second row stays as it was.
    ASSERT_EQ(over.Column_Sums(first_row), 0);
    EXPECT_TRUE(SameBits(shared, {5, 7, 9, 4, 5, 6}));
}

TEST(LineSums, Refusals) {
    // The dimensions are set through the public fields, which leaves data without a buffer. The
    // refusal therefore has to come before any element is read.
    NMatrix negative;  // a shape that no constructor makes, with no buffer to read
    negative.rows = -2;
    negative.columns = 3;
    const NMatrix wide(0, 3), tall(3, 0);
    struct Case {
        const NMatrix& m;
        const LineOp& op;
        const char* message;
    };
    // Negative dimensions are refused by all four methods, a missing line length by the means
    // alone: the rows of 3 x 0 and the columns of 0 x 3 have nothing to divide by.
    const Case cases[] = {
        {negative, kLineOps[0], norvalin_model::kNegativeDimension},
        {negative, kLineOps[1], norvalin_model::kNegativeDimension},
        {negative, kLineOps[2], norvalin_model::kNegativeDimension},
        {negative, kLineOps[3], norvalin_model::kNegativeDimension},
        {tall, kLineOps[2], norvalin_model::kNoElements},
        {wide, kLineOps[3], norvalin_model::kNoElements},
    };
    for (const Case& c : cases) {
        NVector out(2, 1);
        // Taken before the call, so that the last check can show that a refusal left the receiver
        // as it was.
        const Snapshot before(out);
        Capture io;
        EXPECT_EQ((c.m.*c.op.run)(out), 1) << c.op.name;
        EXPECT_EQ(io.err(), report(std::string("NMatrix::") + c.op.name, c.message));
        EXPECT_TRUE(before.same_as(out)) << c.op.name;
    }
}

// A row-wise method and the model's matching operation. With along_rows the vector is combined
// with each row and needs one element per column; otherwise it is combined with each column and
// needs one per row. As in LineOp, the name goes into the expected report.
struct BroadcastOp {
    const char* name;
    bool along_rows;
    Elementwise op;
    int (NMatrix::*run)(const NMatrix&, const NVector&);
};
// KnownValuesAndRefusals uses entries 0, 4 and 5 by index, so their places matter.
const BroadcastOp kBroadcasts[] = {
    {"Add_Row", true, Elementwise::Add, &NMatrix::Add_Row},
    {"Sub_Row", true, Elementwise::Sub, &NMatrix::Sub_Row},
    {"Hadamard_Row", true, Elementwise::Hadamard, &NMatrix::Hadamard_Row},
    {"Add_Column", false, Elementwise::Add, &NMatrix::Add_Column},
    {"Sub_Column", false, Elementwise::Sub, &NMatrix::Sub_Column},
    {"Hadamard_Column", false, Elementwise::Hadamard, &NMatrix::Hadamard_Column}};

TEST(Broadcast, AsTheModelWithEveryKindOfOperand) {
    for (const BroadcastOp& b : kBroadcasts) {
        const int n = b.along_rows ? 5 : 4;  // of a 4 x 5 matrix
        const NMatrix values = random_matrix(n, 2, 11);
        // A row, a column and a general shape (its first column is the vector).
        NVector row(n, 1, values.data), column(n, 0, values.data), general;
        general.Copy(values);  // n x 2: its first column is the vector
        for (const NVector* v : {&row, &column, &general}) {
            const NMatrix a = random_matrix(4, 5, 12);
            NMatrix out(4, 5);
            norvalin_model::Matrix out_model = Snapshot(out).model();
            std::string err;
            EXPECT_EQ((out.*b.run)(a, *v), 0) << b.name;
            EXPECT_EQ(broadcast(out_model, Snapshot(a).model(), Snapshot(*v).model(), b.along_rows,
                                b.op, err),
                      0);
            EXPECT_TRUE(Matches(out, out_model)) << b.name;
            EXPECT_EQ(err, "");
        }
        // Into its operand, the vector a view of the receiver's own first row or (all four
        // rows, a general shape) of its first column.
        NMatrix self = random_matrix(4, 5, 13);
        norvalin_model::Matrix self_model = Snapshot(self).model();
        NVector own;
        norvalin_model::Matrix own_model;
        std::string err;
        // One row gives a 1 x 5 view for the row methods. The column methods need four elements,
        // so they view all four rows and use the first column of that 4 x 5 shape.
        const int lines = b.along_rows ? 1 : 4;
        ASSERT_EQ(self.View_Rows(0, lines, own), 0);
        ASSERT_EQ(view_rows(self_model, 0, lines, own_model, err), 0);
        EXPECT_EQ((self.*b.run)(self, own), 0) << b.name << " of itself";
        EXPECT_EQ(broadcast(self_model, self_model, own_model, b.along_rows, b.op, err), 0);
        EXPECT_TRUE(Matches(self, self_model)) << b.name << " of itself";
        EXPECT_EQ(err, "");
    }
}

TEST(Broadcast, KnownValuesAndRefusals) {
    const NMatrix a{{1, 2, 3}, {4, 5, 6}};
    NMatrix r(2, 3);
    ASSERT_EQ(r.Sub_Row(a, NVector(std::vector<double>{1, 2, 3}, 1)), 0);
    EXPECT_TRUE(SameBits(r.data, {0, 0, 0, 3, 3, 3}));
    // The receiver still holds 0, 0, 0, 3, 3, 3 from the call above. The result comes from a
    // alone: row 0 times 2 and row 1 times -1.
    ASSERT_EQ(r.Hadamard_Column(a, NVector(std::vector<double>{2, -1}, 0)), 0);
    EXPECT_TRUE(SameBits(r.data, {2, 4, 6, -4, -5, -6}));

    const NVector three(3, 1), two(2, 0);
    struct Case {
        const BroadcastOp& b;
        const NMatrix& receiver;
        const NVector& v;
        const char* message;
    };
    const NMatrix fits(2, 3), other(3, 2);
    // Each row breaks one rule and keeps the other. The 3 x 2 receivers differ in shape from the 2
    // x 3 operand but get a vector of the right length; the 2 x 3 receivers agree with it but get
    // 2 elements where a row needs 3, or 3 where a column needs 2.
    const Case cases[] = {
        {kBroadcasts[0], other, three, norvalin_model::kSizes},
        {kBroadcasts[0], fits, two, norvalin_model::kLineLength},
        {kBroadcasts[4], fits, three, norvalin_model::kLineLength},
        {kBroadcasts[5], other, two, norvalin_model::kSizes},
    };
    for (const Case& c : cases) {
        // Each case works on its own copy, since the table holds references to matrices that
        // several rows share.
        NMatrix out(c.receiver);
        const Snapshot before(out);
        Capture io;
        EXPECT_EQ((out.*c.b.run)(a, c.v), 1) << c.b.name;
        EXPECT_EQ(io.err(), report(std::string("NMatrix::") + c.b.name, c.message));
        EXPECT_TRUE(before.same_as(out)) << c.b.name;
    }
}

}  // namespace

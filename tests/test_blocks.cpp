// SPDX-License-Identifier: MIT
// Views of whole rows, and block copies out of and into a matrix.
#include <gtest/gtest.h>

#include <NMatrix.h>
#include <NVector.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "model/operations.h"
#include "model/snapshot.h"
#include "model/texts.h"
#include "support/capture.h"
#include "support/elements.h"
#include "test_model_match.h"

using Norvalin::NMatrix;
using Norvalin::NVector;
using norvalin_model::kBlockRange;
using norvalin_model::report;
using norvalin_model::Snapshot;
using norvalin_test::Capture;
using norvalin_test::Matches;
using norvalin_test::SameBits;

namespace {

/// A rows x columns matrix holding 0, 1, 2, ... row by row.
NMatrix counting(int rows, int columns) {
    NMatrix m(rows, columns);
    for (int k = 0; k < rows * columns; ++k) {
        m.data[k] = k;
    }
    return m;
}

/// Random values of both signs, some of them -0.0.
NMatrix random_matrix(int rows, int columns, unsigned seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> value(-4.0, 4.0);
    NMatrix m(rows, columns);
    for (int k = 0; k < rows * columns; ++k) {
        m.data[k] = k % 7 == 2 ? -0.0 : value(rng);
    }
    return m;
}

TEST(ViewRows, SharesTheRowsOfTheMatrix) {
    NMatrix m = counting(4, 3);
    NMatrix view(2, 2);  // owned: released when it becomes the view
    view.Object_Name("view");
    ASSERT_EQ(m.View_Rows(1, 2, view), 0);
    EXPECT_EQ(view.data, m.data + 3);
    EXPECT_EQ(view.rows, 2);
    EXPECT_EQ(view.columns, 3);
    EXPECT_FALSE(view.owns_data);
    EXPECT_EQ(view.Object_Name(), "view");
    view(0, 0) = 100;  // writes land in the viewed matrix, and the other way round
    EXPECT_EQ(m(1, 0), 100);
    m(2, 2) = -1;
    EXPECT_EQ(view(1, 2), -1);

    NVector last;  // one row viewed through a vector
    ASSERT_EQ(m.View_Rows(3, 1, last), 0);
    EXPECT_EQ(last(2), 11);
    NMatrix none;  // an empty range at the end
    ASSERT_EQ(m.View_Rows(4, 0, none), 0);
    EXPECT_EQ(none.rows, 0);
    EXPECT_EQ(none.columns, 3);

    // A wrapped matrix may view its own rows: it wraps the caller's array further on.
    double array[] = {1, 2, 3, 4, 5, 6};
    NMatrix wrapped(3, 2, array);
    ASSERT_EQ(wrapped.View_Rows(1, 2, wrapped), 0);
    EXPECT_EQ(wrapped.data, array + 2);
    EXPECT_EQ(wrapped(1, 1), 6);
}

TEST(ViewRows, RefusalsLeaveTheReceiverUnchanged) {
    NMatrix m = counting(4, 3);
    struct Case {
        int first, count;
    };
    const Case cases[] = {{-1, 1}, {0, -1}, {3, 2}, {5, 0}, {INT_MAX, 2}};
    for (const Case& c : cases) {
        NMatrix view(1, 1);
        const Snapshot before(view);
        Capture io;
        EXPECT_EQ(m.View_Rows(c.first, c.count, view), 1) << c.first << ", " << c.count;
        EXPECT_EQ(io.err(), report("NMatrix::View_Rows", kBlockRange));
        EXPECT_TRUE(before.same_as(view));
    }
    // A receiver that owns the viewed buffer would release it: itself, or the owner of
    // the array that a wrapped matrix views.
    NMatrix wrapping(2, 3, m.data + 3);
    NMatrix* owners[][2] = {{&m, &m}, {&wrapping, &m}};
    for (auto& [viewed, receiver] : owners) {
        const Snapshot before(*receiver);
        Capture io;
        EXPECT_EQ(viewed->View_Rows(0, 1, *receiver), 1);
        EXPECT_EQ(io.err(), report("NMatrix::View_Rows", norvalin_model::kViewOwner));
        EXPECT_TRUE(before.same_as(*receiver));
    }
}

struct BlockCase {
    int row, column, rows, columns;
};
// Whole, inner, corner, empty and edge blocks of a 4 x 5 matrix.
const BlockCase kBlocks[] = {{0, 0, 4, 5}, {1, 2, 2, 3}, {3, 4, 1, 1},
                             {2, 0, 0, 3}, {0, 5, 4, 0}, {0, 1, 4, 2}};
const BlockCase kOutside[] = {{-1, 0, 1, 1}, {0, -1, 1, 1}, {0, 0, -1, 1},      {0, 0, 1, -1},
                              {3, 0, 2, 1},  {0, 4, 1, 2},  {INT_MAX, 0, 2, 1}, {0, 1, 1, INT_MAX}};

TEST(GetBlock, CopiesTheBlockAsTheModelDoes) {
    for (const BlockCase& c : kBlocks) {
        const NMatrix m = random_matrix(4, 5, 3);
        const norvalin_model::Matrix model = Snapshot(m).model();
        std::string err;
        // A receiver without a buffer takes a new one; one of the block's shape keeps its own.
        NMatrix fresh;
        norvalin_model::Matrix fresh_model = Snapshot(fresh).model();
        EXPECT_EQ(m.Get_Block(c.row, c.column, c.rows, c.columns, fresh), 0);
        EXPECT_EQ(get_block(model, c.row, c.column, c.rows, c.columns, fresh_model, err), 0);
        EXPECT_TRUE(Matches(fresh, fresh_model)) << c.row << ", " << c.column;
        std::vector<double> array(static_cast<std::size_t>(c.rows * c.columns) + 1, 9.0);
        NMatrix fitting(c.rows, c.columns, array.data());
        EXPECT_EQ(m.Get_Block(c.row, c.column, c.rows, c.columns, fitting), 0);
        EXPECT_EQ(fitting.data, array.data());
        EXPECT_FALSE(fitting.owns_data);
        EXPECT_TRUE(SameBits(fitting.data, fresh_model.elements(fresh_model.visited())))
            << c.row << ", " << c.column;
        EXPECT_EQ(err, "");
    }
}

TEST(GetBlock, ReceiverMayShareTheMatrix) {
    // The matrix into itself (a new owned buffer), and into a wrapped receiver over its own
    // rows one element on (every value read before any is written).
    NMatrix m = random_matrix(4, 5, 4);
    norvalin_model::Matrix model = Snapshot(m).model();
    std::string err;
    EXPECT_EQ(m.Get_Block(1, 1, 2, 3, m), 0);
    EXPECT_EQ(get_block(model, 1, 1, 2, 3, model, err), 0);
    EXPECT_TRUE(Matches(m, model));

    NMatrix n = random_matrix(4, 5, 5);
    NMatrix shifted(2, 3, n.data + 1);
    const norvalin_model::Matrix n_model = Snapshot(n).model();
    norvalin_model::Matrix shifted_model = n_model;
    shifted_model.rows = 2;
    shifted_model.columns = 3;
    shifted_model.offset = 1;
    shifted_model.owns = false;
    EXPECT_EQ(n.Get_Block(0, 0, 2, 3, shifted), 0);
    EXPECT_EQ(get_block(n_model, 0, 0, 2, 3, shifted_model, err), 0);
    EXPECT_TRUE(Matches(n, n_model));
    EXPECT_EQ(err, "");
}

TEST(GetBlock, RefusedOutsideTheMatrix) {
    const NMatrix m = counting(4, 5);
    for (const BlockCase& c : kOutside) {
        NMatrix out(1, 1);
        const Snapshot before(out);
        Capture io;
        EXPECT_EQ(m.Get_Block(c.row, c.column, c.rows, c.columns, out), 1)
            << c.row << ", " << c.column;
        EXPECT_EQ(io.err(), report("NMatrix::Get_Block", kBlockRange));
        EXPECT_TRUE(before.same_as(out));
    }
}

TEST(SetBlock, WritesTheBlockAsTheModelDoes) {
    for (const BlockCase& c : kBlocks) {
        NMatrix m = counting(4, 5);
        norvalin_model::Matrix model = Snapshot(m).model();
        const NMatrix block = random_matrix(c.rows, c.columns, 6);
        std::string err;
        EXPECT_EQ(m.Set_Block(c.row, c.column, block), 0);
        EXPECT_EQ(set_block(model, c.row, c.column, Snapshot(block).model(), err), 0);
        EXPECT_TRUE(Matches(m, model)) << c.row << ", " << c.column;
        EXPECT_EQ(err, "");
    }
    // The block is a view of the matrix's own rows, overlapping where it is written.
    NMatrix m = random_matrix(4, 5, 7);
    norvalin_model::Matrix model = Snapshot(m).model();
    NMatrix rows;
    norvalin_model::Matrix rows_model;
    std::string err;
    ASSERT_EQ(m.View_Rows(0, 2, rows), 0);
    ASSERT_EQ(view_rows(model, 0, 2, rows_model, err), 0);
    EXPECT_EQ(m.Set_Block(1, 0, rows), 0);
    EXPECT_EQ(set_block(model, 1, 0, rows_model, err), 0);
    EXPECT_TRUE(Matches(m, model));
    EXPECT_EQ(err, "");
}

TEST(SetBlock, RefusedOutsideTheMatrix) {
    for (const BlockCase& c : kOutside) {
        NMatrix m = counting(4, 5);
        const Snapshot before(m);
        NMatrix block;  // its shape is the block's, negative dimensions included
        block.rows = c.rows;
        block.columns = c.columns;
        Capture io;
        EXPECT_EQ(m.Set_Block(c.row, c.column, block), 1) << c.row << ", " << c.column;
        EXPECT_EQ(io.err(), report("NMatrix::Set_Block", kBlockRange));
        EXPECT_TRUE(before.same_as(m));
        block.rows = block.columns = 0;
    }
}

}  // namespace

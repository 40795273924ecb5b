// SPDX-License-Identifier: MIT
// Min, Max, their positions and Mean.
#include <gtest/gtest.h>

#include <NMatrix.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "model/operations.h"
#include "model/snapshot.h"
#include "model/texts.h"
#include "support/bits.h"
#include "support/capture.h"

using Norvalin::NMatrix;
using norvalin_model::report;
using norvalin_model::Snapshot;
using norvalin_test::bits;
using norvalin_test::Capture;
using norvalin_test::from_bits;

namespace {

const double kInf = std::numeric_limits<double>::infinity();

// A matrix with its smallest and largest value and their zero-based positions. The values are
// compared by bits, so the sign of a zero and the payload of a NaN count.
struct Case {
    const char* what;
    NMatrix m;
    double min, max;  // expected bits
    int min_row, min_column, max_row, max_column;
};

TEST(Extremes, ValuesAndFirstPositions) {
    const double nan = from_bits(0xfff8000000000077);  // sign and payload are kept
    const Case cases[] = {
        {"one element", NMatrix{{-3}}, -3, -3, 0, 0, 0, 0},
        {"ties: the first", NMatrix{{2, 5, 1}, {5, 1, 2}}, 1, 5, 0, 2, 0, 1},
        {"-0.0 below +0.0", NMatrix{{0.0, -0.0}, {-0.0, 0.0}}, -0.0, 0.0, 0, 1, 0, 0},
        {"infinities", NMatrix{{1, kInf}, {-kInf, 0}}, -kInf, kInf, 1, 0, 0, 1},
        {"the first NaN", NMatrix{{1, -9}, {nan, std::nan("")}}, nan, nan, 1, 0, 1, 0},
        {"a column", NMatrix{{4}, {-4}, {9}}, -4, 9, 1, 0, 2, 0},
    };
    for (const Case& c : cases) {
        Capture io;
        EXPECT_EQ(bits(c.m.Min()), bits(c.min)) << c.what;
        EXPECT_EQ(bits(c.m.Max()), bits(c.max)) << c.what;
        // No valid position is negative, so a call that returned 0 without writing its results
        // would be noticed.
        int row = -1, column = -1;
        ASSERT_EQ(c.m.Min_Position(row, column), 0);
        EXPECT_EQ(row, c.min_row) << c.what;
        EXPECT_EQ(column, c.min_column) << c.what;
        ASSERT_EQ(c.m.Max_Position(row, column), 0);
        EXPECT_EQ(row, c.max_row) << c.what;
        EXPECT_EQ(column, c.max_column) << c.what;
        EXPECT_EQ(io.err(), "");
    }
}

TEST(Extremes, AsTheModelOnRandomMatrices) {
    std::mt19937_64 rng(31);
    std::uniform_int_distribution<int> small(-3, 3);  // many ties and zeros of both signs
    for (const auto& [rows, columns] : {std::pair{1, 1}, {3, 7}, {7, 3}, {30, 30}, {1, 500}}) {
        NMatrix m(rows, columns);
        for (int k = 0; k < rows * columns; ++k) {
            const int v = small(rng);
            // Zeros at odd indices become negative, giving ties between 0.0 and -0.0 that only the
            // ordering of signed zeros can settle.
            m.data[k] = v == 0 && k % 2 == 1 ? -0.0 : v;
        }
        const norvalin_model::Matrix model = Snapshot(m).model();
        std::string err;
        for (const bool largest : {false, true}) {
            // The model functions are called without a namespace and are found through the type of
            // their argument, model. They append any refusal to err, which must still be empty at
            // the end.
            EXPECT_EQ(bits(largest ? m.Max() : m.Min()), bits(extreme(model, largest, err)));
            int row = -1, column = -1;
            long long model_row = -1, model_column = -1;
            ASSERT_EQ(largest ? m.Max_Position(row, column) : m.Min_Position(row, column), 0);
            ASSERT_EQ(extreme_position(model, largest, model_row, model_column, err), 0);
            EXPECT_EQ(row, model_row);
            EXPECT_EQ(column, model_column);
        }
        EXPECT_EQ(bits(m.Mean()), bits(mean(model, err)));
        EXPECT_EQ(err, "");
    }
}

TEST(Extremes, MeanInItsOneOrder) {
    // The sum in row-major order, then one division: (1e16 + 1 + 1) / 3 is 1e16 / 3.
    EXPECT_EQ((NMatrix{{1e16, 1, 1}}.Mean()), 1e16 / 3);
    // With the small values first, 1 + 1 = 2 is added to 1e16 exactly. Doubles near 1e16 are 2
    // apart, so in the other order each single 1 is lost; a sum taken in another order would fail
    // one of the two checks.
    EXPECT_EQ((NMatrix{{1, 1, 1e16}}.Mean()), (1e16 + 2) / 3);
    // No element is NaN here, but the running sum reaches infinity and then adds negative
    // infinity.
    EXPECT_TRUE(std::isnan((NMatrix{{1, kInf}, {-kInf, 0}}.Mean())));
}

TEST(Extremes, RefusedWithoutElements) {
    NMatrix negative;
    // The dimensions are set by hand on a default matrix, since the constructor would allocate
    // (-2) * (-3) = 6 elements for them.
    negative.rows = -2;
    negative.columns = -3;  // a positive count without a buffer is never read
    const NMatrix shapes[] = {NMatrix(), NMatrix(0, 3), NMatrix(3, 0)};
    std::vector<const NMatrix*> all{&negative};
    for (const NMatrix& m : shapes) {
        all.push_back(&m);
    }
    for (const NMatrix* m : all) {
        Capture io;
        EXPECT_TRUE(std::isnan(m->Min()));
        EXPECT_TRUE(std::isnan(m->Max()));
        EXPECT_TRUE(std::isnan(m->Mean()));
        int row = 5, column = 6;
        // A refused position call returns 1 and leaves the caller's row and column at the 5 and 6
        // set above.
        EXPECT_EQ(m->Min_Position(row, column), 1);
        EXPECT_EQ(m->Max_Position(row, column), 1);
        EXPECT_EQ(row, 5);
        EXPECT_EQ(column, 6);
        using norvalin_model::kNoElements;
        // The reports are joined in the order of the calls above, so moving a call means moving
        // its report too.
        EXPECT_EQ(io.err(), report("NMatrix::Min", kNoElements) +
                                report("NMatrix::Max", kNoElements) +
                                report("NMatrix::Mean", kNoElements) +
                                report("NMatrix::Min_Position", kNoElements) +
                                report("NMatrix::Max_Position", kNoElements));
    }
}

}  // namespace

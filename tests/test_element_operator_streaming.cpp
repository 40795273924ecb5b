// SPDX-License-Identifier: MIT
// operator() on the elements, and streaming a matrix out and in.
#include <gtest/gtest.h>

#include <NMatrix.h>
#include <NVector.h>

#include <iomanip>
#include <sstream>
#include <string>

#include "support/capture.h"
#include "support/elements.h"

using Norvalin::NMatrix;
using Norvalin::NVector;
using norvalin_test::bits;
using norvalin_test::Capture;

namespace {

TEST(ElementOperator, ReadsAndWritesTheBuffer) {
    double array[] = {0, 1, 2, 3, 4, 5};
    NMatrix m(2, 3, array);
    // The matrix works directly on the array, row by row: (1, 2) of a 2 x 3 matrix is array[1 * 3
    // + 2], element 5.
    m(1, 2) = 4.5;
    m(0, 1) += 10;
    EXPECT_EQ(array[5], 4.5);
    EXPECT_EQ(array[1], 11.0);
    const NMatrix& view = m;
    EXPECT_EQ(view(1, 0), 3.0);
    EXPECT_EQ(view(1, 2), m.GetElement(1, 2));
    // Through a const matrix an element comes back by value, so it cannot be assigned; the
    // non-const form returns a reference into the buffer.
    static_assert(std::is_same_v<decltype(view(0, 0)), double>);
    static_assert(std::is_same_v<decltype(m(0, 0)), double&>);
}

TEST(ElementOperatorDeathTest, OutOfRangeIndexFires) {
#ifdef NDEBUG
    GTEST_SKIP() << "operator() is unchecked when NDEBUG is defined";
#else
    // In this style the child process runs the test binary afresh up to the death statement, which
    // does not depend on the state of other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    double array[6] = {};
    NMatrix m(2, 3, array);
    const NMatrix& view = m;
    const NMatrix empty;
    // The pattern is the text of the asserted expression, so renaming in_range or its arguments in
    // the operator breaks these three checks.
    EXPECT_DEATH(m(2, 0) = 1.0, "in_range\\(row, column\\)");
    EXPECT_DEATH((void)view(0, -1), "in_range\\(row, column\\)");
    EXPECT_DEATH((void)empty(0, 0), "in_range\\(row, column\\)");
#endif
}

TEST(Streaming, WritesFramedRowsWithTheStreamsFormat) {
    // At the default precision of six digits 1.0 / 3 prints as 0.333333 and 1e6 as 1e+06.
    NMatrix m{{1, 2.5, -3}, {1e6, 0.1, 1.0 / 3}};
    std::ostringstream plain;
    plain << m;
    EXPECT_EQ(plain.str(), "| 1 2.5 -3 |\n| 1e+06 0.1 0.333333 |\n");

    // Seventeen significant digits read back to the same bits.
    std::ostringstream exact;
    exact << std::setprecision(17) << m;
    std::istringstream back(exact.str());
    std::string bar;
    for (int i = 0; i < 6; ++i) {
        // Bars frame each row, so one is read before elements 0 and 3 and another after elements 2
        // and 5.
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
    // A plain setw lasts for one value, yet both elements here are padded to six characters. The
    // 7.0 that follows comes out unpadded because the width is back at 0.
    formatted << std::setw(6) << NMatrix{{1, -0.5}} << 7.0;
    EXPECT_EQ(formatted.str(), "|  +1.00  -0.50 |\n+7.00");
    EXPECT_EQ(formatted.flags(), flags);
    EXPECT_EQ(formatted.precision(), 2);
    EXPECT_EQ(formatted.width(), 0);
}

TEST(Streaming, EmptyShapesReadNothing) {
    double nan[] = {std::nan("")};
    // A negative column count still prints one frame per row. If an element were read after all,
    // the NaN would show up in the text.
    const NMatrix no_rows(0, 3), no_columns(2, 0), negative(3, -2, nan);
    std::ostringstream os;
    os << NMatrix() << no_rows << "/" << no_columns << "/" << negative;
    EXPECT_EQ(os.str(), "/|  |\n|  |\n/|  |\n|  |\n|  |\n");
    Capture io;  // nothing of it goes to the console streams
    std::ostringstream ignored;
    ignored << NMatrix{{1}};
    EXPECT_EQ(io.out() + io.err(), "");
}

}  // namespace

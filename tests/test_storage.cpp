// SPDX-License-Identifier: MIT
// Matrix buffers (wrapped, owned, none), element access, Fill, Reshape and the limits of
// the element count.
#include <gtest/gtest.h>

#include <NMatrix.h>

#include <climits>
#include <new>
#include <ostream>
#include <string>

#include "model/texts.h"
#include "support/allocations.h"
#include "support/capture.h"

using Norvalin::NMatrix;
using norvalin_model::report;
using norvalin_test::Capture;

namespace {

// The whole text expected from one refused Reshape. The tests below compare it with all the
// captured error output, so an extra line or a second report fails them as well.
const std::string kReshapeRefused =
    report("NMatrix::Reshape", "The size of matrix must not be changed.");

}  // namespace

// The array lives on the stack, so a matrix that released it would be an error. The matrix sits in
// an inner scope so that its destructor runs while the counter is still watching.
TEST(Storage, WrappedArrayIsReadAndWrittenInPlaceAndNeverReleased) {
    double a[6] = {0, 1, 2, 3, 4, 5};
    {
        norvalin_test::ArrayAllocations allocations;
        {
            NMatrix m(2, 3, a);
            // Read right after construction, so a copy of the array made by the constructor would
            // show up here.
            EXPECT_EQ(allocations.allocations(), 0);
            EXPECT_EQ(m.data, a);
            EXPECT_FALSE(m.owns_data);
            EXPECT_EQ(m.class_name, "NMatrix");
            EXPECT_EQ(m.object_name, "");
            EXPECT_EQ(m.Row(), 2);
            EXPECT_EQ(m.Column(), 3);
            // Row-major: element (r, c) is a[c + 3 r].
            for (int r = 0; r < 2; ++r) {
                for (int c = 0; c < 3; ++c) {
                    EXPECT_EQ(m.GetElement(r, c), a[c + 3 * r]) << r << "," << c;
                    EXPECT_EQ(m.Get(r, c), a[c + 3 * r]) << r << "," << c;
                }
            }
            // Row 1, column 0 is a[0 + 3 * 1] = a[3]; the Set below at row 0, column 2 lands in
            // a[2]. Both setters must write to the caller's array, not to a copy.
            m.SetElement(1, 0, 4.5);
            EXPECT_EQ(a[3], 4.5);
            m.Set(0, 2, -7.25);
            EXPECT_EQ(a[2], -7.25);
            a[4] = 42.0;  // the caller's own writes are seen through the matrix
            EXPECT_EQ(m.GetElement(1, 1), 42.0);
        }
        EXPECT_EQ(allocations.releases(), 0);
    }
    // Checked after the matrix is gone: the three written elements keep their last values, and
    // elements 0, 1 and 5 were not disturbed.
    const double expected[6] = {0, 1, -7.25, 4.5, 42.0, 5};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(a[i], expected[i]) << i;
    }
}

TEST(Storage, NullArrayGivesAnOwnedBufferReleasedWithTheMatrix) {
    norvalin_test::ArrayAllocations allocations;
    // Kept outside the scope because m.data cannot be read once the matrix is destroyed. The
    // address is only compared and looked up, not dereferenced.
    const double* buffer = nullptr;
    {
        NMatrix m(2, 3, nullptr);
        buffer = m.data;
        EXPECT_NE(m.data, nullptr);
        EXPECT_TRUE(m.owns_data);
        EXPECT_EQ(m.class_name, "NMatrix");
        EXPECT_EQ(allocations.allocations(), 1);
        EXPECT_EQ(m.Fill(0.5), 0);
        for (int r = 0; r < 2; ++r) {
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(m.GetElement(r, c), 0.5);
            }
        }
        EXPECT_EQ(allocations.releases(), 0);
    }
    EXPECT_EQ(allocations.releases(), 1);
    EXPECT_TRUE(allocations.released(buffer));
}

// Zero rows times four columns needs no elements, yet the matrix still gets a buffer of its own.
// Fill therefore succeeds with nothing to write, whereas it returns 1 on a default matrix, which
// has a null buffer.
TEST(Storage, EmptyOwnedBufferIsValid) {
    norvalin_test::ArrayAllocations allocations;
    {
        NMatrix m(0, 4, nullptr);
        EXPECT_NE(m.data, nullptr);
        EXPECT_TRUE(m.owns_data);
        EXPECT_EQ(m.Row(), 0);
        EXPECT_EQ(m.Column(), 4);
        EXPECT_EQ(m.Fill(1.0), 0);
    }
    EXPECT_EQ(allocations.releases(), 1);
}

TEST(Storage, DefaultMatrixHasNoBuffer) {
    Capture capture;
    norvalin_test::ArrayAllocations allocations;
    {
        NMatrix m;
        EXPECT_EQ(m.data, nullptr);
        EXPECT_FALSE(m.owns_data);
        EXPECT_EQ(m.Row(), 0);
        EXPECT_EQ(m.Column(), 0);
        EXPECT_EQ(m.class_name, "NMatrix");
        EXPECT_EQ(m.object_name, "");
        EXPECT_EQ(m.Fill(1.0), 1);
        EXPECT_EQ(capture.err(), "");  // refused silently

        // 0 * 7 equals the current count of 0, so the shape changes although there is no buffer.
        // The Fill that follows still returns 1, which shows that Reshape did not allocate one.
        EXPECT_EQ(m.Reshape(0, 7), 0);
        EXPECT_EQ(m.Row(), 0);
        EXPECT_EQ(m.Column(), 7);
        EXPECT_EQ(m.Fill(1.0), 1);
        EXPECT_EQ(capture.err(), "");

        // One element is asked for where there are none, so the call is refused and the 0 x 7
        // shape from the step before must survive.
        EXPECT_EQ(m.Reshape(1, 1), 1);
        EXPECT_EQ(m.Row(), 0);
        EXPECT_EQ(m.Column(), 7);
        EXPECT_EQ(m.data, nullptr);
        EXPECT_EQ(capture.err(), kReshapeRefused);
    }
    EXPECT_EQ(allocations.allocations(), 0);
    EXPECT_EQ(allocations.releases(), 0);
    EXPECT_EQ(capture.out(), "");
}

TEST(Storage, FillWritesEveryElementOfAWrappedArray) {
    double a[6] = {1, 2, 3, 4, 5, 6};
    NMatrix m(2, 3, a);
    EXPECT_EQ(m.Fill(-2.5), 0);
    for (double x : a) {
        EXPECT_EQ(x, -2.5);
    }
}

TEST(Storage, FillWritesNothingWhenADimensionIsNotPositive) {
    double a[6] = {1, 2, 3, 4, 5, 6};
    NMatrix m(2, 3, a);
    // (-2) * (-3) is 6, the count already held, so the shape is accepted. The assertion is fatal
    // because with the old 2 x 3 shape Fill would rightly overwrite the array and the checks below
    // would mislead.
    ASSERT_EQ(m.Reshape(-2, -3), 0);
    EXPECT_EQ(m.Fill(9.0), 0);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(a[i], i + 1.0) << i;
    }
}

struct ReshapeCase {
    const char* label;
    int rows, columns;          // shape before; 0 x 0 is a default matrix
    int new_rows, new_columns;  // requested
    // Expected return value: 0 when the shape is taken, 1 when it is refused and the old shape
    // stays.
    int status;
};

// GoogleTest finds this overload through the argument's namespace and prints the label instead of
// the raw bytes of the struct.
void PrintTo(const ReshapeCase& c, std::ostream* os) {
    *os << c.label;
}

class Reshape : public ::testing::TestWithParam<ReshapeCase> {};

TEST_P(Reshape, AcceptsOnlyTheSameElementCount) {
    const ReshapeCase& c = GetParam();
    double a[6] = {10, 11, 12, 13, 14, 15};
    NMatrix wrapped(c.rows, c.columns, a);
    NMatrix empty;
    // A 0 x 0 matrix built over the array would have a non-null buffer, so the 0 x 0 cases use the
    // default matrix instead, whose data is null.
    NMatrix& m = c.rows == 0 && c.columns == 0 ? empty : wrapped;
    double* const buffer = m.data;

    Capture capture;
    EXPECT_EQ(m.Reshape(c.new_rows, c.new_columns), c.status);
    EXPECT_EQ(capture.err(), c.status == 0 ? "" : kReshapeRefused);
    EXPECT_EQ(capture.out(), "");
    EXPECT_EQ(m.Row(), c.status == 0 ? c.new_rows : c.rows);
    EXPECT_EQ(m.Column(), c.status == 0 ? c.new_columns : c.columns);
    EXPECT_EQ(m.data, buffer);
    EXPECT_FALSE(m.owns_data);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(a[i], 10.0 + i) << i;  // no element moves
    }
    // Skips the accepted shapes that have no valid index: the both-negative one, and those of the
    // default matrix.
    if (c.status == 0 && m.data != nullptr && c.new_rows > 0 && c.new_columns > 0) {
        // Buffer element k is now element (k / q, k % q).
        for (int k = 0; k < 6; ++k) {
            // For the 3 x 2 shape, k = 5 gives row 2, column 1, which must still read the sixth
            // value, 15.
            EXPECT_EQ(m.GetElement(k / c.new_columns, k % c.new_columns), 10.0 + k) << k;
        }
    }
}

// The labels become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Shapes, Reshape,
    ::testing::Values(
        ReshapeCase{"transpose_shape", 2, 3, 3, 2, 0}, ReshapeCase{"same_shape", 2, 3, 2, 3, 0},
        ReshapeCase{"one_column", 2, 3, 6, 1, 0}, ReshapeCase{"one_row", 2, 3, 1, 6, 0},
        ReshapeCase{"both_negative", 2, 3, -2, -3, 0}, ReshapeCase{"fewer", 2, 3, 2, 2, 1},
        ReshapeCase{"more", 2, 3, 3, 3, 1}, ReshapeCase{"to_empty", 2, 3, 0, 0, 1},
        ReshapeCase{"one_negative", 2, 3, -2, 3, 1},
        // 5 * -858993458 wraps to 6 in 32-bit arithmetic.
        ReshapeCase{"product_wraps_to_count", 2, 3, 5, -858993458, 1},
        ReshapeCase{"default_to_zero_rows", 0, 0, 0, 7, 0},
        ReshapeCase{"default_to_zero_columns", 0, 0, 5, 0, 0},
        ReshapeCase{"default_to_one", 0, 0, 1, 1, 1},
        // 65536 * 65536 wraps to 0 in 32-bit arithmetic.
        ReshapeCase{"default_product_wraps_to_zero", 0, 0, 65536, 65536, 1}),
    [](const ::testing::TestParamInfo<ReshapeCase>& info) { return info.param.label; });

struct CountCase {
    const char* label;
    int rows, columns;
};

void PrintTo(const CountCase& c, std::ostream* os) {
    *os << c.label;
}

class ElementCountOutOfRange : public ::testing::TestWithParam<CountCase> {};

TEST_P(ElementCountOutOfRange, AllocationThrowsInsteadOfAShortBuffer) {
    const CountCase& c = GetParam();
    Capture capture;
    // The matrix is built and destroyed inside the braces, so a constructor that wrongly succeeds
    // leaves nothing behind and the test fails for want of the exception.
    EXPECT_THROW({ NMatrix m(c.rows, c.columns, nullptr); }, std::bad_array_new_length);
    EXPECT_EQ(capture.err(), "");
    EXPECT_EQ(capture.out(), "");
}

// 46341 * 46341 is 2147488281, just over the int limit of 2147483647. The two cases that wrap to
// zero would look like a valid empty matrix if the product were taken in 32 bits.
INSTANTIATE_TEST_SUITE_P(Counts, ElementCountOutOfRange,
                         ::testing::Values(CountCase{"negative_rows", -1, 5},
                                           CountCase{"negative_columns", 5, -1},
                                           CountCase{"int_min_rows", INT_MIN, 1},
                                           CountCase{"just_above_int_max", 46341, 46341},
                                           CountCase{"two_to_the_31", 65536, 32768},
                                           CountCase{"wraps_to_zero", 65536, 65536},
                                           CountCase{"wraps_to_zero_negative", -65536, 65536},
                                           CountCase{"int_max_times_two", INT_MAX, 2}),
                         [](const ::testing::TestParamInfo<CountCase>& info) {
                             return info.param.label;
                         });

#ifndef NDEBUG

// The tests from here on need assert to be active, and defining NDEBUG turns it into nothing, so
// they are compiled only without it.
struct IndexCase {
    const char* label;
    int row, column;
};

void PrintTo(const IndexCase& c, std::ostream* os) {
    *os << c.label;
}

class AccessorAssertions : public ::testing::TestWithParam<IndexCase> {
  protected:
    // In this style the death test's child runs the test binary afresh instead of carrying on from
    // a bare fork, which is more reliable when the process has other threads.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Each statement runs in its own child process, so all four accessors can be tried in turn. The
// pattern is matched against what the child writes to its error stream.
TEST_P(AccessorAssertions, OutOfRangeIndexStopsADebugBuild) {
    const IndexCase& c = GetParam();
    double a[6] = {};
    NMatrix m(2, 3, a);
    EXPECT_DEATH(m.GetElement(c.row, c.column), "Assertion");
    EXPECT_DEATH(m.Get(c.row, c.column), "Assertion");
    EXPECT_DEATH(m.SetElement(c.row, c.column, 1.0), "Assertion");
    EXPECT_DEATH(m.Set(c.row, c.column, 1.0), "Assertion");
}

// Column 4 of row 0 is flat index 4, really element (1, 1), and column -1 of row 1 is flat index
// 2, really (0, 2). A check of the flat index alone would let both through, so row and column must
// each be checked.
INSTANTIATE_TEST_SUITE_P(
    Indices, AccessorAssertions,
    ::testing::Values(IndexCase{"row_past_end", 2, 0}, IndexCase{"column_past_end", 0, 3},
                      IndexCase{"negative_row", -1, 0}, IndexCase{"negative_column", 0, -1},
                      // Both would index an element of the buffer, but not of that row.
                      IndexCase{"column_wraps_into_next_row", 0, 4},
                      IndexCase{"column_wraps_into_previous_row", 1, -1}),
    [](const ::testing::TestParamInfo<IndexCase>& info) { return info.param.label; });

// The fields are set directly because Reshape refuses to go from no elements to one. With index
// (0, 0) inside the shape, the missing buffer is the only thing left to stop the access.
TEST(AccessorAssertionsNoBuffer, AccessWithoutBufferStopsADebugBuild) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    NMatrix m;
    m.rows = 1;  // a shape whose only index is valid, over no buffer
    m.columns = 1;
    EXPECT_DEATH(m.GetElement(0, 0), "Assertion");
    EXPECT_DEATH(m.SetElement(0, 0, 1.0), "Assertion");
}

#endif  // NDEBUG

// SPDX-License-Identifier: MIT
// NVector's range Copy: accepted, refused, shapes without elements, overlaps.
#include <gtest/gtest.h>

#include <NVector.h>

#include <climits>
#include <string>
#include <vector>

#include "support/capture.h"
#include "test_vector_products.h"

using namespace norvalin_vector_product_test;
using norvalin_test::Capture;

namespace {

// A row of the tables in Accepted and Refused: the arguments of one Copy call and what it must
// leave behind. Both ends of the range count, so start 1 and end 3 take the three elements at
// source indices 1 to 3 and put them at receiver indices pos to pos + 2. The rows in Refused leave
// expected empty, because that test compares with the untouched receiver instead.
struct RangeCase {
    const char* name;
    int start;
    int end;
    int pos;
    std::vector<double> expected;  // the receiver's storage afterwards (accepted cases)
};

// Source 1, 2, 3, 4, 5 and a receiver of five zeros, each followed by a guard value.
TEST(NVectorRangeCopy, Accepted) {
    // Two rows mark the limits. With an empty range pos may equal the receiver's length, here 5.
    // With start 0 the difference end - start is INT_MIN itself, which still fits an int, so the
    // range simply counts as empty.
    const RangeCase cases[] = {
        {"middle to the front", 1, 3, 0, {2, 3, 4, 0, 0, -99}},
        {"to the end", 0, 2, 2, {0, 0, 1, 2, 3, -99}},
        {"whole", 0, 4, 0, {1, 2, 3, 4, 5, -99}},
        {"last element to the last place", 4, 4, 4, {0, 0, 0, 0, 5, -99}},
        {"end before start copies nothing", 3, 1, 0, {0, 0, 0, 0, 0, -99}},
        {"empty range at the receiver's end", 2, 1, 5, {0, 0, 0, 0, 0, -99}},
        {"end INT_MIN from start 0 copies nothing", 0, INT_MIN, 0, {0, 0, 0, 0, 0, -99}},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Wrapped source(row({1, 2, 3, 4, 5})), receiver(row({0, 0, 0, 0, 0}));
        Capture capture;
        EXPECT_EQ(receiver.vector.Copy(source.vector, c.start, c.end, c.pos), 0);
        EXPECT_EQ(capture.err(), "");
        // The comparison covers the whole storage, so a write outside the target range shows as
        // well, including one that lands on the guard.
        EXPECT_EQ(receiver.storage, c.expected);
        EXPECT_EQ(source.storage, (std::vector<double>{1, 2, 3, 4, 5, -99}));
    }
}

TEST(NVectorRangeCopy, Refused) {
    // An empty range is still checked: start must lie below the source length (5 to 4 is refused)
    // and pos must not be negative (3 to 1 at -1 is refused). In the last two rows end - start
    // does not fit an int: INT_MIN - 1 would be -2147483649. They must be refused, whereas the
    // same end with start 0 is accepted.
    const RangeCase cases[] = {
        {"start at the source length", 5, 4, 0, {}},
        {"end at the source length", 0, 5, 0, {}},
        {"past the receiver's end", 0, 2, 3, {}},
        {"whole source one place on", 0, 4, 1, {}},
        {"negative start", -1, 2, 0, {}},
        {"negative position", 0, 1, -1, {}},
        {"negative position, empty range", 3, 1, -1, {}},
        {"start INT_MIN", INT_MIN, 0, 0, {}},
        {"start INT_MAX", INT_MAX, 0, 0, {}},
        {"end INT_MAX", 0, INT_MAX, 0, {}},
        {"position INT_MAX", 0, 0, INT_MAX, {}},
        {"position INT_MIN", 0, 0, INT_MIN, {}},
        {"end - start below INT_MIN", 1, INT_MIN, 0, {}},
        {"end - start far below INT_MIN", 4, INT_MIN, 3, {}},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Wrapped source(row({1, 2, 3, 4, 5})), receiver(row({0, 0, 0, 0, 0}));
        Capture capture;
        EXPECT_EQ(receiver.vector.Copy(source.vector, c.start, c.end, c.pos), 1);
        EXPECT_EQ(capture.err(), kCopyRefused);
        EXPECT_EQ(receiver.storage, (std::vector<double>{0, 0, 0, 0, 0, -99}));
    }
}

struct ShapedCopyCase {
    const char* name;
    Layout source;
    Layout receiver;
    int start;
    int end;
    int pos;
    int status;
    std::vector<double> expected;  // the receiver's storage afterwards
};

TEST(NVectorRangeCopy, ShapesAndVectorsWithoutElements) {
    // A vector's length is its element count for one row or column, its row count for a general
    // shape, and 0 when a dimension is 0. So three elements do not fit a 2 x 3 receiver, and a
    // source of length 0 refuses even the range 0 to -1, since start 0 is not below 0. A 0 x 1
    // receiver does accept an empty range at position 0.
    const ShapedCopyCase cases[] = {
        {"column into row", column({1, 2, 3}), row({0, 0, 0}), 0, 2, 0, 0, {1, 2, 3, -99}},
        {"general source gives its first column",
         {3, 2, {1, 50, 2, 60, 3, 70}},
         column({0, 0, 0}),
         0,
         2,
         0,
         0,
         {1, 2, 3, -99}},
        {"general receiver keeps its elements",
         row({1, 2}),
         {2, 3, {0, 0, 0, 0, 0, 0}},
         0,
         1,
         0,
         0,
         {0, 0, 0, 0, 0, 0}},
        {"general receiver's length is its rows",
         row({1, 2, 3}),
         {2, 3, {0, 0, 0, 0, 0, 0}},
         0,
         2,
         0,
         1,
         {0, 0, 0, 0, 0, 0}},
        {"source 3 x 0 has length 0",
         {3, 0, {1, 2, 3}},
         row({0, 0, 0}),
         0,
         0,
         0,
         1,
         {0, 0, 0, -99}},
        {"source 1 x 0, empty range",
         {1, 0, {1, 2, 3}},
         row({0, 0, 0}),
         0,
         -1,
         0,
         1,
         {0, 0, 0, -99}},
        {"receiver 3 x 0 has length 0", row({1, 2, 3}), {3, 0, {7, 8, 9}}, 0, 0, 0, 1, {7, 8, 9}},
        {"receiver 0 x 1, empty range", row({1, 2, 3}), {0, 1, {7, 8, 9}}, 1, 0, 0, 0, {7, 8, 9}},
    };
    for (const ShapedCopyCase& c : cases) {
        SCOPED_TRACE(c.name);
        Wrapped source(c.source), receiver(c.receiver);
        Capture capture;
        EXPECT_EQ(receiver.vector.Copy(source.vector, c.start, c.end, c.pos), c.status);
        EXPECT_EQ(capture.err(), c.status == 0 ? "" : kCopyRefused);
        EXPECT_EQ(receiver.storage, c.expected);
        EXPECT_EQ(source.storage, c.source.storage);
    }
}

TEST(NVectorRangeCopy, OverlapCopiesAsIfTheRangeWereReadFirst) {
    struct OverlapCase {
        const char* name;
        // Both vectors have four elements and the array six, so an offset may be 2 at most.
        int source_offset;  // where each vector starts in the shared array
        int receiver_offset;
        int start;
        int end;
        int pos;
        std::vector<double> expected;  // the shared array afterwards
    };
    // The rows shift in both directions because each defeats another simple loop. Moving 0..2 to
    // position 1 front to back would give 1, 1, 1, 1 instead of 1, 1, 2, 3; moving 1..3 to
    // position 0 back to front would give 4, 4, 4, 4 instead of 2, 3, 4, 4.
    const OverlapCase cases[] = {
        {"same vector, forward", 0, 0, 0, 2, 1, {1, 1, 2, 3, 5, 6}},
        {"same vector, backward", 0, 0, 1, 3, 0, {2, 3, 4, 4, 5, 6}},
        {"receiver one element on", 0, 1, 0, 2, 0, {1, 1, 2, 3, 5, 6}},
        {"source one element on", 1, 0, 0, 2, 0, {2, 3, 4, 4, 5, 6}},
        {"receiver two on, far range", 0, 2, 1, 3, 1, {1, 2, 3, 2, 3, 4}},
    };
    for (const OverlapCase& c : cases) {
        SCOPED_TRACE(c.name);
        double shared[] = {1, 2, 3, 4, 5, 6};
        NVector source(4, 1, shared + c.source_offset);
        NVector receiver(4, 0, shared + c.receiver_offset);
        // Equal offsets pass one object as both receiver and argument; otherwise two objects of
        // different orientation share the array.
        NVector& target = c.source_offset == c.receiver_offset ? source : receiver;
        Capture capture;
        EXPECT_EQ(target.Copy(source, c.start, c.end, c.pos), 0);
        EXPECT_EQ(std::vector<double>(shared, shared + 6), c.expected);
        EXPECT_EQ(capture.err(), "");
    }
}

// Three elements cannot go into two places, so the call is refused. The two objects carry
// different names, which shows whose name the report uses.
TEST(NVectorRangeCopy, ReportNamesTheReceiver) {
    double a[] = {1, 2, 3}, b[] = {0, 0};
    Tagged source(3, 1, a, "Source"), receiver(2, 1, b, "Receiver");
    Capture capture;
    EXPECT_EQ(receiver.Copy(source, 0, 2, 0), 1);
    EXPECT_EQ(capture.err(), report("Receiver::Copy(NVector, int, int, int)",
                                    "Specified range or position is inappropriate."));
}

}  // namespace

// SPDX-License-Identifier: MIT
// NVector: Cross_Product, Dot_Product and the range Copy, accepted and refused.
#include <gtest/gtest.h>

#include <NVector.h>

#include <climits>
#include <string>
#include <vector>

#include "model/texts.h"
#include "support/capture.h"

using Norvalin::NVector;
using norvalin_model::report;
using norvalin_test::Capture;

namespace {

// Runs NVector's cross product, dot product and range copy on small vectors laid over plain
// arrays, and compares the captured error text and the arrays with what is expected. The
// table-driven tests build fresh vectors for a case, start a Capture, make one call and check its
// effect: a refusal shows as the exact report text, an accepted call as an empty one. Other tests
// build vectors directly, to share one array between them or to give them distinct class names.
// Texts are compared whole, so an extra report fails a test too.
const std::string kCrossRefused =
    report("NVector::Cross_Product", "Shapes of specified vector are invalid.");
const std::string kDotRefused =
    report("NVector::Dot_Product", "Shapes of specified vector are invalid.");
const std::string kCopyRefused = report("NVector::Copy(NVector, int, int, int)",
                                        "Specified range or position is inappropriate.");

/// A vector of the given shape over `storage`, which holds its rows * columns elements
/// followed by guard values that no operation may touch. Values past the element count
/// also show when a vector without elements is read.
struct Layout {
    int rows;
    int columns;
    // Row by row: {3, 2, {1, 50, 2, 60, 3, 70}} has 1, 2, 3 as its first column.
    std::vector<double> storage;
};

// Owns the array its vector works on, so a test can inspect elements and guard after a call
// without going through NVector.
class Wrapped {
  public:
    // The vector starts as a single row of rows * columns elements and is then reshaped; 3 x 2
    // starts with length 6. A shape such as 3 x 0 gets length 0 but still a pointer to real
    // values, so a wrong read yields numbers that show.
    explicit Wrapped(const Layout& layout)
        : storage(layout.storage), vector(layout.rows * layout.columns, 1, storage.data()) {
        EXPECT_EQ(vector.Reshape(layout.rows, layout.columns), 0);
    }
    // The vector was built over this object's buffer; a copied storage would have a buffer of its
    // own at another address.
    Wrapped(const Wrapped&) = delete;
    Wrapped& operator=(const Wrapped&) = delete;

    // Must stay declared before vector: members are initialized in declaration order, and vector's
    // initializer takes storage.data().
    std::vector<double> storage;
    NVector vector;
};

/// A vector whose class name differs, to tell which object an error location names.
class Tagged : public NVector {
  public:
    Tagged(int length, int orientation, double* array, const std::string& tag)
        : NVector(length, orientation, array) {
        // Set in the body because class_name belongs to the base class and cannot appear in this
        // initializer list. A tag "First" makes a report start with "First::".
        class_name = tag;
    }
};

// The length is taken before the guard is appended, so row({1, 2, 3}) is 1 x 3 over {1, 2, 3,
// -99}.
Layout row(std::vector<double> values) {
    const int n = static_cast<int>(values.size());
    values.push_back(-99);  // guard
    return {1, n, values};
}

Layout column(std::vector<double> values) {
    const int n = static_cast<int>(values.size());
    values.push_back(-99);
    return {n, 1, values};
}

// ---------------------------------------------------------------------------------------
// Cross_Product

struct CrossCase {
    const char* name;
    Layout a;
    Layout b;
    Layout receiver;
    // Covers the guard as well. The refusal table leaves it empty, since there the receiver must
    // equal its own initial layout.
    std::vector<double> expected;  // the receiver's storage afterwards
};

// For (1, 2, 3) x (4, 5, 6) the result is (2*6 - 3*5, 3*4 - 1*6, 1*5 - 2*4) = (-3, 6, -3).
// Orientation of operands and receiver does not matter, and a receiver longer than 3 has its first
// three elements written. A receiver that is neither a row nor a column, 3 x 0 included, is
// accepted silently and left as it was.
TEST(NVectorCrossProduct, Accepted) {
    const CrossCase cases[] = {
        {"row x column into a row",
         row({1, 0, 0}),
         column({0, 1, 0}),
         row({7, 7, 7}),
         {0, 0, 1, -99}},
        {"into a column", row({1, 2, 3}), row({4, 5, 6}), column({0, 0, 0}), {-3, 6, -3, -99}},
        {"into a longer row keeps its further elements",
         column({1, 2, 3}),
         column({4, 5, 6}),
         row({9, 9, 9, 9, 9}),
         {-3, 6, -3, 9, 9, -99}},
        {"general operand is read by its first column",
         {3, 2, {1, 50, 2, 60, 3, 70}},
         column({4, 5, 6}),
         row({0, 0, 0}),
         {-3, 6, -3, -99}},
        {"general receiver is left unchanged",
         row({1, 2, 3}),
         row({4, 5, 6}),
         {2, 2, {1, 2, 3, 4, -99}},
         {1, 2, 3, 4, -99}},
        {"general receiver without elements",
         row({1, 2, 3}),
         row({4, 5, 6}),
         {3, 0, {1, 2, 3}},
         {1, 2, 3}},
    };
    for (const CrossCase& c : cases) {
        SCOPED_TRACE(c.name);
        Wrapped a(c.a), b(c.b), receiver(c.receiver);
        Capture capture;
        receiver.vector.Cross_Product(a.vector, b.vector);
        EXPECT_EQ(capture.err(), "");
        EXPECT_EQ(receiver.storage, c.expected);
        EXPECT_EQ(a.storage, c.a.storage);
        EXPECT_EQ(b.storage, c.b.storage);
    }
}

// Operands need a length of exactly 3, and a row or column receiver at least 3. The 3 x 0 operands
// have three rows but no elements; a check of rows alone would go on to read 1, 2, 3 from storage
// and write a product into the receiver.
TEST(NVectorCrossProduct, RefusedLeavesTheReceiverUntouched) {
    const CrossCase cases[] = {
        {"a of length 2", row({1, 2}), row({4, 5, 6}), row({7, 8, 9}), {}},
        {"b of length 2", row({1, 2, 3}), column({4, 5}), row({7, 8, 9}), {}},
        {"a of length 4", row({1, 2, 3, 4}), row({4, 5, 6}), row({7, 8, 9}), {}},
        {"a of 3 x 0 holds no elements", {3, 0, {1, 2, 3}}, row({4, 5, 6}), row({7, 8, 9}), {}},
        {"b of 3 x 0 holds no elements", row({1, 2, 3}), {3, 0, {4, 5, 6}}, row({7, 8, 9}), {}},
        {"empty operands", {0, 0, {1}}, {1, 0, {2}}, row({7, 8, 9}), {}},
        {"receiver row of 2", row({1, 2, 3}), row({4, 5, 6}), row({7, 8}), {}},
        {"receiver column of 2", row({1, 2, 3}), row({4, 5, 6}), column({7, 8}), {}},
        {"receiver 1 x 1", row({1, 2, 3}), row({4, 5, 6}), row({7}), {}},
        {"receiver 1 x 0", row({1, 2, 3}), row({4, 5, 6}), {1, 0, {7, 8, 9}}, {}},
        {"receiver 0 x 1", row({1, 2, 3}), row({4, 5, 6}), {0, 1, {7, 8, 9}}, {}},
    };
    for (const CrossCase& c : cases) {
        SCOPED_TRACE(c.name);
        Wrapped a(c.a), b(c.b), receiver(c.receiver);
        Capture capture;
        receiver.vector.Cross_Product(a.vector, b.vector);
        EXPECT_EQ(capture.err(), kCrossRefused);
        EXPECT_EQ(receiver.storage, c.receiver.storage);
        // The shape is checked too, since a refused call must not resize the receiver.
        EXPECT_EQ(receiver.vector.rows, c.receiver.rows);
        EXPECT_EQ(receiver.vector.columns, c.receiver.columns);
    }
}

// The components must be computed before any is stored. Writing -3 into a[0] first would turn the
// second component, 3*4 - a[0]*6, from 6 into 30.
TEST(NVectorCrossProduct, ReceiverMayBeAnOperand) {
    double a[] = {1, 2, 3};
    double b[] = {4, 5, 6};
    NVector va(3, 1, a), vb(3, 0, b);
    va.Cross_Product(va, vb);
    EXPECT_EQ(std::vector<double>(a, a + 3), (std::vector<double>{-3, 6, -3}));

    double c[] = {1, 2, 3};
    double d[] = {4, 5, 6};
    NVector vc(3, 1, c), vd(3, 1, d);
    vd.Cross_Product(vc, vd);
    EXPECT_EQ(std::vector<double>(d, d + 3), (std::vector<double>{-3, 6, -3}));

    // A receiver that is another vector over the first operand's array.
    double e[] = {1, 2, 3};
    double f[] = {4, 5, 6};
    // Here the objects differ and only the array is shared, so comparing object addresses would
    // not reveal the overlap.
    NVector ve(3, 1, e), vf(3, 1, f), alias(3, 0, e);
    alias.Cross_Product(ve, vf);
    EXPECT_EQ(std::vector<double>(e, e + 3), (std::vector<double>{-3, 6, -3}));
}

// Just the first operand has a wrong length, and the call is made on the receiver, yet the report
// carries the first operand's class name.
TEST(NVectorCrossProduct, ReportNamesTheFirstOperand) {
    double a[] = {1, 2}, b[] = {4, 5, 6}, r[] = {7, 8, 9};
    Tagged va(2, 1, a, "First"), vb(3, 1, b, "Second"), receiver(3, 1, r, "Receiver");
    Capture capture;
    receiver.Cross_Product(va, vb);
    EXPECT_EQ(capture.err(),
              report("First::Cross_Product", "Shapes of specified vector are invalid."));
}

// ---------------------------------------------------------------------------------------
// Dot_Product

struct DotCase {
    const char* name;
    Layout first;
    Layout second;
    double expected;
};

// The first operand must have one row, the second one column, with equal lengths; a 1 x 1 vector
// fits either side. The sum is compared exactly: adding 1, 1e16, -1e16 from the last index down
// would give 1 instead of 0.
TEST(NVectorDotProduct, Accepted) {
    const DotCase cases[] = {
        {"row . column", row({1, 2, 3}), column({4, 5, 6}), 32.0},
        {"1 x 1 . 1 x 1", row({2}), row({3}), 6.0},
        {"-1 is also a product", row({1}), column({-1}), -1.0},
        // In increasing index order: (1 + 1e16) rounds to 1e16, minus 1e16 gives 0.
        {"summed in increasing index order", row({1, 1e16, -1e16}), column({1, 1, 1}), 0.0},
        {"1 x 0 . 0 x 1 holds no elements", {1, 0, {5, 6}}, {0, 1, {7, 8}}, 0.0},
    };
    for (const DotCase& c : cases) {
        SCOPED_TRACE(c.name);
        Wrapped first(c.first), second(c.second);
        Capture capture;
        EXPECT_EQ(NVector::Dot_Product(first.vector, second.vector), c.expected);
        EXPECT_EQ(capture.err(), "");
    }
}

// A refusal returns -1.0, which is also a valid product, so the captured report is what tells the
// two apart. The 0 x 0 case has as many elements as its partner, none, but is refused because it
// does not have one row.
TEST(NVectorDotProduct, Refused) {
    const DotCase cases[] = {
        {"column . column", column({1, 2, 3}), column({4, 5, 6}), -1.0},
        {"row . row", row({1, 2, 3}), row({4, 5, 6}), -1.0},
        {"lengths differ", row({1, 2, 3}), column({4, 5}), -1.0},
        {"row of 3 . 1 x 1", row({1, 2, 3}), row({4}), -1.0},
        {"1 x 0 . column of 3", {1, 0, {5}}, column({4, 5, 6}), -1.0},
        {"general first", {2, 2, {1, 2, 3, 4}}, column({4, 5}), -1.0},
        {"general second", row({1, 2}), {2, 2, {1, 2, 3, 4}}, -1.0},
        {"default-shaped first", {0, 0, {1}}, {0, 1, {2}}, -1.0},
    };
    for (const DotCase& c : cases) {
        SCOPED_TRACE(c.name);
        Wrapped first(c.first), second(c.second);
        Capture capture;
        EXPECT_EQ(NVector::Dot_Product(first.vector, second.vector), c.expected);
        EXPECT_EQ(capture.err(), kDotRefused);
    }
}

TEST(NVectorDotProduct, ReportNamesTheFirstOperand) {
    double a[] = {1, 2}, b[] = {4, 5, 6};
    Tagged first(2, 1, a, "First"), second(3, 0, b, "Second");
    Capture capture;
    EXPECT_EQ(NVector::Dot_Product(first, second), -1.0);
    EXPECT_EQ(capture.err(),
              report("First::Dot_Product", "Shapes of specified vector are invalid."));
}

// ---------------------------------------------------------------------------------------
// Range Copy

struct RangeCase {
    const char* name;
    int start;
    // Inclusive: start 1 and end 3 select three elements.
    int end;
    int pos;
    std::vector<double> expected;  // the receiver's storage afterwards (accepted cases)
};

// Source 1, 2, 3, 4, 5 and a receiver of five zeros, each followed by a guard value.
TEST(NVectorRangeCopy, Accepted) {
    // A range fits when pos plus its count stays within the receiver's length: 0 to 2 at position
    // 2 ends exactly at 5. With an empty range, position 5 is still accepted.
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
        EXPECT_EQ(receiver.storage, c.expected);
        EXPECT_EQ(source.storage, (std::vector<double>{1, 2, 3, 4, 5, -99}));
    }
}

TEST(NVectorRangeCopy, Refused) {
    // An empty range does not excuse a bad start or position: start 5 and position -1 are refused
    // although nothing would be copied. The last two cases mark a limit: from start 0, end INT_MIN
    // gives a difference that still fits an int and is accepted above, while from start 1 it falls
    // one below and is refused.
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
    // The value Copy returns, 0 for accepted and 1 for refused; the expected report is chosen from
    // it.
    int status;
    std::vector<double> expected;  // the receiver's storage afterwards
};

TEST(NVectorRangeCopy, ShapesAndVectorsWithoutElements) {
    // A general vector's length here is its number of rows, so a 2 x 3 receiver takes two elements
    // and refuses three, and even when accepted nothing is written to it. A source of length 0
    // refuses even an empty range, because start must lie below the length; a receiver of length 0
    // accepts one at position 0.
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
        int source_offset;  // where each vector starts in the shared array
        int receiver_offset;
        int start;
        int end;
        int pos;
        std::vector<double> expected;  // the shared array afterwards
    };
    // Both copy directions matter. Copying 0 to 2 onto position 1 in ascending order would smear
    // the first value into 1, 1, 1, 1; copying 1 to 3 onto position 0 in descending order would
    // give 4, 4, 4, 4.
    const OverlapCase cases[] = {
        {"same vector, forward", 0, 0, 0, 2, 1, {1, 1, 2, 3, 5, 6}},
        {"same vector, backward", 0, 0, 1, 3, 0, {2, 3, 4, 4, 5, 6}},
        {"receiver one element on", 0, 1, 0, 2, 0, {1, 1, 2, 3, 5, 6}},
        {"source one element on", 1, 0, 0, 2, 0, {2, 3, 4, 4, 5, 6}},
        {"receiver two on, far range", 0, 2, 1, 3, 1, {1, 2, 3, 2, 3, 4}},
    };
    for (const OverlapCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop so that each case starts from unchanged values.
        double shared[] = {1, 2, 3, 4, 5, 6};
        NVector source(4, 1, shared + c.source_offset);
        NVector receiver(4, 0, shared + c.receiver_offset);
        // With equal offsets the source object itself is the target, which tests a self-copy;
        // otherwise two separate vectors overlap in memory.
        NVector& target = c.source_offset == c.receiver_offset ? source : receiver;
        Capture capture;
        EXPECT_EQ(target.Copy(source, c.start, c.end, c.pos), 0);
        EXPECT_EQ(std::vector<double>(shared, shared + 6), c.expected);
        EXPECT_EQ(capture.err(), "");
    }
}

// Three elements do not fit into a receiver of length 2. Unlike the products, the range copy names
// the object it is called on.
TEST(NVectorRangeCopy, ReportNamesTheReceiver) {
    double a[] = {1, 2, 3}, b[] = {0, 0};
    Tagged source(3, 1, a, "Source"), receiver(2, 1, b, "Receiver");
    Capture capture;
    EXPECT_EQ(receiver.Copy(source, 0, 2, 0), 1);
    EXPECT_EQ(capture.err(), report("Receiver::Copy(NVector, int, int, int)",
                                    "Specified range or position is inappropriate."));
}

TEST(NVectorProducts, OwnedVectorsWithoutElementsAreNeverTouched) {
    // Zero-length owned buffers: any access is out of bounds (caught by the sanitizer).
    NVector empty_row(0, 1, nullptr), empty_column(0, 0, nullptr), flat(0, 1, nullptr);
    // Fatal on failure, because the calls below depend on flat being 3 x 0, a shape with three
    // rows and no elements.
    ASSERT_EQ(flat.Reshape(3, 0), 0);
    double values[] = {1, 2, 3};
    NVector v(3, 1, values);

    Capture capture;
    EXPECT_EQ(NVector::Dot_Product(empty_row, empty_column), 0.0);
    v.Cross_Product(flat, v);
    // A 3 x 0 receiver counts as general, so this call neither writes nor reports.
    flat.Cross_Product(v, v);
    EXPECT_EQ(v.Copy(flat, 0, 0, 0), 1);
    EXPECT_EQ(flat.Copy(v, 0, 0, 0), 1);
    // Start 1 and end 0 form an empty range, which fits even a receiver of length 0.
    EXPECT_EQ(flat.Copy(v, 1, 0, 0), 0);
    // Reports accumulate in call order: the refused cross product, then the two refused copies.
    // The other three calls must add nothing.
    EXPECT_EQ(capture.err(), kCrossRefused + kCopyRefused + kCopyRefused);
    EXPECT_EQ(std::vector<double>(values, values + 3), (std::vector<double>{1, 2, 3}));
}

}  // namespace

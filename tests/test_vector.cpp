// SPDX-License-Identifier: MIT
// NVector: construction, ownership, copies, Norm and deletion through the base class.
#include <gtest/gtest.h>

#include <NObject.h>
#include <NVector.h>

#include <climits>
#include <cmath>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "model/texts.h"
#include "support/capture.h"

using Norvalin::NMatrix;
using Norvalin::NObject;
using Norvalin::NVector;
using norvalin_model::report;
using norvalin_test::Capture;

namespace {

// Checks which shape, buffer and owner an NVector has after construction, copying, assignment and
// deletion, and which elements Norm reads once the vector is reshaped. Construction and Norm are
// driven by tables, with a new vector for each case. Ownership is judged from the data pointer
// together with owns_data: a wrapping vector points at the caller's array, an owning one has a
// buffer of its own. A Capture is opened before the calls whose reports are compared, and the
// whole text must match, so an extra report fails too.
const std::string kInvalidType = report("NVector::NVector", "Specified vector type is invalid.");

struct ConstructorCase {
    const char* name;
    int length;
    // 0 makes a column and 1 a row. Other codes are reported and fall back to a row, so code 2
    // with length 3 gives 1 x 3.
    int orientation;
    bool wrap;  // over a caller's array, else a null array (owned buffer)
    // The expected shape keeps a negative length as it was given: -2 as a column over an array is
    // -2 x 1.
    int rows;
    int columns;
    bool reported;
};

TEST(NVectorConstruction, ShapeOwnershipAndReport) {
    const ConstructorCase cases[] = {
        {"column over array", 3, 0, true, 3, 1, false},
        {"row over array", 3, 1, true, 1, 3, false},
        {"column owned", 3, 0, false, 3, 1, false},
        {"row owned", 3, 1, false, 1, 3, false},
        {"1 x 1 from code 0", 1, 0, true, 1, 1, false},
        {"1 x 1 from code 1", 1, 1, true, 1, 1, false},
        {"empty column owned", 0, 0, false, 0, 1, false},
        {"empty row over array", 0, 1, true, 1, 0, false},
        {"negative length column over array", -2, 0, true, -2, 1, false},
        {"code 2 over array", 3, 2, true, 1, 3, true},
        {"code -1 owned", 3, -1, false, 1, 3, true},
        {"code INT_MAX", 3, INT_MAX, true, 1, 3, true},
        {"code INT_MIN", 3, INT_MIN, true, 1, 3, true},
    };
    for (const ConstructorCase& c : cases) {
        SCOPED_TRACE(c.name);
        double array[] = {1.5, 2.5, 3.5};
        Capture capture;
        NVector v(c.length, c.orientation, c.wrap ? array : nullptr);
        EXPECT_EQ(v.rows, c.rows);
        EXPECT_EQ(v.columns, c.columns);
        EXPECT_EQ(v.class_name, "NVector");
        EXPECT_EQ(v.object_name, "");
        EXPECT_EQ(v.owns_data, !c.wrap);
        if (c.wrap) {
            EXPECT_EQ(v.data, array);
        } else {
            // This covers the empty column too: an owned buffer of length zero still has a
            // non-null address, unlike the default vector's.
            EXPECT_NE(v.data, nullptr);
        }
        EXPECT_EQ(capture.err(), c.reported ? kInvalidType : "");
        EXPECT_EQ(capture.out(), "");
        // Wrapping copies and writes nothing.
        EXPECT_EQ(array[0], 1.5);
        EXPECT_EQ(array[2], 3.5);
    }
}

TEST(NVectorConstruction, DefaultIsEmptyWithoutBuffer) {
    Capture capture;
    NVector v;
    EXPECT_EQ(v.rows, 0);
    EXPECT_EQ(v.columns, 0);
    EXPECT_EQ(v.data, nullptr);
    EXPECT_FALSE(v.owns_data);
    EXPECT_EQ(v.class_name, "NVector");
    EXPECT_EQ(v.ToString(), "Class Name: NVector\nObject Name: \nMatrix Size: (0,0)\n");
    // There is no buffer here at all, so Norm must return 0.0 without touching data.
    EXPECT_EQ(v.Norm(), 0.0);
    EXPECT_EQ(capture.err(), "");
}

// Without an array the constructor has to allocate, and a negative length makes that fail with an
// exception rather than a report. Over a caller's array the same kind of length is accepted, as
// the construction table shows. EXPECT_THROW also accepts types derived from std::bad_alloc.
TEST(NVectorConstruction, NegativeLengthWithoutArrayThrowsBadAlloc) {
    Capture capture;
    EXPECT_THROW(NVector(-1, 1, nullptr), std::bad_alloc);
    EXPECT_THROW(NVector(-1, 0, nullptr), std::bad_alloc);
    EXPECT_EQ(capture.err(), "");
}

TEST(NVectorCopies, CopyConstructionOwnsAnIndependentBuffer) {
    double array[] = {1, 2, 3, 4, 5, 6};
    NVector source(6, 1, array);
    source.Object_Name("source");
    // Reshaping first makes the copy prove that it takes the current 3 x 2 shape and not the 1 x 6
    // shape of construction.
    source.Reshape(3, 2);

    NVector copy(source);
    EXPECT_EQ(copy.rows, 3);
    EXPECT_EQ(copy.columns, 2);
    EXPECT_EQ(copy.class_name, "NVector");
    // The object name is not copied, although the source was given one; only shape and elements
    // carry over.
    EXPECT_EQ(copy.object_name, "");
    EXPECT_TRUE(copy.owns_data);
    ASSERT_NE(copy.data, array);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(copy.data[i], array[i]) << i;
    }
    copy.data[0] = 9;
    EXPECT_EQ(array[0], 1);

    const NVector empty;
    // An empty source has no buffer to duplicate, so the copy has a null pointer and owns nothing.
    const NVector empty_copy(empty);
    EXPECT_EQ(empty_copy.data, nullptr);
    EXPECT_FALSE(empty_copy.owns_data);
}

TEST(NVectorCopies, AssignmentCopiesElementsOnlyBetweenEqualShapes) {
    double target_array[] = {0, 0, 0};
    NVector target(3, 0, target_array);
    NVector same_shape(3, 0, nullptr);
    same_shape.data[0] = 7;
    same_shape.data[1] = 8;
    same_shape.data[2] = 9;
    NVector row(3, 1, nullptr);
    row.Fill(5);

    Capture capture;
    target = same_shape;
    EXPECT_EQ(capture.err(), "");
    // The receiver keeps its own (wrapped) buffer and receives the elements.
    EXPECT_EQ(target.data, target_array);
    EXPECT_EQ(target_array[0], 7);
    EXPECT_EQ(target_array[2], 9);

    // Both sides hold three elements, so a check of the count alone would let this through. The
    // shapes must be equal, and after the report the target keeps its shape and its 7, 8, 9.
    target = row;  // 1 x 3 into 3 x 1
    EXPECT_EQ(capture.err(),
              report("NVector::operator=", "The sizes of two matrixes are not consistent."));
    EXPECT_EQ(target.rows, 3);
    EXPECT_EQ(target.columns, 1);
    EXPECT_EQ(target_array[1], 8);

    // From a matrix of the same shape, through NMatrix's assignment.
    double m_array[] = {4, 5, 6};
    const NMatrix m(3, 1, m_array);
    target = m;
    EXPECT_EQ(target_array[0], 4);
    EXPECT_EQ(target_array[2], 6);
    EXPECT_EQ(target.class_name, "NVector");
}

TEST(NVectorCopies, WholeCopyTakesTheSourceShape) {
    double array[] = {1, 2, 3};
    NVector target(3, 1, array);
    double source_array[] = {4, 5, 6, 7};
    NVector source(4, 0, source_array);
    // The source differs from the target in shape and in count, four elements against three, so
    // Copy cannot reuse the wrapped array and must give the target an owned buffer. Assignment
    // would refuse these operands.
    source.Reshape(2, 2);

    Capture capture;
    EXPECT_EQ(target.Copy(source), 0);
    EXPECT_EQ(capture.err(), "");
    EXPECT_EQ(target.rows, 2);
    EXPECT_EQ(target.columns, 2);
    EXPECT_TRUE(target.owns_data);
    EXPECT_NE(target.data, array);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(target.data[i], source_array[i]) << i;
    }
    EXPECT_EQ(target.class_name, "NVector");
    // The array it wrapped before is left to its owner, unchanged.
    EXPECT_EQ(array[0], 1);
    EXPECT_EQ(array[2], 3);
}

struct NormCase {
    const char* name;
    // The extra values are nonzero, so reading past the vector's elements would show up in the
    // norm.
    std::vector<double> storage;  // the vector's elements followed by unrelated values
    int length;                   // length given to the constructor (orientation 1)
    int rows;                     // shape after Reshape
    int columns;
    double norm;
};

TEST(NVectorNorm, ReadsTheLengthRuleAndTheFirstColumn) {
    // A single row is read along its columns, other shapes down their first column, in steps of
    // the column count. For 3 x 2 that is data[0], data[2] and data[4]: 1 + 4 + 4 = 9, norm 3. A
    // shape with a zero or negative dimension gives 0.0, even -2 x -3, whose product is a positive
    // 6.
    const NormCase cases[] = {
        {"row 3, 4", {3, 4}, 2, 1, 2, 5.0},
        {"column 3, 4", {3, 4}, 2, 2, 1, 5.0},
        {"1 x 1", {-2}, 1, 1, 1, 2.0},
        {"2 x 2 reads data[0], data[2]", {1, 2, 3, 4}, 4, 2, 2, std::sqrt(10.0)},
        {"3 x 2 reads its first column", {1, 50, 2, 60, 2, 70}, 6, 3, 2, 3.0},
        {"2 x 3 reads data[0], data[3]", {3, 9, 9, 4, 9, 9}, 6, 2, 3, 5.0},
        {"1 x 0", {6, 7, 8}, 0, 1, 0, 0.0},
        {"0 x 1", {6, 7, 8}, 0, 0, 1, 0.0},
        {"3 x 0 holds no elements", {6, 7, 8}, 0, 3, 0, 0.0},
        {"0 x 3", {6, 7, 8}, 0, 0, 3, 0.0},
        {"negative length", {6, 7, 8}, -3, 1, -3, 0.0},
        {"-3 x 1", {6, 7, 8}, -3, -3, 1, 0.0},
        {"-2 x -3 of 6 elements", {6, 7, 8, 9, 10, 11}, 6, -2, -3, 0.0},
    };
    for (const NormCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> storage = c.storage;
        Capture capture;
        NVector v(c.length, 1, storage.data());
        // In each case rows times columns equals the constructor's length, for example -3 = 1 x
        // -3, so Reshape has to accept the shape. If it failed, Norm would be tested on the wrong
        // one.
        ASSERT_EQ(v.Reshape(c.rows, c.columns), 0);
        EXPECT_EQ(v.Norm(), c.norm);
        // The vector wraps this copy of the case's values, so a write by Reshape or Norm would
        // appear here.
        EXPECT_EQ(storage, c.storage);
        EXPECT_EQ(capture.err(), "");
    }
}

TEST(NVectorNorm, OwnedEmptyBufferIsNeverRead) {
    // A zero-length owned buffer: any read is out of bounds (caught by the sanitizer).
    NVector v(0, 1, nullptr);
    ASSERT_NE(v.data, nullptr);
    EXPECT_EQ(v.Norm(), 0.0);
    // Three rows but still no elements: a loop guided by the row count alone would read from the
    // empty buffer.
    ASSERT_EQ(v.Reshape(3, 0), 0);
    EXPECT_EQ(v.Norm(), 0.0);
}

// Deleting a derived object through a base pointer is undefined without a virtual destructor, so
// the condition is checked at compile time, before the test below relies on it.
static_assert(std::has_virtual_destructor_v<NObject>);

TEST(NVectorLifetime, DeleteThroughNObjectReleasesOwnedAndSparesWrapped) {
    // An owned buffer must be released (a leak fails the suite under LeakSanitizer).
    NObject* owned = new NVector(1000, 0, nullptr);
    const auto* as_vector = dynamic_cast<NVector*>(owned);
    ASSERT_NE(as_vector, nullptr);
    EXPECT_TRUE(as_vector->owns_data);
    EXPECT_EQ(owned->ToString(), "Class Name: NVector\nObject Name: \nMatrix Size: (1000,1)\n");
    // as_vector points at the same object and must not be used after this.
    delete owned;

    // A wrapped array stays the caller's: intact and usable after the vector is gone.
    double array[] = {4, 3, 8};
    NObject* wrapped = new NVector(3, 0, array);
    wrapped->Object_Name("vec1");
    delete wrapped;
    EXPECT_EQ(array[0], 4);
    EXPECT_EQ(array[1], 3);
    EXPECT_EQ(array[2], 8);
}

}  // namespace

// SPDX-License-Identifier: MIT
// The copy constructor and assignment: owned buffers, names, refused shapes.
#include <gtest/gtest.h>

#include <NMatrix.h>
#include <NVector.h>

#include <ostream>
#include <string>
#include <vector>

#include "model/texts.h"
#include "support/allocations.h"
#include "support/capture.h"
#include "support/elements.h"
#include "test_copy.h"

using Norvalin::NVector;
using norvalin_copy_test::counting_matrix;
using norvalin_copy_test::elements;
using norvalin_copy_test::NMatrix;
using norvalin_model::report;
using norvalin_test::ArrayAllocations;
using norvalin_test::Capture;
using norvalin_test::SameBits;

namespace {

// The tests build matrices by copy construction and by assignment, then check who owns which
// buffer, which names are kept and what is reported. Construction gives the copy its own buffer
// and no object name, whereas assignment keeps the receiver's buffer and name and goes through the
// virtual Copy when the shapes agree. When they differ, the receiver stays unchanged, this report
// is written once, and the assignment's result holds the receiver's old elements. CopyCounter
// shows whether Copy was reached.
const std::string kAssignRefused =
    report("NMatrix::operator=", "The sizes of two matrixes are not consistent.");

/// Counts the calls of the virtual Copy that operator= makes.
class CopyCounter : public NMatrix {
  public:
    CopyCounter(int rows, int columns, double* array) : NMatrix(rows, columns, array) {}
    int Copy(const NMatrix& source) override {
        ++copies;
        // Forwards to the base class so that the elements really are copied and the tests can
        // check values as well as the count.
        return NMatrix::Copy(source);
    }
    int copies = 0;
};

}  // namespace

TEST(CopyConstructor, OwnsItsBufferAndTakesNoName) {
    double a[4] = {1, 2, 3, 4};
    NMatrix named(2, 2, a);
    named.Object_Name("named");
    double v[3] = {5, 6, 7};
    NVector vector(3, 0, v);
    vector.Object_Name("vec");
    // Going through base pointers copies the vector as a plain NMatrix, which is why class_name is
    // expected to be "NMatrix" for both sources.
    for (const NMatrix* source :
         {static_cast<const NMatrix*>(&named), static_cast<const NMatrix*>(&vector)}) {
        NMatrix copy(*source);
        EXPECT_EQ(copy.rows, source->rows);
        EXPECT_EQ(copy.columns, source->columns);
        EXPECT_TRUE(copy.owns_data);
        EXPECT_NE(copy.data, source->data);
        EXPECT_TRUE(SameBits(copy.data, elements(*source)));
        EXPECT_EQ(copy.class_name, "NMatrix");
        EXPECT_EQ(copy.object_name, "");
        // Overwrites the copy with zeros; if it shared a buffer with its source, the checks of a
        // and v after the loop would fail.
        copy.Fill(0.0);
    }
    EXPECT_TRUE(SameBits(a, std::vector<double>{1, 2, 3, 4}));
    EXPECT_TRUE(SameBits(v, std::vector<double>{5, 6, 7}));
}

TEST(CopyConstructor, EmptySources) {
    ArrayAllocations allocations;
    const NMatrix none;
    const NMatrix from_none(none);
    EXPECT_EQ(from_none.data, nullptr);
    EXPECT_FALSE(from_none.owns_data);
    EXPECT_EQ(from_none.rows, 0);
    EXPECT_EQ(from_none.columns, 0);
    // Read before zero_rows is built, because a matrix made with a null array gets a buffer of its
    // own even when it has no elements.
    EXPECT_EQ(allocations.allocations(), 0);

    const NMatrix zero_rows(0, 4, nullptr);
    const NMatrix from_zero_rows(zero_rows);
    EXPECT_NE(from_zero_rows.data, nullptr);
    // 0 x 4 has no elements, yet each matrix holds its own allocation: new[] of length zero
    // returns a non-null pointer distinct from other live ones.
    EXPECT_NE(from_zero_rows.data, zero_rows.data);
    EXPECT_TRUE(from_zero_rows.owns_data);
    EXPECT_EQ(from_zero_rows.rows, 0);
    EXPECT_EQ(from_zero_rows.columns, 4);
}

TEST(Assignment, SameShapeCopiesThroughCopyAndReturnsASeparateCopy) {
    double a[9] = {};
    CopyCounter receiver(3, 3, a);
    receiver.Object_Name("receiver");
    NMatrix source = counting_matrix(3, 3);
    source.Object_Name("source");
    Capture capture;
    // CopyCounter's implicit operator= hides the one in NMatrix, so the assignment from a plain
    // NMatrix has to go through a base reference.
    NMatrix& as_matrix = receiver;
    const NMatrix result = (as_matrix = source);
    // One call shows that operator= dispatches virtually to the override, and that building the
    // result does not call Copy on the receiver again.
    EXPECT_EQ(receiver.copies, 1);
    EXPECT_EQ(capture.err(), "");
    EXPECT_EQ(receiver.data, a);
    EXPECT_FALSE(receiver.owns_data);
    EXPECT_TRUE(SameBits(a, elements(source)));
    EXPECT_EQ(receiver.object_name, "receiver");

    EXPECT_EQ(result.rows, 3);
    EXPECT_EQ(result.columns, 3);
    EXPECT_TRUE(result.owns_data);
    EXPECT_NE(result.data, a);
    EXPECT_NE(result.data, source.data);
    EXPECT_TRUE(SameBits(result.data, elements(source)));
    EXPECT_EQ(result.class_name, "NMatrix");
    EXPECT_EQ(result.object_name, "");
}

TEST(Assignment, DefaultOntoDefaultGivesACopyWithoutBuffer) {
    NMatrix receiver;
    const NMatrix source;
    Capture capture;
    const NMatrix result = (receiver = source);
    EXPECT_EQ(result.data, nullptr);
    EXPECT_FALSE(result.owns_data);
    // Both are 0 x 0, so the shapes agree and nothing is reported; the receiver gets no empty
    // buffer, as it would from Copy after a shape change.
    EXPECT_EQ(receiver.data, nullptr);
    EXPECT_EQ(capture.err(), "");
}

// One refused assignment: the two shapes, the kind of receiver and the exact text expected on the
// error stream.
struct MismatchCase {
    const char* label;
    int receiver_rows, receiver_columns, source_rows, source_columns;
    bool vector_receiver;  // a row vector of receiver_columns elements
    std::string expected_report;
};

void PrintTo(const MismatchCase& c, std::ostream* os) {
    *os << c.label;
}

class AssignmentMismatch : public ::testing::TestWithParam<MismatchCase> {};

TEST_P(AssignmentMismatch, ReportsOnceAndLeavesTheReceiverUnchanged) {
    const MismatchCase& c = GetParam();
    std::vector<double> a(static_cast<std::size_t>(c.receiver_rows * c.receiver_columns));
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Receiver elements start at 10 and source elements at -1; the largest source here has 6
        // elements, -1 to 4, so the ranges never meet and even one copied element would show.
        a[i] = 10.0 + static_cast<double>(i);
    }
    const std::vector<double> before = a;
    // All three objects wrap the same array, and only the one picked below is assigned to; the
    // array must outlive them, as none of them owns it.
    NMatrix matrix_receiver(c.receiver_rows, c.receiver_columns, a.data());
    NVector vector_receiver(c.receiver_columns, 1, a.data());
    CopyCounter counter(c.receiver_rows, c.receiver_columns, a.data());
    // The conditional needs one common type, hence the casts to NMatrix&. The vector case still
    // expects NVector in the report, although it is assigned through the base.
    NMatrix& receiver =
        c.vector_receiver ? static_cast<NMatrix&>(vector_receiver) : static_cast<NMatrix&>(counter);
    receiver.Object_Name("receiver");
    const NMatrix source = counting_matrix(c.source_rows, c.source_columns, -1.0);

    Capture capture;
    const NMatrix result = (receiver = source);
    EXPECT_EQ(capture.err(), c.expected_report);
    EXPECT_EQ(capture.out(), "");
    // With the counter as receiver, zero shows that the shapes are checked before the virtual Copy
    // is called.
    EXPECT_EQ(counter.copies, 0);
    EXPECT_EQ(receiver.rows, c.receiver_rows);
    EXPECT_EQ(receiver.columns, c.receiver_columns);
    EXPECT_EQ(receiver.data, a.data());
    EXPECT_FALSE(receiver.owns_data);
    EXPECT_TRUE(SameBits(a.data(), before));

    // A refused assignment yields a copy of the receiver, not of the source: its shape and its old
    // elements, in a separate owned buffer.
    EXPECT_EQ(result.rows, c.receiver_rows);
    EXPECT_EQ(result.columns, c.receiver_columns);
    EXPECT_TRUE(result.owns_data);
    EXPECT_NE(result.data, a.data());
    EXPECT_TRUE(SameBits(result.data, before));
    EXPECT_EQ(result.class_name, "NMatrix");
    EXPECT_EQ(result.object_name, "");
}

// Rows and columns must each agree. 2 x 3 against 1 x 6 has 6 elements on both sides and is still
// refused, as is the transposed 3 x 2.
INSTANTIATE_TEST_SUITE_P(
    Shapes, AssignmentMismatch,
    ::testing::Values(MismatchCase{"smaller", 3, 3, 2, 2, false, kAssignRefused},
                      MismatchCase{"rows_differ", 3, 3, 2, 3, false, kAssignRefused},
                      MismatchCase{"columns_differ", 3, 3, 3, 2, false, kAssignRefused},
                      MismatchCase{"transposed", 2, 3, 3, 2, false, kAssignRefused},
                      MismatchCase{"same_count", 2, 3, 1, 6, false, kAssignRefused},
                      MismatchCase{"vector_receiver", 1, 3, 3, 1, true,
                                   report("NVector::operator=",
                                          "The sizes of two matrixes are not consistent.")}),
    [](const ::testing::TestParamInfo<MismatchCase>& info) { return info.param.label; });

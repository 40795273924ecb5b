// SPDX-License-Identifier: MIT
// Construction by shape and by literal, and moves, which never throw and allocate as before.
#include <gtest/gtest.h>

#include <NMatrix.h>
#include <NVector.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "model/texts.h"
#include "support/allocations.h"
#include "support/capture.h"
#include "support/elements.h"

using Norvalin::NMatrix;
using Norvalin::NVector;
using norvalin_model::report;
using norvalin_test::Capture;
using norvalin_test::SameBits;

// Moves never throw, so containers move matrices instead of copying them.
static_assert(std::is_nothrow_move_constructible_v<NMatrix>);
// Checked separately for the derived class: without a move constructor of its own it could fall
// back to copying, which allocates and may throw.
static_assert(std::is_nothrow_move_constructible_v<NVector>);
// A shape is never taken implicitly: `m = {2, 3}` does not compile.
static_assert(!std::is_convertible_v<std::pair<int, int>, NMatrix>);

namespace {

using norvalin_model::kRagged;

TEST(Construction, ShapeGivesZeroFilledOwnedBuffer) {
    // Must be in place before m is built: the fill pattern makes an element that the constructor
    // failed to zero show up in the comparison with 0.0.
    norvalin_test::ArrayAllocations allocations;  // fills new buffers with 0xa5 bytes
    const NMatrix m(2, 3);
    EXPECT_EQ(allocations.allocations(), 1);
    EXPECT_EQ(m.Row(), 2);
    EXPECT_EQ(m.Column(), 3);
    EXPECT_TRUE(m.owns_data);
    EXPECT_EQ(m.class_name, "NMatrix");
    EXPECT_TRUE(SameBits(m.data, std::vector<double>(6, 0.0)));

    // Two negative dimensions allocate their product, and those elements are defined.
    const NMatrix negative(-2, -3);
    EXPECT_EQ(negative.Row(), -2);
    EXPECT_TRUE(SameBits(negative.data, std::vector<double>(6, 0.0)));
    // Neither shape has a usable product: INT_MAX * 2 does not fit in an int, and -1 * 3 is
    // negative. Both must throw, unlike -2 x -3 above, whose product is 6.
    EXPECT_THROW(NMatrix(INT_MAX, 2), std::bad_array_new_length);
    EXPECT_THROW(NMatrix(-1, 3), std::bad_array_new_length);
}

// The matrix is built through a function so that construction happens inside the Capture of the
// loop, where any report it prints is seen. has_buffer is the expected answer both for a non-null
// data pointer and for owns_data.
struct BraceCase {
    const char* what;
    std::function<NMatrix()> make;
    int rows, columns;
    std::vector<double> values;
    bool has_buffer;
};

TEST(Construction, BracesChooseShapeOrLiteral) {
    const BraceCase cases[] = {
        {"{2, 3}: the shape",
         [] {
             // One level of braces holding two ints picks the constructor that takes a shape, so
             // the numbers are dimensions and the elements are zero.
             return NMatrix{2, 3};
         },
         2, 3, std::vector<double>(6, 0.0), true},
        {"{{2, 3}}: one row",
         [] {
             // The extra level of braces turns the same two numbers into elements: the outer list
             // holds the rows, here just one.
             return NMatrix{{2, 3}};
         },
         1,
         2,
         {2, 3},
         true},
        {"{{1, 2, 3}, {4, 5, 6}}",
         [] {
             return NMatrix{{1, 2, 3}, {4, 5, 6}};
         },
         2,
         3,
         {1, 2, 3, 4, 5, 6},
         true},
        {"{{1}, {2}}: a column",
         [] {
             // Two inner lists of one element each make two rows, so this is 2 x 1, not the 1 x 2
             // of {{2, 3}}.
             return NMatrix{{1}, {2}};
         },
         2,
         1,
         {1, 2},
         true},
        {"{{-0.0, 0.5}}",
         [] {
             return NMatrix{{-0.0, 0.5}};
         },
         1,
         2,
         {-0.0, 0.5},
         true},
        {"{}: the default matrix", [] { return NMatrix{}; }, 0, 0, {}, false},
        {"{{}}: one empty row", [] { return NMatrix{{}}; }, 1, 0, {}, true},
        {"{1, 1, nullptr}: three arguments, owned",
         [] {
             // A null array pointer does not give a matrix without a buffer: it allocates one of
             // its own. No element values are listed for this case.
             return NMatrix{1, 1, nullptr};
         },
         1,
         1,
         {},
         true},
    };
    for (const BraceCase& c : cases) {
        Capture io;
        const NMatrix m = c.make();
        EXPECT_EQ(m.rows, c.rows) << c.what;
        EXPECT_EQ(m.columns, c.columns) << c.what;
        EXPECT_EQ(m.data != nullptr, c.has_buffer) << c.what;
        EXPECT_EQ(m.owns_data, c.has_buffer) << c.what;
        EXPECT_EQ(m.class_name, "NMatrix") << c.what;
        EXPECT_TRUE(SameBits(m.data, c.values)) << c.what;
        EXPECT_EQ(io.err(), "") << c.what;
    }
}

// An uneven literal is reported but not refused. The widest row, {2, 3, 4}, sets 3 columns, and
// shorter rows are filled on the right: {1} becomes 1, 0, 0 and {} becomes three zeros.
TEST(Construction, RaggedLiteralReportsAndPadsWithZeros) {
    Capture io;
    const NMatrix m{{1}, {2, 3, 4}, {}, {5, 6}};
    EXPECT_EQ(io.err(), report("NMatrix::NMatrix", kRagged));
    EXPECT_EQ(m.rows, 4);
    EXPECT_EQ(m.columns, 3);
    EXPECT_TRUE(m.owns_data);
    EXPECT_TRUE(SameBits(m.data, {1, 0, 0, 2, 3, 4, 0, 0, 0, 5, 6, 0}));
}

TEST(Move, TakesBufferShapeAndNameAndEmptiesTheSource) {
    double array[] = {1, 2, 3, 4, 5, 6};
    struct Source {
        const char* what;
        std::function<NMatrix*()> make;
    };
    // Owned, wrapped and vector sources differ in what a move must carry over: the owned flag has
    // to travel with the buffer, or it would be released twice or not at all.
    const Source sources[] = {
        {"owned matrix",
         [] {
             return new NMatrix{{1, 2, 3}, {4, 5, 6}};
         }},
        {"wrapped matrix", [&] { return new NMatrix(2, 3, array); }},
        {"vector", [&] { return new NVector(6, 0, array); }},
    };
    for (const Source& s : sources) {
        // The vector is held and deleted through a pointer to its base class, which relies on
        // NMatrix having a virtual destructor.
        std::unique_ptr<NMatrix> source(s.make());
        source->Object_Name("m");
        // These values are noted before the move, because the source no longer has them
        // afterwards.
        const double* buffer = source->data;
        const bool owned = source->owns_data;
        const int rows = source->rows;
        const std::string source_class = source->class_name;
        norvalin_test::ArrayAllocations allocations;
        // The target type is NMatrix even when the source is a vector, so moved gets the class
        // name NMatrix while the source keeps its own.
        const NMatrix moved(std::move(*source));
        EXPECT_EQ(allocations.allocations(), 0) << s.what;
        EXPECT_EQ(allocations.releases(), 0) << s.what;
        EXPECT_EQ(moved.data, buffer) << s.what;
        EXPECT_EQ(moved.owns_data, owned) << s.what;
        EXPECT_EQ(moved.rows, rows) << s.what;
        EXPECT_EQ(moved.class_name, "NMatrix") << s.what;
        EXPECT_EQ(moved.object_name, "m") << s.what;
        EXPECT_EQ(source->data, nullptr) << s.what;
        EXPECT_FALSE(source->owns_data) << s.what;
        EXPECT_EQ(source->rows, 0) << s.what;
        EXPECT_EQ(source->columns, 0) << s.what;
        EXPECT_EQ(source->object_name, "") << s.what;
        EXPECT_EQ(source->class_name, source_class) << s.what;
        // The emptied source is a usable matrix.
        EXPECT_EQ(source->Fill(1.0), 1) << s.what;
        // A receiver emptied by the move takes the shape of what is copied into it, 1 x 2. Had it
        // kept its pointer to the wrapped array, this copy of zeros could have reached array,
        // which the check after the loop would notice.
        EXPECT_EQ(source->Copy(NMatrix(1, 2)), 0) << s.what;
        EXPECT_EQ(source->Column(), 2) << s.what;
    }
    EXPECT_EQ(array[0], 1.0);  // wrapped arrays are neither released nor written

    NVector column(3, 0, array);
    column.Object_Name("v");
    // Moving as an NVector, not through the base class, keeps the class name NVector.
    const NVector moved(std::move(column));
    EXPECT_EQ(moved.class_name, "NVector");
    EXPECT_EQ(moved.object_name, "v");
    EXPECT_EQ(moved.data, array);
    EXPECT_EQ(moved.rows, 3);
    EXPECT_EQ(column.data, nullptr);
}

/// Buffers allocated and released by each form: the moving constructor must not replace a
/// copy that the specified forms make, nor add one.
TEST(Move, OperatorsAndAssignmentAllocateAsBefore) {
    // Shared by all the forms below, which leave a and b unchanged. target already has the shape
    // of a, so assigning to it needs no new buffer.
    NMatrix a{{1, 2}, {3, 4}}, b{{5, 6}, {7, 8}}, target(2, 2);
    struct Form {
        const char* what;
        std::function<NMatrix()> run;
        int allocations;
        std::vector<double> result;
    };
    // The count covers the returned matrix and any temporary. For a * b + a it is 2: the product
    // {19, 22, 43, 50} is a temporary, and adding a gives {20, 24, 46, 54}.
    const Form forms[] = {
        {"a + b", [&] { return a + b; }, 1, {6, 8, 10, 12}},
        {"a - b", [&] { return a - b; }, 1, {-4, -4, -4, -4}},
        {"a * b", [&] { return a * b; }, 1, {19, 22, 43, 50}},
        {"2.0 * a", [&] { return 2.0 * a; }, 1, {2, 4, 6, 8}},
        {"a * 2.0", [&] { return a * 2.0; }, 1, {2, 4, 6, 8}},
        {"target = a: a copy of the receiver", [&] { return target = a; }, 1, {1, 2, 3, 4}},
        {"a * b + a", [&] { return a * b + a; }, 2, {20, 24, 46, 54}},
        {"-a", [&] { return -a; }, 1, {-1, -2, -3, -4}},
        {"a.Transpose()", [&] { return a.Transpose(); }, 1, {1, 3, 2, 4}},
        {"NMatrix::Identity(2)", [] { return NMatrix::Identity(2); }, 1, {1, 0, 0, 1}},
    };
    for (const Form& f : forms) {
        norvalin_test::ArrayAllocations allocations;
        const NMatrix r = f.run();
        EXPECT_EQ(allocations.allocations(), f.allocations) << f.what;
        // Every buffer but the one held by r must be gone by now, so one allocation means no
        // release and two mean one.
        EXPECT_EQ(allocations.releases(), f.allocations - 1) << f.what;
        EXPECT_TRUE(r.owns_data) << f.what;
        // The result must have storage of its own, so later writes to it cannot reach a or target.
        EXPECT_NE(r.data, a.data) << f.what;
        EXPECT_NE(r.data, target.data) << f.what;
        EXPECT_EQ(r.object_name, "") << f.what;
        EXPECT_TRUE(SameBits(r.data, f.result)) << f.what;
    }
}

}  // namespace

// SPDX-License-Identifier: MIT
// Copy: buffers and names, sources too large to allocate, a failed allocation.
#include <gtest/gtest.h>

#include <NMatrix.h>
#include <NVector.h>

#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "support/allocations.h"
#include "support/capture.h"
#include "support/elements.h"
#include "test_copy.h"

using Norvalin::NVector;
using norvalin_copy_test::counting_matrix;
using norvalin_copy_test::elements;
using norvalin_copy_test::NMatrix;
using norvalin_test::ArrayAllocations;
using norvalin_test::Capture;
using norvalin_test::SameBits;

// The tests call Copy on receivers that either wrap a caller's array or own a buffer, then compare
// the data pointer, owns_data, the shape and the element bits with what was recorded before the
// call. Equal shapes write in place, while a shape change gives the receiver a new buffer that it
// owns. An ArrayAllocations object counts array allocations and releases during its lifetime, so
// where it is constructed decides whose work is counted. The last tests make Copy throw and check
// that the receiver is left as it was.
TEST(Copy, SameShapeWritesIntoTheWrappedArray) {
    const NMatrix source = counting_matrix(3, 3);
    double a[9] = {};
    NMatrix receiver(3, 3, a);
    ArrayAllocations allocations;
    Capture capture;
    EXPECT_EQ(receiver.Copy(source), 0);
    EXPECT_EQ(receiver.data, a);
    EXPECT_FALSE(receiver.owns_data);
    EXPECT_TRUE(SameBits(a, elements(source)));
    EXPECT_EQ(allocations.allocations(), 0);
    EXPECT_EQ(capture.err() + capture.out(), "");
}

TEST(Copy, ShapeChangeReplacesAnOwnedBuffer) {
    double s[4] = {1, 2, 3, 4};
    NMatrix source(2, 2, s);
    source.Object_Name("source");
    NMatrix receiver(3, 3, nullptr);
    receiver.Object_Name("receiver");
    // Saved before the call, because Copy replaces receiver.data; afterwards it serves only as an
    // address to look up among the releases.
    const double* old_buffer = receiver.data;
    // Constructed after both matrices, so the one allocation and one release counted below belong
    // to Copy alone.
    ArrayAllocations allocations;
    EXPECT_EQ(receiver.Copy(source), 0);
    EXPECT_EQ(allocations.allocations(), 1);
    EXPECT_EQ(allocations.releases(), 1);
    EXPECT_TRUE(allocations.released(old_buffer));
    EXPECT_EQ(receiver.rows, 2);
    EXPECT_EQ(receiver.columns, 2);
    EXPECT_TRUE(receiver.owns_data);
    EXPECT_NE(receiver.data, s);
    EXPECT_TRUE(SameBits(receiver.data, s, 4));
    EXPECT_EQ(receiver.object_name, "receiver");
    EXPECT_EQ(receiver.class_name, "NMatrix");
}

TEST(Copy, ShapeChangeLeavesTheWrappedArrayToItsOwner) {
    double s[4] = {1, 2, 3, 4};
    NMatrix source(2, 2, s);
    double a[9] = {9, 8, 7, 6, 5, 4, 3, 2, 1};
    // Declared outside the inner block so that it outlives the receiver and also counts the
    // release made by its destructor.
    ArrayAllocations allocations;
    const double* new_buffer = nullptr;
    {
        NMatrix receiver(3, 3, a);
        EXPECT_EQ(receiver.Copy(source), 0);
        new_buffer = receiver.data;
        EXPECT_NE(receiver.data, a);
        EXPECT_TRUE(receiver.owns_data);
        EXPECT_EQ(receiver.rows, 2);
        EXPECT_EQ(receiver.columns, 2);
        EXPECT_TRUE(SameBits(receiver.data, s, 4));
        // Checked while the receiver is alive: replacing the wrapped array must not release it,
        // since a is a local array that delete[] must not touch.
        EXPECT_EQ(allocations.releases(), 0);
    }
    // The block's end destroyed the receiver, which by then owned the new buffer; this single
    // release is that buffer.
    EXPECT_EQ(allocations.releases(), 1);
    EXPECT_TRUE(allocations.released(new_buffer));
    const double untouched[9] = {9, 8, 7, 6, 5, 4, 3, 2, 1};
    EXPECT_TRUE(SameBits(a, untouched, 9));
}

TEST(Copy, DefaultSourceLeavesAnEmptyOwnedBuffer) {
    const NMatrix source;
    NMatrix receiver(2, 2, nullptr);
    const double* old_buffer = receiver.data;
    ArrayAllocations allocations;
    EXPECT_EQ(receiver.Copy(source), 0);
    EXPECT_TRUE(allocations.released(old_buffer));
    EXPECT_EQ(receiver.rows, 0);
    EXPECT_EQ(receiver.columns, 0);
    // The new buffer holds no elements but is not null, unlike a copy constructed from a default
    // matrix, whose data stays null.
    EXPECT_NE(receiver.data, nullptr);
    EXPECT_TRUE(receiver.owns_data);
}

TEST(Copy, OntoItselfKeepsEveryElement) {
    for (int n : {3, 15}) {  // 9 and 225 elements: below and above the parallel threshold
        NMatrix m = counting_matrix(n, n, -4.5);
        // A separate vector is needed because m is source and receiver at once; comparing m with
        // itself afterwards would prove nothing.
        const std::vector<double> before = elements(m);
        const double* buffer = m.data;
        ArrayAllocations allocations;
        EXPECT_EQ(m.Copy(m), 0);
        EXPECT_EQ(m.data, buffer);
        EXPECT_TRUE(SameBits(m.data, before)) << n;
        EXPECT_EQ(allocations.allocations(), 0);
    }
}

TEST(Copy, VectorReceiverKeepsItsNames) {
    double v[3] = {};
    NVector receiver(3, 0, v);
    receiver.Object_Name("v");
    NMatrix source = counting_matrix(2, 2);
    source.Object_Name("source");
    EXPECT_EQ(receiver.Copy(static_cast<const NMatrix&>(source)), 0);
    EXPECT_EQ(receiver.class_name, "NVector");
    EXPECT_EQ(receiver.object_name, "v");
    // The source has 2 x 2 = 4 elements and v has room for 3, so the receiver must have moved to
    // another buffer while keeping its names.
    EXPECT_TRUE(SameBits(receiver.data, elements(source)));
}

struct HugeSource {
    const char* label;
    int rows, columns;
};

// GoogleTest finds this overload by argument type and prints the label in place of the struct's
// raw bytes.
void PrintTo(const HugeSource& c, std::ostream* os) {
    *os << c.label;
}

class CopyFromHugeSource : public ::testing::TestWithParam<HugeSource> {};

TEST_P(CopyFromHugeSource, ThrowsAndLeavesTheReceiverAsItWas) {
    const HugeSource& c = GetParam();
    double tiny[4] = {};
    // The shape claims far more than the 4 elements of tiny, so Copy has to throw before it reads
    // from the source.
    const NMatrix source(c.rows, c.columns, tiny);  // wraps: nothing is allocated
    NMatrix receiver = counting_matrix(2, 2);
    const double* buffer = receiver.data;
    Capture capture;
    EXPECT_THROW(receiver.Copy(source), std::bad_array_new_length);
    // The copy constructor must refuse the same shapes; the braces turn the declaration into a
    // statement the macro accepts.
    EXPECT_THROW({ NMatrix copy(source); }, std::bad_array_new_length);
    EXPECT_EQ(receiver.data, buffer);
    EXPECT_EQ(receiver.rows, 2);
    EXPECT_EQ(receiver.columns, 2);
    EXPECT_TRUE(receiver.owns_data);
    EXPECT_TRUE(SameBits(receiver.data, std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(capture.err() + capture.out(), "");
}

// With a 32-bit int the largest value is 2147483647. 46341 * 46341 = 2147488281 is just above it,
// whereas 46340 * 46340 = 2147395600 would still fit; 65536 * 65536 = 4294967296 would wrap to 0,
// and -1 * 5 is negative.
INSTANTIATE_TEST_SUITE_P(Counts, CopyFromHugeSource,
                         ::testing::Values(HugeSource{"beyond_int", 65536, 65536},
                                           HugeSource{"just_beyond_int", 46341, 46341},
                                           HugeSource{"negative", -1, 5}),
                         [](const ::testing::TestParamInfo<HugeSource>& info) {
                             // The label becomes part of the test's name, so it must be unique and
                             // use only letters, digits and underscores.
                             return info.param.label;
                         });

TEST(Copy, FailedAllocationLeavesTheReceiverAsItWas) {
    const NMatrix source = counting_matrix(2, 2);
    double a[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    NMatrix wrapped(3, 3, a);
    NMatrix owned = counting_matrix(3, 3);
    // Both kinds of receiver are 3 x 3 against a 2 x 2 source, so Copy needs a new buffer in each
    // round.
    for (NMatrix* receiver : {&wrapped, &owned}) {
        double* const buffer = receiver->data;
        const bool owns = receiver->owns_data;
        ArrayAllocations allocations;
        // Armed right before Copy, after the matrices are built, so that the allocation that fails
        // is the one Copy makes.
        allocations.fail_next();
        EXPECT_THROW(receiver->Copy(source), std::bad_alloc);
        // No release means the old buffer is not given up before the new one exists; otherwise the
        // owned receiver would point at freed memory after the throw.
        EXPECT_EQ(allocations.releases(), 0);
        EXPECT_EQ(receiver->data, buffer);
        EXPECT_EQ(receiver->owns_data, owns);
        EXPECT_EQ(receiver->rows, 3);
        EXPECT_EQ(receiver->columns, 3);
        EXPECT_TRUE(SameBits(buffer, std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    }
}

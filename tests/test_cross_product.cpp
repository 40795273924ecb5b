// SPDX-License-Identifier: MIT
// NVector::Cross_Product, accepted and refused, into one of its operands too.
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

// Table-driven cases feed Cross_Product two operands and a receiver, each wrapped over its own
// storage, and compare whole storages afterwards, so a write past the receiver's elements shows
// too. Accepted cases compare with the expected storage; refused ones leave that field empty and
// compare with the receiver's original layout. Further tests let the receiver share an operand's
// array and check whose class name the report carries.
struct CrossCase {
    const char* name;
    Layout a;
    Layout b;
    Layout receiver;
    std::vector<double> expected;  // the receiver's storage afterwards
};

TEST(NVectorCrossProduct, Accepted) {
    // (1, 2, 3) x (4, 5, 6) = (2*6 - 3*5, 3*4 - 1*6, 1*5 - 2*4) = (-3, 6, -3). The 3 x 2 operand
    // is stored by rows, so its first column is 1, 2, 3 and the 50, 60, 70 are skipped. The
    // trailing -99 lies past the receiver's elements and must survive.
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
        // Nothing is reported even for the general receivers: they are left alone silently, unlike
        // a vector receiver that is too short.
        EXPECT_EQ(capture.err(), "");
        EXPECT_EQ(receiver.storage, c.expected);
        EXPECT_EQ(a.storage, c.a.storage);
        EXPECT_EQ(b.storage, c.b.storage);
    }
}

TEST(NVectorCrossProduct, RefusedLeavesTheReceiverUntouched) {
    // Operands need exactly three elements, so 3 x 0 fails despite its three rows. Receivers of 1
    // x 0, 0 x 1 and 1 x 1 count as vectors that are too short and are refused, whereas the 2 x 2
    // and 3 x 0 receivers of the accepted cases are not.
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
        EXPECT_EQ(receiver.vector.rows, c.receiver.rows);
        EXPECT_EQ(receiver.vector.columns, c.receiver.columns);
    }
}

TEST(NVectorCrossProduct, ReceiverMayBeAnOperand) {
    double a[] = {1, 2, 3};
    double b[] = {4, 5, 6};
    NVector va(3, 1, a), vb(3, 0, b);
    // All components must be computed before any is stored. Writing a[0] = -3 first would make the
    // second one 3*4 - (-3)*6 = 30 instead of 6.
    va.Cross_Product(va, vb);
    EXPECT_EQ(std::vector<double>(a, a + 3), (std::vector<double>{-3, 6, -3}));

    double c[] = {1, 2, 3};
    double d[] = {4, 5, 6};
    NVector vc(3, 1, c), vd(3, 1, d);
    // The same holds for the second operand: with d[0] already -3, the second component would be
    // 3*(-3) - 1*6 = -15.
    vd.Cross_Product(vc, vd);
    EXPECT_EQ(std::vector<double>(d, d + 3), (std::vector<double>{-3, 6, -3}));

    // A receiver that is another vector over the first operand's array.
    double e[] = {1, 2, 3};
    double f[] = {4, 5, 6};
    NVector ve(3, 1, e), vf(3, 1, f), alias(3, 0, e);
    // The receiver is a different object from ve but shares its array, so comparing object
    // addresses would not reveal the overlap.
    alias.Cross_Product(ve, vf);
    EXPECT_EQ(std::vector<double>(e, e + 3), (std::vector<double>{-3, 6, -3}));
}

TEST(NVectorCrossProduct, ReportNamesTheFirstOperand) {
    double a[] = {1, 2}, b[] = {4, 5, 6}, r[] = {7, 8, 9};
    // Three different tags make the source of the name in the report visible; va has only 2
    // elements, which causes the refusal.
    Tagged va(2, 1, a, "First"), vb(3, 1, b, "Second"), receiver(3, 1, r, "Receiver");
    Capture capture;
    receiver.Cross_Product(va, vb);
    EXPECT_EQ(capture.err(),
              report("First::Cross_Product", "Shapes of specified vector are invalid."));
}

}  // namespace

// SPDX-License-Identifier: MIT
// NVector::Dot_Product, accepted and refused.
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

// Holds one operand pair and the value Dot_Product must return. Both tables use it, so a refusal's
// -1 sits in the same field as a genuine product.
struct DotCase {
    const char* name;
    Layout first;
    Layout second;
    double expected;
};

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
        // An empty report is what tells the accepted product of 1 and -1 apart from a refusal,
        // which also returns -1.
        EXPECT_EQ(capture.err(), "");
    }
}

TEST(NVectorDotProduct, Refused) {
    // The accepted form is a row first, then a column of the same length. A 1 x 1 operand passes
    // as either, so "row of 3 . 1 x 1" is refused for its length, 3 against 1.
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
    // Both shapes are unfit here, a column in first place and a 3 x 0 in second, so the report
    // could name either operand. It must carry the tag of the first.
    Tagged first(2, 1, a, "First"), second(3, 0, b, "Second");
    Capture capture;
    EXPECT_EQ(NVector::Dot_Product(first, second), -1.0);
    EXPECT_EQ(capture.err(),
              report("First::Dot_Product", "Shapes of specified vector are invalid."));
}

}  // namespace

// SPDX-License-Identifier: MIT
// The compound, unary minus and comparison operators, and the const-ness of some members.
#include <gtest/gtest.h>

#include <NMatrix.h>
#include <NVector.h>

#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "model/texts.h"
#include "support/capture.h"
#include "support/elements.h"

using Norvalin::NMatrix;
using Norvalin::NVector;
using norvalin_model::report;
using norvalin_test::bits;
using norvalin_test::Capture;
using norvalin_test::SameBits;

// The members whose const-ness is part of the interface, by their exact types: code that
// takes their addresses or overrides them in a derived class depends on these.
static_assert(std::is_same_v<decltype(&NVector::Norm), double (NVector::*)()>);
// The operands are non-const references, so const vectors and temporaries cannot be passed; adding
// const would change the type and stop the build here.
static_assert(
    std::is_same_v<decltype(&NVector::Cross_Product), void (NVector::*)(NVector&, NVector&)>);
// A plain function pointer rather than a member pointer: Dot_Product is static and takes both
// vectors as arguments.
static_assert(std::is_same_v<decltype(&NVector::Dot_Product), double (*)(NVector&, NVector&)>);
// Taking the address without a cast works only while operator+ has a single overload; adding a
// second one makes this line ambiguous.
static_assert(std::is_same_v<decltype(&NMatrix::operator+), NMatrix (NMatrix::*)(const NMatrix&)>);
static_assert(
    std::is_same_v<decltype(static_cast<NMatrix (NMatrix::*)(const NMatrix&)>(&NMatrix::operator-)),
                   NMatrix (NMatrix::*)(const NMatrix&)>);
// The cast picks the matrix product out of the overloads of operator*, and it compiles only if one
// with exactly this non-const signature exists.
static_assert(
    std::is_same_v<decltype(static_cast<NMatrix (NMatrix::*)(const NMatrix&)>(&NMatrix::operator*)),
                   NMatrix (NMatrix::*)(const NMatrix&)>);

namespace {

using norvalin_model::kSizes;

TEST(CompoundOperators, AddAndSubInPlaceOrRefuseAsAddAndSub) {
    NMatrix m{{1, 2}, {3, 4}};
    // The third element shows that the sums really are rounded: 3 + 1e300 is 1e300, so subtracting
    // 1e300 again leaves 0 rather than 3. The -0.0 leaves the 4 as it was both times.
    const NMatrix n{{0.5, -2}, {1e300, -0.0}};
    NMatrix& same = (m += n);
    EXPECT_EQ(&same, &m);
    EXPECT_TRUE(SameBits(m.data, {1.5, 0, 1e300 + 3, 4}));
    m -= n;
    EXPECT_TRUE(SameBits(m.data, {1, 2, (1e300 + 3) - 1e300, 4}));
    m += m;  // the receiver as operand
    EXPECT_TRUE(SameBits(m.data, {2, 4, 0, 8}));

    // The operators share the messages of Add and Sub, so operation holds the method name expected
    // in the report, not the operator's own.
    struct Refusal {
        const char* what;
        std::function<void(NMatrix&, const NMatrix&)> apply;
        const char* operation;
    };
    const Refusal refusals[] = {
        {"+=", [](NMatrix& r, const NMatrix& x) { r += x; }, "::Add"},
        {"-=", [](NMatrix& r, const NMatrix& x) { r -= x; }, "::Sub"},
    };
    double array[] = {1, 2, 3};
    for (const Refusal& r : refusals) {
        NVector v(3, 1, array);
        Capture io;
        // With 1 as its second argument v is a row, 1 x 3, and the operand is 3 x 1. The element
        // counts agree, so only a comparison of the dimensions themselves can refuse this. The
        // report carries the receiver's class, NVector.
        r.apply(v, NMatrix(3, 1));
        EXPECT_EQ(io.err(), report(std::string("NVector") + r.operation, kSizes)) << r.what;
        EXPECT_TRUE(SameBits(array, {1, 2, 3})) << r.what;
        EXPECT_EQ(v.rows, 1) << r.what;
    }
}

TEST(CompoundOperators, ScaleAndDivideEveryElement) {
    const std::vector<double> values = {3, -0.0, 1e-310, 7, std::numeric_limits<double>::infinity(),
                                        -2};
    // The zeros and the infinity rule out shortcuts: infinity * 0.0 is NaN, not 0, and 3 / -0.0 is
    // minus infinity.
    for (double x : {3.0, -0.0, 0.0, 0.1, -std::numeric_limits<double>::infinity()}) {
        NMatrix times(2, 3), divided(2, 3);
        std::copy(values.begin(), values.end(), times.data);
        std::copy(values.begin(), values.end(), divided.data);
        times *= x;
        divided /= x;
        for (std::size_t i = 0; i < values.size(); ++i) {
            // The quotient must come from a real division. Multiplying by 1 / x can round
            // differently, for instance with x = 3.0, whose reciprocal is not exact.
            const double t = values[i] * x, d = values[i] / x;
            EXPECT_EQ(bits(times.data[i]), bits(t)) << values[i] << " * " << x;
            EXPECT_EQ(bits(divided.data[i]), bits(d)) << values[i] << " / " << x;
        }
    }
    // Shapes without elements write nothing.
    double array[] = {5};
    // The product of the dimensions is 1, so a loop that ran to rows * columns would overwrite
    // array[0], turning 5 into infinity at the division.
    NMatrix negative(-1, -1, array);
    negative /= 0.0;
    negative *= 2.0;
    EXPECT_EQ(array[0], 5.0);
}

TEST(UnaryMinus, FlipsEverySignIntoANewMatrix) {
    // A NaN with a payload, so that the test can tell whether negation keeps its other bits.
    const double nan = std::nan("7");
    double array[] = {1, 0.0, -0.0, nan, -std::numeric_limits<double>::infinity(), 1e-320};
    NVector v(6, 0, array);
    v.Object_Name("v");
    // Negating a named vector gives a plain, unnamed NMatrix that owns its buffer, although the
    // operand only wraps an array.
    const NMatrix r = -v;
    EXPECT_EQ(r.class_name, "NMatrix");
    EXPECT_EQ(r.object_name, "");
    EXPECT_EQ(r.rows, 6);
    EXPECT_TRUE(r.owns_data);
    for (int i = 0; i < 6; ++i) {
        // Only the sign bit may change. Computing 0 - x instead would fail on element 1, since 0.0
        // - 0.0 is +0.0 and not -0.0.
        EXPECT_EQ(bits(r.data[i]), bits(array[i]) ^ 0x8000000000000000ULL) << "element " << i;
    }
    EXPECT_EQ(bits(array[3]), bits(nan));  // the operand is unchanged
    const NMatrix none = -NMatrix();
    EXPECT_EQ(none.data, nullptr);
}

TEST(Equality, SameShapeAndEqualElements) {
    const double nan = std::nan("");
    double six[] = {1, 2, 3, 4, 5, 6};
    double other[] = {9, 9, 9, 9, 9, 9};
    struct Case {
        const char* what;
        NMatrix left, right;
        bool equal;
    };
    // Shape is compared before content matters: 3 x 2 and 2 x 3 over the same array differ, as do
    // 0 x 3 and 3 x 0. The -2 x -3 pair wraps different values yet is equal, so the product 6 must
    // not be taken as an element count.
    const Case cases[] = {
        {"equal elements, one wrapped", NMatrix{{1, 2, 3}, {4, 5, 6}}, NMatrix(2, 3, six), true},
        {"same count, other shape", NMatrix(3, 2, six), NMatrix(2, 3, six), false},
        {"one element differs", NMatrix{{1, 2, 3}, {4, 5, 7}}, NMatrix(2, 3, six), false},
        {"0.0 and -0.0", NMatrix{{0.0}}, NMatrix{{-0.0}}, true},
        {"NaN", NMatrix{{1, nan}}, NMatrix{{1, nan}}, false},
        {"default and 0 x 0 owned", NMatrix(), NMatrix(0, 0), true},
        {"0 x 3 and 0 x 3", NMatrix(0, 3), NMatrix(0, 3), true},
        {"0 x 3 and 3 x 0", NMatrix(0, 3), NMatrix(3, 0), false},
        {"negative shape holds no elements", NMatrix(-2, -3, six), NMatrix(-2, -3, other), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.left == c.right, c.equal) << c.what;
        EXPECT_EQ(c.right == c.left, c.equal) << c.what;
        EXPECT_EQ(c.left != c.right, !c.equal) << c.what;
    }
    // Comparing an object with itself must still look at the elements: a shortcut on equal
    // addresses would call this NaN matrix equal to itself.
    NMatrix self{{nan}};
    EXPECT_FALSE(self == self);
}

}  // namespace

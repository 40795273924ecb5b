// SPDX-License-Identifier: MIT
// Add and Sub whose receiver is one or both of its operands.
#include <gtest/gtest.h>

#include <NMatrix.h>
#include <NVector.h>

#include <limits>
#include <ostream>
#include <random>
#include <vector>

#include "support/capture.h"
#include "test_arithmetic.h"

using namespace norvalin_arithmetic_test;
using norvalin_test::Capture;

// Says which operands are the receiver itself; an operand with its flag false is a separate
// matrix.
struct AliasCase {
    const char* label;
    Op op;
    bool receiver_is_a, receiver_is_b;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the label for a failing
// parameter, so it must stay in the namespace of AliasCase.
void PrintTo(const AliasCase& c, std::ostream* os) {
    *os << c.label;
}

class ElementwiseAliasing : public ::testing::TestWithParam<AliasCase> {};

TEST_P(ElementwiseAliasing, ReceiverMayBeEitherOperand) {
    const AliasCase& c = GetParam();
    std::mt19937_64 rng(7);
    Elements e = random_elements(3, 4, rng);
    Elements o = random_elements(3, 4, rng);
    // The receiver writes its result into e, so the expected values must come from copies taken
    // before the call.
    const Elements e0 = e, o0 = o;
    NMatrix receiver(3, 4, e.values.data());
    NMatrix other(3, 4, o.values.data());
    // With both flags set, a and b are the same object as the receiver, not just equal matrices.
    const NMatrix& a = c.receiver_is_a ? receiver : other;
    const NMatrix& b = c.receiver_is_b ? receiver : other;
    const Elements expected =
        expected_result(c.op, e0, c.receiver_is_a ? e0 : o0, c.receiver_is_b ? e0 : o0);
    Capture capture;
    EXPECT_EQ(apply(c.op, receiver, a, b), 0);
    EXPECT_TRUE(SameBits(e.values.data(), expected.values));
    // The separate matrix must come through unchanged, whether or not it served as an operand.
    EXPECT_TRUE(SameBits(o.values.data(), o0.values));
    EXPECT_EQ(capture.err(), "");
}

INSTANTIATE_TEST_SUITE_P(Aliases, ElementwiseAliasing,
                         ::testing::Values(AliasCase{"add_receiver_is_a", Op::Add, true, false},
                                           AliasCase{"add_receiver_is_b", Op::Add, false, true},
                                           AliasCase{"add_receiver_is_both", Op::Add, true, true},
                                           AliasCase{"sub_receiver_is_a", Op::Sub, true, false},
                                           AliasCase{"sub_receiver_is_b", Op::Sub, false, true},
                                           AliasCase{"sub_receiver_is_both", Op::Sub, true, true}),
                         [](const ::testing::TestParamInfo<AliasCase>& info) {
                             // The label becomes part of the test name, so it must be unique and
                             // hold only letters, digits and underscores.
                             return info.param.label;
                         });

TEST(ElementwiseAliasing, BothOperandsReceiverDoublesOrZeroes) {
    // Doubling 1e308 exceeds the range of double, so the last element becomes infinity.
    double a[4] = {1.5, -2, 0, 1e308};
    NMatrix m(2, 2, a);
    EXPECT_EQ(m.Add(m, m), 0);
    EXPECT_TRUE(
        SameBits(a, std::vector<double>{3, -4, 0, std::numeric_limits<double>::infinity()}));
    // Infinity minus infinity is NaN, so the overflowed element gets a finite value before the
    // subtraction that must give zeros.
    a[3] = 7;
    EXPECT_EQ(m.Sub(m, m), 0);
    EXPECT_TRUE(SameBits(a, std::vector<double>{0, 0, 0, 0}));
}

// SPDX-License-Identifier: MIT
// Multi: the order of its sums, its bits against the reference loop, receivers as operands.
#include <gtest/gtest.h>

#include <NMatrix.h>
#include <NVector.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "support/allocations.h"
#include "support/capture.h"
#include "test_arithmetic.h"

using namespace norvalin_arithmetic_test;
using norvalin_test::Capture;

// Checks the matrix product that Multi writes into its receiver, where 0 is the status of success.
// Short sums with hand-picked values fix the order of addition, the rounding of each product and
// the starting value. Random matrices of several shapes are then compared bit for bit with a plain
// reference loop, while allocations are counted. The last group puts the receiver on top of an
// operand, partly over one or right beside one, and expects the product of the original values
// each time.
struct SumCase {
    const char* label;
    std::vector<double> a;  // one row
    std::vector<double> b;  // one column
    double expected;
};

void PrintTo(const SumCase& c, std::ostream* os) {
    *os << c.label;
}

class ProductSum : public ::testing::TestWithParam<SumCase> {};

TEST_P(ProductSum, AddsRoundedProductsInIncreasingOrderFromZero) {
    // Taken by value because the matrices need writable arrays, while the parameter itself is
    // const.
    SumCase c = GetParam();
    const int n = static_cast<int>(c.a.size());
    NMatrix a(1, n, c.a.data());
    NMatrix b(n, 1, c.b.data());
    // A value that no case expects, so a receiver left unwritten, or added to instead of
    // overwritten, is noticed.
    double out = -99.0;
    NMatrix receiver(1, 1, &out);
    ASSERT_EQ(receiver.Multi(a, b), 0);
    // Bits are compared because the case starting from +0.0 would also pass with -0.0 under ==.
    EXPECT_EQ(bits(out), bits(c.expected)) << out;
}

// x * x is 1 + 2^-29 + 2^-60. The last term lies far below 2^-52, the spacing of doubles just
// above 1, so rounding the product drops it.
const double kX = 1.0 + std::ldexp(1.0, -30);

// Doubles near 1e16 are 2 apart, so 1e16 + 1 rounds back to 1e16. Adding the first case from the
// right would cancel the large terms first and give 1 instead of 0. The plain case is 10 + 18 + 28
// = 56.
INSTANTIATE_TEST_SUITE_P(
    Order, ProductSum,
    ::testing::Values(
        // Left to right: 1 is absorbed by 1e16, which is then cancelled: 0.
        SumCase{"left_to_right", {1, 1e16, -1e16}, {1, 1, 1}, 0.0},
        SumCase{"absorbed_then_added", {1, 1e16, -1e16, 1}, {1, 1, 1, 1}, 1.0},
        // x * x is inexact: rounded twice it cancels exactly; fused, it leaves 2^-60.
        SumCase{"no_fused_multiply_add", {kX, -kX}, {kX, kX}, 0.0},
        // The sum starts from +0.0, so a single -0.0 product gives +0.0.
        SumCase{"starts_from_positive_zero", {-1}, {0}, 0.0},
        SumCase{"three_terms", {2, 3, 4}, {5, 6, 7}, 56.0}),
    [](const ::testing::TestParamInfo<SumCase>& info) { return info.param.label; });

class MultiBits : public ::testing::TestWithParam<ProductShape> {};

TEST_P(MultiBits, MatchesTheReferenceLoopBitForBitWithoutAllocating) {
    const ProductShape& s = GetParam();
    // Seeding from the shape gives each case its own elements and the same ones on every run.
    std::mt19937_64 rng(static_cast<std::uint64_t>(s.m * 1000003 + s.n * 1009 + s.p));
    Elements a = random_elements(s.m, s.n, rng);
    Elements b = random_elements(s.n, s.p, rng);
    const Elements expected = reference_product(a, b);
    NMatrix ma(s.m, s.n, a.values.data());
    NMatrix mb(s.n, s.p, b.values.data());
    NMatrix receiver(s.m, s.p, nullptr);
    // NaN spreads through any addition, so an element that Multi skips, or adds to without
    // clearing, can't match the reference.
    receiver.Fill(std::numeric_limits<double>::quiet_NaN());
    {
        // Counting starts only after the operands, the receiver and the expected product exist, so
        // it covers Multi alone.
        norvalin_test::ArrayAllocations allocations;
        ASSERT_EQ(receiver.Multi(ma, mb), 0);
        EXPECT_EQ(allocations.allocations_of_any_kind(), 0);
    }
    EXPECT_TRUE(SameBits(receiver.data, expected.values));
}

// The shapes include a single long sum (1 x 97 by 97 x 1), sums of one term (17 x 1 by 1 x 19) and
// odd sizes that don't divide evenly into blocks.
INSTANTIATE_TEST_SUITE_P(Shapes, MultiBits,
                         ::testing::Values(ProductShape{37, 53, 41}, ProductShape{1, 97, 1},
                                           ProductShape{64, 64, 64}, ProductShape{5, 301, 3},
                                           ProductShape{17, 1, 19}, ProductShape{129, 7, 65},
                                           ProductShape{1, 1, 1}),
                         [](const ::testing::TestParamInfo<ProductShape>& info) {
                             return std::to_string(info.param.m) + "x" +
                                    std::to_string(info.param.n) + "_times_" +
                                    std::to_string(info.param.n) + "x" +
                                    std::to_string(info.param.p);
                         });

namespace {

/// Where the receiver of a Multi lives, relative to its operands.
enum class Place { IsA, IsB, IsBoth, OverlapsA, OverlapsB, JustAfterA, JustBeforeB };

// When the receiver is an operand, its shape must already be that of the product: IsA needs n ==
// p, IsB needs m == n, and IsBoth needs all three equal.
struct MultiAliasCase {
    const char* label;
    Place place;
    int m, n, p;
};

void PrintTo(const MultiAliasCase& c, std::ostream* os) {
    *os << c.label;
}

}  // namespace

class MultiAliasing : public ::testing::TestWithParam<MultiAliasCase> {};

TEST_P(MultiAliasing, ReceiverGetsExactlyTheProductOfTheOriginalOperands) {
    const MultiAliasCase& c = GetParam();
    std::mt19937_64 rng(99);
    const Elements a0 = random_elements(c.m, c.n, rng);
    const Elements b0 = random_elements(c.n, c.p, rng);
    const std::size_t na = a0.values.size(), nb = b0.values.size();
    const std::size_t nr = count(c.m, c.p);

    // One array holds the operands, with room around them:
    // [A][gap of nr][B][gap of nr], so a receiver can overlap either or touch both.
    std::vector<double> store(na + nb + 2 * nr, -5.0);
    double* const a_data = store.data();
    // The gap before B is exactly as long as the receiver. For 6 x 5 by 5 x 4, A takes 0 to 29,
    // the gap 30 to 53, and B starts at 54. A receiver just after A therefore also ends right
    // where B begins.
    double* const b_data = store.data() + na + nr;
    std::copy(a0.values.begin(), a0.values.end(), a_data);
    std::copy(b0.values.begin(), b0.values.end(), b_data);
    NMatrix a(c.m, c.n, a_data);
    NMatrix b(c.n, c.p, b_data);

    double* receiver_data = nullptr;
    switch (c.place) {
        case Place::IsA:
        case Place::IsBoth:
            receiver_data = a_data;
            break;
        case Place::IsB:
            receiver_data = b_data;
            break;
        case Place::OverlapsA:
            // In the case used, the receiver starts at element 15 of A's 30 and runs on into the
            // gap, so only part of it overlaps.
            receiver_data = a_data + na / 2;
            break;
        case Place::OverlapsB:
            receiver_data = b_data + nb / 2;
            break;
        case Place::JustAfterA:
            receiver_data = a_data + na;
            break;
        case Place::JustBeforeB:
            receiver_data = b_data - nr;
            break;
    }
    NMatrix wrapped(c.m, c.p, receiver_data);
    // For the first three places the receiver has to be the operand object itself, not a second
    // matrix over the same memory.
    NMatrix& receiver = c.place == Place::IsA || c.place == Place::IsBoth ? a
                        : c.place == Place::IsB                           ? b
                                                                          : wrapped;
    const NMatrix& right = c.place == Place::IsBoth ? a : b;
    // The expectation comes from the separate copies, because a and b may be overwritten by the
    // call.
    const Elements expected = reference_product(a0, c.place == Place::IsBoth ? a0 : b0);
    const bool shares = c.place != Place::JustAfterA && c.place != Place::JustBeforeB;

    Capture capture;
    norvalin_test::ArrayAllocations allocations;
    ASSERT_EQ(receiver.Multi(a, right), 0);
    if (!shares) {
        // Disjoint buffers, even when adjacent, take the product without a temporary.
        EXPECT_EQ(allocations.allocations_of_any_kind(), 0);
    }
    EXPECT_EQ(capture.err(), "");
    // Even when storage is shared, the result must end up in the receiver's own buffer, not in a
    // new one put in its place.
    EXPECT_EQ(receiver.data, receiver_data);
    EXPECT_EQ(receiver.rows, c.m);
    EXPECT_EQ(receiver.columns, c.p);
    EXPECT_TRUE(SameBits(receiver_data, expected.values));
    // Only disjoint places can demand intact operands; in the others the product is written over
    // their elements.
    if (!shares) {
        EXPECT_TRUE(SameBits(a_data, a0.values));
        EXPECT_TRUE(SameBits(b_data, b0.values));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Places, MultiAliasing,
    ::testing::Values(MultiAliasCase{"receiver_is_a", Place::IsA, 9, 7, 7},
                      MultiAliasCase{"receiver_is_b", Place::IsB, 7, 7, 5},
                      MultiAliasCase{"receiver_is_both", Place::IsBoth, 8, 8, 8},
                      MultiAliasCase{"receiver_overlaps_a", Place::OverlapsA, 6, 5, 4},
                      MultiAliasCase{"receiver_overlaps_b", Place::OverlapsB, 3, 6, 5},
                      MultiAliasCase{"receiver_just_after_a", Place::JustAfterA, 6, 5, 4},
                      MultiAliasCase{"receiver_just_before_b", Place::JustBeforeB, 3, 6, 5}),
    [](const ::testing::TestParamInfo<MultiAliasCase>& info) { return info.param.label; });

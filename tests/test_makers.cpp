// SPDX-License-Identifier: MIT
// The makers (Ones, Constant, Linspace, Random) and Fill_Random against the reference
// model's derivation of the random stream.
#include <gtest/gtest.h>

#include <NMatrix.h>
#include <detail/random_stream.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "model/operations.h"
#include "model/texts.h"
#include "support/capture.h"
#include "support/elements.h"

using Norvalin::NMatrix;
using norvalin_test::Capture;
using norvalin_test::SameBits;
namespace model = norvalin_model;

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

/// The model's stored elements of m, to compare with the library's buffer.
std::vector<double> stored(const model::Matrix& m) {
    return m.elements(m.stored());
}

::testing::AssertionResult Matches(const NMatrix& m, const model::Matrix& expected) {
    // The shape is compared first because the bit comparison sees only a flat run of elements: a 2
    // x 6 and a 12 x 1 matrix with equal buffers would pass without it. Ownership is not part of
    // this match.
    if (m.rows != expected.rows || m.columns != expected.columns) {
        return ::testing::AssertionFailure() << "shape " << m.rows << " x " << m.columns;
    }
    return SameBits(m.data, stored(expected));
}

TEST(RandomStream, WordsFollowTheWrittenDerivation) {
    // The seeds include both ends of the 64-bit range. One stream object supplies all 1000 words,
    // so an error in how its state advances shows even if the first words are right.
    for (const std::uint64_t seed : {0ULL, 1ULL, 42ULL, 0x9e3779b97f4a7c15ULL, ~0ULL}) {
        Norvalin::kernels::Random_Stream stream(seed);
        const std::vector<std::uint64_t> words = model::stream_words(seed, 1000);
        for (std::size_t k = 0; k < words.size(); ++k) {
            ASSERT_EQ(stream.next(), words[k]) << "seed " << seed << ", word " << k;
        }
    }
}

TEST(RandomStream, ConversionsToDouble) {
    using Norvalin::kernels::in_range;
    using Norvalin::kernels::unit_double;
    // The ends of [0, 1): the smallest and largest 53-bit fractions.
    EXPECT_EQ(unit_double(0), 0.0);
    // All ones keeps its top 53 bits, 2^53 - 1, and scaling by 2^-53 gives 1 - 2^-53, the largest
    // double below 1.
    EXPECT_EQ(unit_double(~0ULL), 1.0 - 0x1.0p-53);
    EXPECT_EQ(unit_double(1ULL << 11), 0x1.0p-53);
    EXPECT_EQ(unit_double((1ULL << 11) - 1), 0.0);  // the low 11 bits are dropped
    // A value that rounds up to high is kept below it.
    const double high = 1.0 + 0x1.0p-52;
    // The exact result, 1 + (1 - 2^-53) * 2^-52, lies just under high and would round to it. The
    // largest double below high is 1.0, so that is the answer expected.
    EXPECT_EQ(in_range(1.0 - 0x1.0p-53, 1.0, high), 1.0);
    EXPECT_EQ(in_range(0.0, -3.0, 5.0), -3.0);
    EXPECT_EQ(in_range(0.5, -3.0, 5.0), 1.0);
    for (const std::uint64_t w : {0ULL, 1ULL << 40, ~0ULL, 0x8000000000000000ULL}) {
        const double u = unit_double(w);
        EXPECT_EQ(u, model::unit_value(w));
        EXPECT_EQ(in_range(u, 1.0, high), model::range_value(u, 1.0, high));
        // These bounds are the largest symmetric ones whose difference stays finite: high - low is
        // exactly DBL_MAX.
        EXPECT_EQ(in_range(u, -DBL_MAX / 2, DBL_MAX / 2),
                  model::range_value(u, -DBL_MAX / 2, DBL_MAX / 2));
    }
}

TEST(Makers, OnesAndConstant) {
    struct Case {
        int rows, columns;
        double value;
    } cases[] = {{2, 3, 1.0}, {1, 1, -0.0}, {0, 4, 7.0}, {3, 0, 7.0}, {4, 2, kNaN},
                 {2, 2, -kInf}, {-2, -3, 5.0}, {17, 19, 1e-310}};
    // Bits are compared, so the -0.0 and NaN rows count as real checks, which == could not give.
    // The -2 x -3 row has two negative sizes whose product is positive; it is accepted, with
    // whatever shape and elements the model gives.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.columns));
        EXPECT_TRUE(Matches(NMatrix::Constant(c.rows, c.columns, c.value),
                            model::constant(c.rows, c.columns, c.value)));
        EXPECT_TRUE(Matches(NMatrix::Ones(c.rows, c.columns),
                            model::constant(c.rows, c.columns, 1.0)));
    }
    // A single negative size gives a negative element count, and 2^16 x 2^16 gives 2^32, which
    // does not fit a 32-bit int and would wrap to 0, looking like an empty matrix. Both must
    // throw.
    EXPECT_THROW(NMatrix::Ones(-1, 3), std::bad_array_new_length);
    EXPECT_THROW(NMatrix::Constant(1 << 16, 1 << 16, 0.0), std::bad_array_new_length);
}

TEST(Makers, LinspaceIsAColumnWithExactEnds) {
    struct Case {
        double first, last;
        int count;
    } cases[] = {{0.0, 1.0, 0},       {0.0, 1.0, 1},          {0.0, 1.0, 2},
                 {0.0, 1.0, 11},      {0.1, 0.7, 7},          {1.0, -1.0, 5},
                 {3.0, 3.0, 4},       {-DBL_MAX, DBL_MAX, 5}, {DBL_MAX, -DBL_MAX, 3},
                 {1e-320, 3e-320, 9}, {0.0, kInf, 3},         {kNaN, 1.0, 3},
                 {-0.0, 0.0, 3},      {1.0, 2.0, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " .. " + std::to_string(c.last) + ", " +
                     std::to_string(c.count));
        const NMatrix m = NMatrix::Linspace(c.first, c.last, c.count);
        // A mismatch ends the test here, so the reads at the ends of the buffer below happen only
        // once the shape is known to be right.
        ASSERT_TRUE(Matches(m, model::linspace(c.first, c.last, c.count)));
        // With one element the first and last positions coincide and cannot hold two different
        // ends; with none there is nothing to read.
        if (c.count >= 2) {
            EXPECT_TRUE(SameBits(m.data, {c.first}));
            EXPECT_TRUE(SameBits(m.data + c.count - 1, {c.last}));
        }
    }
    // The overflowing difference still gives finite, evenly spaced elements.
    const NMatrix wide = NMatrix::Linspace(-DBL_MAX, DBL_MAX, 5);
    // DBL_MAX - (-DBL_MAX) overflows to infinity, yet the true step over four intervals is DBL_MAX
    // / 2: element 1 is -DBL_MAX / 2 and element 2 is 0.
    EXPECT_EQ(wide(2, 0), 0.0);
    EXPECT_EQ(wide(1, 0), -DBL_MAX / 2);
    EXPECT_THROW(NMatrix::Linspace(0.0, 1.0, -1), std::bad_array_new_length);
}

TEST(Makers, RandomFollowsTheStreamInRowMajorOrder) {
    struct Case {
        int rows, columns;
        std::uint64_t seed;
    } cases[] = {{1, 1, 0},  {3, 5, 1},  {5, 3, 1},   {0, 3, 7},        {4, 0, 7},
                 {-2, -3, 9}, {64, 65, 42}, {1, 300, ~0ULL}, {300, 1, 12345}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.columns));
        const NMatrix m = NMatrix::Random(c.rows, c.columns, c.seed);
        EXPECT_TRUE(Matches(m, model::random(c.rows, c.columns, c.seed)));
        std::string err;
        const NMatrix r = NMatrix::Random(c.rows, c.columns, c.seed, -2.5, 10.0);
        EXPECT_TRUE(Matches(r, model::random_range(c.rows, c.columns, c.seed, -2.5, 10.0, err)));
        // An empty message shows that the model accepted the bounds, so the match above compares
        // random values and not two refusals.
        EXPECT_EQ(err, "");
    }
    // Element k is word k of the seed's stream, whatever the shape.
    const NMatrix wide = NMatrix::Random(2, 6, 3), tall = NMatrix::Random(12, 1, 3);
    // Both matrices hold 12 elements of seed 3. Element (1, 2) of the 2 x 6 matrix is at index 1 *
    // 6 + 2 = 8 and so equals element 8 of the column.
    EXPECT_TRUE(SameBits(wide.data, tall.data, 12));
    // The temporary matrix lives until the end of the full expression, so its data pointer is
    // valid during the comparison.
    EXPECT_FALSE(SameBits(wide.data, NMatrix::Random(2, 6, 4).data, 12));
}

TEST(Makers, RandomValuesStayInTheirRange) {
    // A range one ulp wide: about half of the values would round up to high.
    const double high = 1.0 + 0x1.0p-52;
    // 1.0 is the only double in [1.0, high), so each of the 50 * 20 elements must equal it
    // exactly.
    const NMatrix narrow = NMatrix::Random(50, 20, 5, 1.0, high);
    for (int k = 0; k < 1000; ++k) {
        ASSERT_EQ(narrow.data[k], 1.0) << k;
    }
    // The seed is fixed, so the statistical limits below give the same verdict on every run and
    // cannot fail now and then by chance.
    const NMatrix unit = NMatrix::Random(100, 1000, 11);
    const NMatrix span = NMatrix::Random(100, 1000, 11, -DBL_MAX / 2, DBL_MAX / 2);
    double sum = 0.0;
    int below_half = 0;
    for (int k = 0; k < 100000; ++k) {
        // Written as conditions that must hold, these checks also fail for NaN, for which both
        // comparisons are false.
        ASSERT_TRUE(unit.data[k] >= 0.0 && unit.data[k] < 1.0) << k;
        ASSERT_TRUE(span.data[k] >= -DBL_MAX / 2 && span.data[k] < DBL_MAX / 2) << k;
        sum += unit.data[k];
        below_half += unit.data[k] < 0.5;
    }
    // Uniform: the mean within 5 standard deviations (0.0009) of 1/2, and so the share
    // of values below 1/2 (0.0016).
    EXPECT_NEAR(sum / 100000, 0.5, 0.0046);
    EXPECT_NEAR(below_half / 100000.0, 0.5, 0.008);
}

TEST(Makers, RandomRangeRefusals) {
    const std::string report = model::report("NMatrix::Random", model::kRandomBounds);
    // The refused pairs are equal, reversed, NaN or infinite bounds, and two less plain ones:
    // -DBL_MAX and DBL_MAX are finite but their difference overflows, and -0.0 equals 0.0, which
    // leaves an empty range.
    const double bounds[][2] = {{1.0, 1.0},  {2.0, 1.0},      {kNaN, 1.0},      {0.0, kNaN},
                                {0.0, kInf}, {-kInf, 0.0},    {-DBL_MAX, DBL_MAX}, {-0.0, 0.0}};
    for (const auto& b : bounds) {
        SCOPED_TRACE(std::to_string(b[0]) + ", " + std::to_string(b[1]));
        Capture capture;
        const NMatrix m = NMatrix::Random(2, 3, 1, b[0], b[1]);
        // A refusal still returns a matrix of the requested shape, filled with zeros.
        EXPECT_TRUE(Matches(m, model::constant(2, 3, 0.0)));
        EXPECT_EQ(capture.err(), report);
        EXPECT_TRUE(model::refuses_random_range(b[0], b[1]));
    }
}

TEST(Makers, FillRandomIntoTheReceiversBuffer) {
    double array[6] = {9, 9, 9, 9, 9, 9};
    NMatrix wrapped(2, 3, array);
    ASSERT_EQ(wrapped.Fill_Random(8), 0);
    // The fill must write through the caller's array and not swap in a new buffer.
    EXPECT_EQ(wrapped.data, array);
    EXPECT_TRUE(SameBits(array, NMatrix::Random(2, 3, 8).data, 6));
    // Filling again with seed 8 matches a fresh Random call, so no stream position carries over
    // from the first fill.
    ASSERT_EQ(wrapped.Fill_Random(8, 10.0, 20.0), 0);
    EXPECT_TRUE(SameBits(array, NMatrix::Random(2, 3, 8, 10.0, 20.0).data, 6));

    NMatrix none;
    {
        // The inner scope ends this capture before the next one starts. A matrix without a buffer
        // returns 1 silently, even with valid bounds.
        Capture capture;
        EXPECT_EQ(none.Fill_Random(1), 1);
        EXPECT_EQ(none.Fill_Random(1, 0.0, 1.0), 1);
        EXPECT_EQ(capture.err(), "");
    }
    const std::vector<double> before(array, array + 6);
    Capture capture;
    // The changed class name shows that the report takes its prefix from the object and not from a
    // fixed "NMatrix".
    wrapped.class_name = "Sample";
    EXPECT_EQ(wrapped.Fill_Random(1, 3.0, -3.0), 1);
    EXPECT_EQ(capture.err(), model::report("Sample::Fill_Random", model::kRandomBounds));
    EXPECT_TRUE(SameBits(array, before));
    EXPECT_EQ(none.Fill_Random(1, kNaN, 0.0), 1);  // the bounds are checked first
}

}  // namespace

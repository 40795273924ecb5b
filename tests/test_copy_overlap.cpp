// SPDX-License-Identifier: MIT
// Tests: Copy between wrapped matrices whose buffers overlap in part. The receiver must
// end equal to the source as it was before the copy (what memmove defines), on every
// thread count, and nothing outside the receiver may change.
#include <gtest/gtest.h>

#include <NMatrix.h>

#include <omp.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "support/elements.h"

namespace {

using Norvalin::NMatrix;
using norvalin_test::SameBits;

/// Restores OpenMP's team size when the test ends.
class ThreadCount {
  public:
    ThreadCount() : saved_(omp_get_max_threads()) {}
    ~ThreadCount() { omp_set_num_threads(saved_); }
    ThreadCount(const ThreadCount&) = delete;
    ThreadCount& operator=(const ThreadCount&) = delete;

  private:
    int saved_;
};

struct Overlap {
    int rows, columns;  // the shape of source and receiver
    int shift;          // receiver start minus source start, in elements
};

TEST(CopyOverlapTest, PartlyOverlappingReceiverGetsTheSourceAsItWasOnEveryThreadCount) {
    const Overlap cases[] = {
        {1, 1000, 1},  {1, 1000, -1},  {1, 1000, 999}, {1, 1000, -999}, {1, 201, 1},
        {1, 201, -1},  {201, 1, 100},  {1, 150, 1},    {1, 150, -149},  {25, 40, 40},
        {25, 40, -40}, {25, 40, 7},    {64, 64, -3},   {64, 64, 2048},  {300, 300, -1},
    };
    const ThreadCount restore;
    for (const Overlap& c : cases) {
        const std::size_t n = static_cast<std::size_t>(c.rows) * c.columns;
        const std::size_t magnitude = static_cast<std::size_t>(c.shift < 0 ? -c.shift : c.shift);
        // Sentinels before and after the two ranges catch a write outside the receiver.
        const std::size_t margin = 8;
        const std::size_t source_at = margin + (c.shift < 0 ? magnitude : 0);
        const std::size_t receiver_at = c.shift < 0 ? margin : margin + magnitude;
        const std::size_t size = n + magnitude + 2 * margin;
        for (int threads = 1; threads <= 8; ++threads) {
            omp_set_num_threads(threads);
            for (int trial = 0; trial < 8; ++trial) {
                SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.columns) +
                             " shifted by " + std::to_string(c.shift) + " on " +
                             std::to_string(threads) + " threads, trial " +
                             std::to_string(trial));
                std::vector<double> buffer(size);
                for (std::size_t i = 0; i < size; ++i) {
                    buffer[i] = static_cast<double>(i) + 0.25;
                }
                const std::vector<double> snapshot(buffer.begin() + source_at,
                                                   buffer.begin() + source_at + n);
                std::vector<double> expected = buffer;
                for (std::size_t i = 0; i < n; ++i) {
                    expected[receiver_at + i] = snapshot[i];
                }
                NMatrix source(c.rows, c.columns, buffer.data() + source_at);
                NMatrix receiver(c.rows, c.columns, buffer.data() + receiver_at);
                ASSERT_EQ(receiver.Copy(source), 0);
                EXPECT_EQ(receiver.data, buffer.data() + receiver_at);
                EXPECT_TRUE(SameBits(receiver.data, snapshot));
                // Outside the receiver every element is as it was, the source's part
                // that the receiver does not cover included.
                ASSERT_TRUE(SameBits(buffer.data(), expected));
            }
        }
    }
}

TEST(CopyOverlapTest, SameOrDisjointBuffersAreCopiedAsBefore) {
    const ThreadCount restore;
    const int rows = 30, columns = 40;
    const std::size_t n = static_cast<std::size_t>(rows) * columns;
    std::vector<double> buffer(2 * n + 1);
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        buffer[i] = -static_cast<double>(i);
    }
    const std::vector<double> before = buffer;
    for (int threads = 1; threads <= 8; ++threads) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        omp_set_num_threads(threads);
        // The same buffer: nothing moves.
        NMatrix self(rows, columns, buffer.data());
        NMatrix alias(rows, columns, buffer.data());
        ASSERT_EQ(alias.Copy(self), 0);
        EXPECT_TRUE(SameBits(buffer.data(), before));
        // Adjacent but disjoint: the receiver starts one past the source's last element.
        NMatrix next(rows, columns, buffer.data() + n);
        ASSERT_EQ(next.Copy(self), 0);
        EXPECT_TRUE(SameBits(next.data, before.data(), n));
        EXPECT_EQ(buffer[2 * n], before[2 * n]);
        std::copy(before.begin(), before.end(), buffer.begin());
    }
}

}  // namespace

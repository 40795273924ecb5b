// SPDX-License-Identifier: MIT
// Tests: the product's thread team at its limits: the team size for dimensions near
// INT_MAX, and threaded products on worker stacks far smaller than the default (CTest
// runs ProductOnSmallStacksTest again with OMP_STACKSIZE=16K and 20K).
#include <gtest/gtest.h>

#include <NMatrix.h>
#include <detail/blocked_product.h>
#include <detail/team.h>

#include <omp.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "support/elements.h"
#include "support/work_cap.h"

namespace {

using Norvalin::NMatrix;
using norvalin_test::SameBits;
namespace kernels = Norvalin::kernels;

TEST(ProductTeamTest, DimensionsNearIntMaxGiveATeamWithinItsCaps) {
    struct Case {
        int m, n, p, threads;
    };
    const Case cases[] = {
        {INT_MAX, 1, 1, 16},       {INT_MAX - 5, 1, 1, 16},  {INT_MAX - 4, 1, 1, 7},
        {INT_MAX, 1, 1, INT_MAX},  {INT_MAX, 1, 1, 0},       {INT_MAX, INT_MAX, INT_MAX, 64},
        {INT_MAX - 1, 2, 3, 1000}, {6, INT_MAX, INT_MAX, 16}, {1, INT_MAX, INT_MAX, 16},
        {INT_MAX, INT_MAX, 1, -3}, {12, 1, INT_MAX, 16},     {INT_MAX, 0, INT_MAX, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.m) + " x " + std::to_string(c.n) + " x " +
                     std::to_string(c.p) + " on " + std::to_string(c.threads));
        const int team = kernels::product_team(c.m, c.n, c.p, c.threads);
        const long long allowed = c.threads > 0 ? c.threads : omp_get_max_threads();
        // No more threads than allowed, than bands of whole 6-row tiles, or than shares
        // of kMinFlopsPerThread; and all that are allowed when none of those binds.
        const long long bands = (static_cast<long long>(c.m) + kernels::kTileRows - 1) /
                                kernels::kTileRows;
        const double work = 2.0 * c.m * c.n * c.p;
        EXPECT_GE(team, 1);
        EXPECT_LE(team, std::max<long long>(1, allowed));
        if (team > 1) {
            EXPECT_LE(team, bands);
            EXPECT_LE(team * kernels::kMinFlopsPerThread, work);
        }
        if (c.n > 0 && bands >= allowed && work >= static_cast<double>(allowed) *
                                                       kernels::kMinFlopsPerThread) {
            EXPECT_EQ(team, allowed);
        }
    }
}

/// Restores the heap strip when the test ends, however it ends.
struct HeapStripRefused {
    explicit HeapStripRefused(bool refuse) { kernels::refuse_heap_strip_for_testing(refuse); }
    ~HeapStripRefused() { kernels::refuse_heap_strip_for_testing(false); }
    HeapStripRefused(const HeapStripRefused&) = delete;
    HeapStripRefused& operator=(const HeapStripRefused&) = delete;
};

std::vector<double> random_values(std::size_t count, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::vector<double> v(count);
    for (double& x : v) {
        x = value(rng);
    }
    return v;
}

// Every worker of the team packs strips of b; with OMP_STACKSIZE=16K a strip on the
// worker's stack ends the process. The same product with the heap strip refused runs on
// the stack strip of every thread and must give the same bits.
TEST(ProductOnSmallStacksTest, TeamsOfSeveralThreadsGiveTheBitsOfOneThread) {
    const int m = 320, n = 300, p = 330;
    std::vector<double> a = random_values(static_cast<std::size_t>(m) * n, 7);
    std::vector<double> b = random_values(static_cast<std::size_t>(n) * p, 8);
    NMatrix left(m, n, a.data()), right(n, p, b.data());
    NMatrix one(m, p, nullptr);
    ASSERT_EQ(one.Multi(left, right), 0);
    const std::vector<double> expected(one.data, one.data + static_cast<std::size_t>(m) * p);
    // Teams of the size asked for, however busy the machine.
    const norvalin_test::LowWorkCap real_teams;
    for (const bool refuse : {false, true}) {
        const HeapStripRefused heap(refuse);
        for (const int threads : {2, 4, 7}) {
            SCOPED_TRACE(std::string(refuse ? "stack" : "heap") + " strip, " +
                         std::to_string(threads) + " threads");
            ASSERT_GE(kernels::product_team(m, n, p, threads), 2);
            NMatrix out(m, p);
            ASSERT_EQ(out.Multi(left, right, threads), 0);
            EXPECT_TRUE(SameBits(out.data, expected));
        }
        NMatrix single(m, p);
        ASSERT_EQ(single.Multi(left, right), 0);
        EXPECT_TRUE(SameBits(single.data, expected));
    }
}

}  // namespace

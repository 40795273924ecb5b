// SPDX-License-Identifier: MIT
// Products on teams of threads: every team gives the one-thread bits; the team's size.
#include <gtest/gtest.h>

#include <NMatrix.h>
#include <detail/processors.h>
#include <detail/team.h>
#include <detail/variants.h>

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "support/allocations.h"
#include "support/work_cap.h"
#include "test_kernels.h"

using namespace norvalin_kernel_test;

namespace {

// Every team size, more threads than rows included, gives the one-thread bits, for the
// generic variant forced and for the dispatched one.
TEST(Kernels, ParallelProductsAreBitIdenticalForEveryTeam) {
    const Shape shapes[] = {{1, 5, 3}, {7, 9, 11}, {64, 33, 20}, {97, 300, 13}};
    std::uint32_t seed = 700;
    for (const Shape& s : shapes) {
        const std::vector<double> a =
            random_values(static_cast<std::size_t>(s.m) * s.n, seed++, nonfinite_share(s.n));
        const std::vector<double> b =
            random_values(static_cast<std::size_t>(s.n) * s.p, seed++, nonfinite_share(s.n));
        const std::vector<double> expected = reference_product(a, b, s.m, s.n, s.p);
        for (kernels::MultiplyFn kernel : {kernels::multiply_generic, kernels::multiply}) {
            for (int team = 1; team <= 64; ++team) {
                SCOPED_TRACE(shape_name(s.m, s.n, s.p) + " team " + std::to_string(team) +
                             (kernel == kernels::multiply ? " dispatched" : " generic"));
                std::vector<double> out(expected.size(), 12345.0);
                kernels::multiply_parallel(kernel, out.data(), a.data(), b.data(), s.m, s.n, s.p,
                                           team);
                ASSERT_EQ(first_difference(out, expected), -1);
            }
        }
    }
}

TEST(Kernels, TeamIsCappedByWorkAndRows) {
    struct Case {
        int m, n, p, threads, team;
    };
    // clang-format off
    const Case cases[] = {
        {64, 64, 64, 15, 1},         // 0.5 million operations: one thread
        {100, 100, 100, 15, 1},      // 2 million: one thread's share
        {128, 128, 128, 15, 2},      // 4.2 million: two shares of 2 million
        {200, 200, 200, 64, 8},      // 16 million: eight shares
        {256, 256, 256, 4, 4},       // 34 million: every thread asked for
        {256, 256, 256, 7, 7},
        {400, 400, 400, 64, 64},     // 128 million: 64 shares, 67 bands of 6 rows
        {2048, 2048, 2048, 15, 15},  // enough for every thread asked for
        {2048, 2048, 2048, 1, 1},
        {12, 4096, 4096, 15, 2},     // two bands of 6 rows
        {1, 4096, 4096, 15, 1},
        {0, 100, 100, 15, 1},
        {100, 0, 100, 15, 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(shape_name(c.m, c.n, c.p) + " on " + std::to_string(c.threads));
        EXPECT_EQ(kernels::product_team(c.m, c.n, c.p, c.threads), c.team);
    }
    // 0 or less asks for the runtime's default team.
    const int all = omp_get_max_threads();
    EXPECT_EQ(kernels::product_team(2048, 2048, 2048, 0), all);
    EXPECT_EQ(kernels::product_team(2048, 2048, 2048, -3), all);
}

// The cut by the machine's load keeps a team within what was asked and within the
// processors, never below one thread, and is off while the test switch is set.
TEST(Kernels, TheLoadCutKeepsTeamsWithinTheFreeProcessors) {
    const int processors = omp_get_num_procs();
    EXPECT_EQ(kernels::team_for_load(1), 1);
    EXPECT_EQ(kernels::team_for_load(0), 1);
    for (int team : {2, 7, 64}) {
        const int cut = kernels::team_for_load(team);
        EXPECT_GE(cut, 1);
        EXPECT_LE(cut, std::min(team, processors));
    }
    // Threads of this process that may be ready count as free.
    EXPECT_EQ(kernels::free_processors(1 << 20), processors);
    {
        const norvalin_test::LowWorkCap real_teams;
        EXPECT_EQ(kernels::team_for_load(64), 64);
    }
}

#if defined(__linux__)
// With a spinning thread on every processor, no processor is free. This needs threads that
// truly run at once: valgrind runs one thread at a time, so its memcheck step leaves this
// test out.
TEST(Kernels, SpinningThreadsOnEveryProcessorLeaveOneFree) {
    const int processors = omp_get_num_procs();
    // A product on the calling thread alone: no worker of an earlier team counts as free.
    double one = 0.0;
    const double two = 2.0;
    kernels::multiply_parallel(kernels::multiply, &one, &two, &two, 1, 1, 1, 1);
    ASSERT_EQ(one, 4.0);
    std::atomic<bool> stop{false};
    std::atomic<int> started{0};
    std::vector<std::thread> spinners;
    for (int i = 0; i < processors; ++i) {
        spinners.emplace_back([&] {
            started.fetch_add(1);
            while (!stop.load()) {
            }
        });
    }
    while (started.load() < processors) {
        std::this_thread::yield();
    }
    const int free = kernels::free_processors(0);
    const int cut = kernels::team_for_load(processors);
    stop.store(true);
    for (std::thread& t : spinners) {
        t.join();
    }
    EXPECT_EQ(free, 1);
    EXPECT_EQ(cut, 1);
}
#endif

TEST(Kernels, ThreadedMultiIsBitIdenticalToMultiForEveryThreadCount) {
    // Large enough for a team of several threads (2 m n p is about 69 million).
    const int m = 384, n = 300, p = 301;
    std::vector<double> a = random_values(static_cast<std::size_t>(m) * n, 801, nonfinite_share(n));
    const std::vector<double> b =
        random_values(static_cast<std::size_t>(n) * p, 802, nonfinite_share(n));
    const std::vector<double> expected = reference_product(a, b, m, n, p);
    ASSERT_GT(kernels::product_team(m, n, p, 15), 2);
    NMatrix left(m, n, a.data()), right(n, p, const_cast<double*>(b.data()));
    NMatrix out(m, p, nullptr);
    ASSERT_EQ(out.Multi(left, right), 0);
    EXPECT_EQ(first_difference(std::vector<double>(out.data, out.data + m * p), expected), -1);
    // Teams of the size asked for, however busy the machine.
    const norvalin_test::LowWorkCap real_teams;
    for (int threads : {1, 2, 3, 4, 5, 8, 15, 16, 64, 0, -1}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        out.Fill(-1.0);
        {
            norvalin_test::ArrayAllocations allocations;
            ASSERT_EQ(out.Multi(left, right, threads), 0);
            EXPECT_EQ(allocations.allocations_of_any_kind(), 0);
        }
        EXPECT_EQ(first_difference(std::vector<double>(out.data, out.data + m * p), expected), -1);
    }
    // The aliased receiver computes into a temporary on the team too.
    NMatrix square(m, m, nullptr), square_right(m, m, nullptr);
    const std::vector<double> s0 = random_values(static_cast<std::size_t>(m) * m, 803, 0.0);
    const std::vector<double> s1 = random_values(static_cast<std::size_t>(m) * m, 804, 0.0);
    std::copy(s0.begin(), s0.end(), square.data);
    std::copy(s1.begin(), s1.end(), square_right.data);
    const std::vector<double> square_expected = reference_product(s0, s1, m, m, m);
    ASSERT_EQ(square.Multi(square, square_right, 8), 0);
    EXPECT_EQ(
        first_difference(std::vector<double>(square.data, square.data + m * m), square_expected),
        -1);
}

}  // namespace

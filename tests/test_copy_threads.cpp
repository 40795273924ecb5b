// SPDX-License-Identifier: MIT
// The parallel element copy: every element once whatever the team, and when threads start.
#include <gtest/gtest.h>

#include <NMatrix.h>
#include <NVector.h>
#include <dirent.h>
#include <omp.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "support/elements.h"
#include "test_copy.h"

using norvalin_copy_test::counting_matrix;
using norvalin_copy_test::elements;
using norvalin_copy_test::NMatrix;
using norvalin_test::SameBits;

/// Restores the OpenMP thread count that a test changes.
class WithThreadCount {
  public:
    explicit WithThreadCount(int threads) : saved_(omp_get_max_threads()) {
        omp_set_num_threads(threads);
    }
    ~WithThreadCount() { omp_set_num_threads(saved_); }
    WithThreadCount(const WithThreadCount&) = delete;
    WithThreadCount& operator=(const WithThreadCount&) = delete;

  private:
    int saved_;
};

struct ParallelCase {
    int rows, columns, threads;
};

void PrintTo(const ParallelCase& c, std::ostream* os) {
    *os << c.rows << "x" << c.columns << " on " << c.threads << " threads";
}

class CopyEveryElementOnce : public ::testing::TestWithParam<ParallelCase> {};

TEST_P(CopyEveryElementOnce, WhateverTheThreadCount) {
    const ParallelCase& c = GetParam();
    const int n = c.rows * c.columns;
    const NMatrix source = counting_matrix(c.rows, c.columns, 0.25);
    WithThreadCount threads(c.threads);

    // Same shape: into a caller's array with guard elements on both sides, so that a
    // block written twice, missed or written past either end shows.
    constexpr int kGuard = 16;
    std::vector<double> array(n + 2 * kGuard, -1.0);
    NMatrix wrapped(c.rows, c.columns, array.data() + kGuard);
    EXPECT_EQ(wrapped.Copy(source), 0);
    EXPECT_TRUE(SameBits(wrapped.data, elements(source)));
    EXPECT_TRUE(SameBits(array.data(), std::vector<double>(kGuard, -1.0)));
    EXPECT_TRUE(SameBits(array.data() + kGuard + n, std::vector<double>(kGuard, -1.0)));

    // Shape change: into a new buffer.
    NMatrix owned(1, 1, nullptr);
    EXPECT_EQ(owned.Copy(source), 0);
    EXPECT_EQ(owned.rows, c.rows);
    EXPECT_EQ(owned.columns, c.columns);
    EXPECT_TRUE(SameBits(owned.data, elements(source)));
}

INSTANTIATE_TEST_SUITE_P(Counts, CopyEveryElementOnce,
                         ::testing::Values(ParallelCase{10, 20, 1}, ParallelCase{10, 20, 4},
                                           ParallelCase{10, 20, 64}, ParallelCase{3, 67, 1},
                                           ParallelCase{3, 67, 4}, ParallelCase{3, 67, 64},
                                           ParallelCase{1001, 999, 1}, ParallelCase{1001, 999, 4},
                                           ParallelCase{1001, 999, 64}),
                         [](const ::testing::TestParamInfo<ParallelCase>& info) {
                             return std::to_string(info.param.rows * info.param.columns) +
                                    "_elements_" + std::to_string(info.param.threads) + "_threads";
                         });

namespace {

/// Threads of this process, as the kernel lists them.
int process_threads() {
    int n = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(dir)) {
            n += entry->d_name[0] != '.';
        }
        closedir(dir);
    }
    return n;
}

/// Runs in a fresh process: exits 0 when copies of up to 200 elements, and copies made by
/// the copy constructor of any size, start no thread, and a Copy of 201 elements does.
[[noreturn]] void check_thread_starts() {
    omp_set_num_threads(4);
    const int at_start = process_threads();
    const NMatrix small = counting_matrix(10, 20);
    NMatrix reshaped(1, 1, nullptr);
    reshaped.Copy(small);
    NMatrix same(10, 20, nullptr);
    same.Copy(small);
    const NMatrix large = counting_matrix(30, 30);
    const NMatrix constructed(large);
    const int after_sequential = process_threads();
    NMatrix parallel(3, 67, nullptr);
    parallel.Copy(counting_matrix(3, 67));
    const int after_parallel = process_threads();
    std::fprintf(stderr, "threads: %d at start, %d after sequential copies, %d after 201\n",
                 at_start, after_sequential, after_parallel);
    std::_Exit(after_sequential == at_start && after_parallel >= at_start + 3 ? 0 : 1);
}

}  // namespace

TEST(CopyThreads, OnlyCopiesAboveTwoHundredElementsStartThreads) {
    if (process_threads() == 0) {
        GTEST_SKIP() << "/proc/self/task is not available";
    }
    // "threadsafe" runs the check in a newly started process, before any thread exists.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(check_thread_starts(), ::testing::ExitedWithCode(0), "");
}

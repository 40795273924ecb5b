// SPDX-License-Identifier: MIT
// Planted faults: test-only functions with a deliberate memory fault each, run in death
// tests. They prove that the sanitizer build (preset asan) really stops on the kinds of
// fault it is trusted to find in the rest of the suite. Other builds skip them: there the
// faults would be undefined behaviour that nothing catches.
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#define NORVALIN_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NORVALIN_TEST_ASAN 1
#endif
#endif

#ifdef NORVALIN_TEST_ASAN
#include <sanitizer/lsan_interface.h>
#endif

#include <climits>
#include <cstddef>

namespace {

#ifdef NORVALIN_TEST_ASAN

// The element count comes through a volatile, so no optimiser can see or drop the fault.
volatile int planted_count = 8;

/// Copies `count` elements into a fresh buffer of `count` elements with the classic
/// off-by-one loop bound: the last iteration writes one element past the buffer's end.
__attribute__((noinline)) double planted_off_by_one_copy(const double* source, int count) {
    double* target = new double[static_cast<std::size_t>(count)];
    for (int i = 0; i <= count; ++i) {
        target[i] = source[i < count ? i : 0];
    }
    const double first = target[0];
    delete[] target;
    return first;
}

/// Loses the only pointer to an owned buffer, then asks the leak checker to look now
/// (a death test's child process never reaches the checker that runs at exit).
__attribute__((noinline)) void planted_leak() {
    double* volatile lost = new double[static_cast<std::size_t>(planted_count)];
    lost[0] = 1.0;
    lost = nullptr;
    __lsan_do_leak_check();
}

/// Computes an element count in int arithmetic that overflows: undefined behaviour that
/// -fsanitize=undefined with -fno-sanitize-recover stops on.
__attribute__((noinline)) int planted_signed_overflow(int rows, int columns) {
    return rows * columns;
}

#endif

}  // namespace

TEST(PlantedFaultDeathTest, HeapWriteOnePastTheEndIsCaught) {
#ifdef NORVALIN_TEST_ASAN
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const double source[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_DEATH(planted_off_by_one_copy(source, planted_count),
                 "AddressSanitizer: heap-buffer-overflow.*WRITE of size 8");
#else
    GTEST_SKIP() << "needs the AddressSanitizer build (preset asan)";
#endif
}

TEST(PlantedFaultDeathTest, LeakedBufferIsCaught) {
#ifdef NORVALIN_TEST_ASAN
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(planted_leak(), "LeakSanitizer: detected memory leaks");
#else
    GTEST_SKIP() << "needs the AddressSanitizer build (preset asan)";
#endif
}

TEST(PlantedFaultDeathTest, SignedOverflowIsCaught) {
#ifdef NORVALIN_TEST_ASAN
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    volatile int big = INT_MAX / 2 + 1;
    EXPECT_DEATH(
        {
            volatile int product = planted_signed_overflow(big, 2);
            static_cast<void>(product);
        },
        "runtime error: signed integer overflow");
#else
    GTEST_SKIP() << "needs the sanitizer build (preset asan)";
#endif
}

// SPDX-License-Identifier: MIT
// Test helpers: exact comparison of matrix elements.
#ifndef NORVALIN_TESTS_ELEMENTS_H
#define NORVALIN_TESTS_ELEMENTS_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace norvalin_test {

/// The bit pattern of x: tells -0.0 from 0.0 and compares NaNs.
inline std::uint64_t bits(double x) {
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

/// Success when the first n elements of `actual` have exactly the bits of `expected`;
/// otherwise names the first element that differs.
inline ::testing::AssertionResult SameBits(const double* actual, const double* expected,
                                           std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (bits(actual[i]) != bits(expected[i])) {
            return ::testing::AssertionFailure()
                   << "element " << i << " is " << actual[i] << ", expected " << expected[i];
        }
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult SameBits(const double* actual,
                                           const std::vector<double>& expected) {
    return SameBits(actual, expected.data(), expected.size());
}

}  // namespace norvalin_test

#endif  // NORVALIN_TESTS_ELEMENTS_H

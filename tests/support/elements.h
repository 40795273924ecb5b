// SPDX-License-Identifier: MIT
// Test support: exact comparison of matrix elements.
#ifndef NORVALIN_TESTS_SUPPORT_ELEMENTS_H
#define NORVALIN_TESTS_SUPPORT_ELEMENTS_H

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "bits.h"

namespace norvalin_test {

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

#endif  // NORVALIN_TESTS_SUPPORT_ELEMENTS_H

// SPDX-License-Identifier: MIT
// Faults found by the property suite, each pinned by the smallest case that showed it.
#include <gtest/gtest.h>

#include <NMatrix.h>

#include <string>

#include "support/capture.h"

// A matrix reshaped to two negative dimensions keeps a positive element count, but has no
// row or column: Add and Sub must accept it (equal shapes) and write nothing. They used to
// write rows * columns elements into its buffer, here a caller's array.
TEST(Regression, ElementwiseOnNegativeDimensionsWritesNothing) {
    struct Case {
        const char* name;
        int (Norvalin::NMatrix::*operation)(const Norvalin::NMatrix&, const Norvalin::NMatrix&);
    };
    for (const Case& c :
         {Case{"Add", &Norvalin::NMatrix::Add}, Case{"Sub", &Norvalin::NMatrix::Sub}}) {
        double array[6] = {1, 2, 3, 4, 5, 6};
        Norvalin::NMatrix m(2, 3, array);
        ASSERT_EQ(m.Reshape(-2, -3), 0);
        norvalin_test::Capture capture;
        EXPECT_EQ((m.*c.operation)(m, m), 0) << c.name;
        EXPECT_EQ(capture.err(), "") << c.name;
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(array[i], i + 1) << c.name << " wrote element " << i;
        }
    }
}

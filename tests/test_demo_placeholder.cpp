/*
 * Works one 3 x 3 product plus sum exactly; element 1, for instance, is 4 + 2 = 6.
 */
#include <gtest/gtest.h>

#include <NMatrix.h>

#include "capture.h"

TEST(Smoke, ProductPlusSum) {
    double a[] = {1, 2, 0, 0, 1, 0, 0, 0, 1};
    double b[] = {1, 2, 0, 0, 1, 0, 0, 2, 1};
    Norvalin::NMatrix m1(3, 3, a), m2(3, 3, b);
    Norvalin::NMatrix r = m2 * m1 + m1;
    const double expected[] = {2, 6, 0, 0, 2, 0, 0, 2, 2};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(r.data[i], expected[i]) << i;
}

// SPDX-License-Identifier: MIT
// Determinant and Inverse: exact values, signs, the reference across panels, residuals.
#include <gtest/gtest.h>

#include <NMatrix.h>
#include <NVector.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/capture.h"
#include "test_solvers.h"

using namespace norvalin_solver_test;
using norvalin_test::Capture;

namespace {

TEST(DeterminantTest, ExactValuesAndSigns) {
    struct Case {
        const char* name;
        int n;
        std::vector<double> a;
        double det;
    };
    const std::vector<Case> cases = {
        {"1x1", 1, {-3}, -3},
        {"one interchange", 2, {0, 1, 1, 0}, -1},
        {"two interchanges", 3, {0, 1, 0, 0, 0, 1, 1, 0, 0}, 1},
        {"diagonal", 3, {2, 0, 0, 0, 3, 0, 0, 0, 4}, 24},
        {"triangular", 2, {2, 5, 0, 4}, 8},
        {"interchanged rows", 2, {2, 3, 4, 2}, -8},  // pivot 4, l 0.5, u = 3 - 1
        {"exact zero pivot", 2, {1, 2, 2, 4}, 0},
        {"zero column", 3, {1, 0, 2, 3, 0, 1, 4, 0, 5}, 0},
        {"negative zero", 1, {-0.0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> v = c.a;
        const NMatrix m(c.n, c.n, v.data());  // Determinant is const
        Capture capture;
        const double d = m.Determinant();
        EXPECT_EQ(bits(d), bits(c.det));
        EXPECT_EQ(capture.err(), "");
        EXPECT_TRUE(SameBits(v.data(), c.a));  // the matrix itself is not factorised
    }
}

TEST(DeterminantTest, MatchesReferenceAcrossPanelsAndFlipsSignUnderARowSwap) {
    std::mt19937_64 rng(7);
    for (int n : {5, 64, 65, 130}) {
        SCOPED_TRACE(n);
        Dense a = test_matrix(Kind::Random, n, rng);
        const double d = wrap(a).Determinant();
        EXPECT_EQ(bits(d), bits(norvalin_test::reference::determinant(a)));
        // Exchanging rows 0 and 1 changes only the sign, up to rounding.
        Dense s = a;
        for (int c = 0; c < n; ++c) {
            std::swap(s(0, c), s(1, c));
        }
        EXPECT_NEAR(wrap(s).Determinant(), -d, std::fabs(d) * 1e3 * n * kEps);
    }
}

TEST(DeterminantTest, NonSquareIsReportedAndNaN) {
    for (Dense d : {Dense(2, 3), Dense(3, 1), Dense(0, 2), Dense(-1, -1)}) {
        SCOPED_TRACE(std::to_string(d.rows) + " x " + std::to_string(d.columns));
        NMatrix m;
        point(m, d);
        Capture capture;
        EXPECT_TRUE(std::isnan(m.Determinant()));
        EXPECT_EQ(capture.err(), report("NMatrix::Determinant", "Specified matrix is not square."));
    }
}

TEST(InverseTest, ExactSmallInverseAndResidualOnRandomMatrices) {
    Dense a = dense(2, 2, {4, 2, 2, 3});
    Dense inv = sentinels(2, 2);
    NMatrix am = wrap(a), im = wrap(inv);
    ASSERT_EQ(im.Inverse(am), 0);
    EXPECT_TRUE(SameBits(inv.v.data(), {0.375, -0.25, -0.25, 0.5}));

    std::mt19937_64 rng(11);
    for (int n : {1, 7, 65, 129, 200, 300}) {  // 300: two panels of 256 columns
        SCOPED_TRACE(n);
        Dense r = test_matrix(Kind::Random, n, rng);
        Dense x(n, n);
        NMatrix rm = wrap(r), xm = wrap(x);
        ASSERT_EQ(xm.Inverse(rm), 0);
        const Dense identity = identity_matrix(n);
        EXPECT_LT(scaled_residual(r, x, identity), 30.0);
        Dense expected;
        ASSERT_TRUE(norvalin_test::reference::solve(r, identity, expected));
        EXPECT_TRUE(SameBits(x.v.data(), expected.v));
    }
}

TEST(InverseTest, NonFiniteElementsGiveTheBitsOfTheIdentitySolved) {
    // The inverse leaves out the products with the zeros above the diagonal of L^-1 that
    // solving the identity would form. A planted NaN reaches L (and the inverse falls
    // back to the full substitution); a planted infinity becomes a pivot, so L stays
    // finite and U carries it. Either way the result must have the bits of the identity
    // solved. Each case is 130 x 130 (three substitution blocks).
    struct Case {
        const char* name;
        int row, column;
        double value;
    };
    const Case cases[] = {
        {"NaN in the first block", 5, 2, kNaN},
        {"NaN in the last block", 129, 70, kNaN},
        {"infinity below a later pivot", 100, 66, std::numeric_limits<double>::infinity()},
        {"finite, for comparison", 100, 66, 3.5},
    };
    std::mt19937_64 rng(29);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dense a = test_matrix(Kind::Diagonally_Dominant, 130, rng);
        a(c.row, c.column) = c.value;
        Dense x = sentinels(130, 130);
        NMatrix am = wrap(a), xm = wrap(x);
        ASSERT_EQ(xm.Inverse(am), 0);
        Dense expected;
        ASSERT_TRUE(norvalin_test::reference::solve(a, identity_matrix(130), expected));
        EXPECT_TRUE(SameBits(x.v.data(), expected.v));
    }
}

}  // namespace

// SPDX-License-Identifier: MIT
// Solve: residuals, exact small systems, pivoting, near-singular systems and NaN.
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

TEST(SolveTest, ResidualIsSmallAndBitsFollowTheDocumentedOrder) {
    std::mt19937_64 rng(20261222);
    for (Kind kind : {Kind::Random, Kind::Graded, Kind::Hilbert, Kind::Diagonally_Dominant}) {
        for (int n : kSizes) {
            if (kind == Kind::Hilbert && n > 12) {
                continue;  // beyond 12 the Hilbert matrix is singular in double precision
            }
            for (int k : {1, 3, 70}) {  // 70: wider than the substitutions' blocks
                SCOPED_TRACE("kind " + std::to_string(static_cast<int>(kind)) + ", n " +
                             std::to_string(n) + ", k " + std::to_string(k));
                Dense a = test_matrix(kind, n, rng);
                Dense b = random_dense(n, k, rng);
                Dense x = sentinels(n, k);
                NMatrix am = wrap(a), bm = wrap(b), xm = wrap(x);
                Capture capture;
                ASSERT_EQ(xm.Solve(am, bm), 0);
                EXPECT_EQ(capture.err(), "");
                EXPECT_LT(scaled_residual(a, x, b), 30.0);
                Dense expected;
                ASSERT_TRUE(norvalin_test::reference::solve(a, b, expected));
                EXPECT_TRUE(SameBits(x.v.data(), expected.v));
            }
        }
    }
}

TEST(SolveTest, ManyRightHandSidesAreSolvedInPanelsWithTheBitsOfTheWhole) {
    // More than 256 right-hand sides are substituted 256 columns at a time; each column
    // must still get the bits of the reference, the last panel narrower.
    std::mt19937_64 rng(20261226);
    for (int n : {65, 130}) {
        SCOPED_TRACE("n " + std::to_string(n));
        const int k = 300;
        Dense a = test_matrix(Kind::Random, n, rng);
        Dense b = random_dense(n, k, rng);
        Dense x = sentinels(n, k);
        NMatrix am = wrap(a), bm = wrap(b), xm = wrap(x);
        ASSERT_EQ(xm.Solve(am, bm), 0);
        EXPECT_LT(scaled_residual(a, x, b), 30.0);
        Dense expected;
        ASSERT_TRUE(norvalin_test::reference::solve(a, b, expected));
        EXPECT_TRUE(SameBits(x.v.data(), expected.v));
    }
}

TEST(SolveTest, SmallSystemsAreExact) {
    struct Case {
        const char* name;
        int n, k;
        std::vector<double> a, b, x;
    };
    const std::vector<Case> cases = {
        {"1x1", 1, 1, {4}, {2}, {0.5}},
        {"no interchange", 2, 1, {4, 2, 2, 3}, {8, 7}, {1.25, 1.5}},
        // column 0 pivots on row 2; column 1 then on row 2 again (|2| > |1|)
        {"interchanges", 3, 1, {0, 1, 1, 2, 1, 0, 4, 2, 2}, {3, 4, 14}, {2, 0, 3}},
        {"two right-hand sides", 2, 2, {4, 2, 2, 3}, {8, 4, 7, 2}, {1.25, 1, 1.5, 0}},
        {"permutation", 3, 1, {0, 0, 1, 1, 0, 0, 0, 1, 0}, {7, 8, 9}, {8, 9, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dense a = dense(c.n, c.n, c.a), b = dense(c.n, c.k, c.b), x = sentinels(c.n, c.k);
        NMatrix am = wrap(a), bm = wrap(b), xm = wrap(x);
        ASSERT_EQ(xm.Solve(am, bm), 0);
        EXPECT_TRUE(SameBits(x.v.data(), c.x));
    }
}

TEST(SolveTest, ColumnVectorRightHandSide) {
    double a[] = {4, 2, 2, 3};
    NMatrix am(2, 2, a);
    double b[] = {8, 7};
    NVector bv(2, 0, b), xv(2, 0, nullptr);
    ASSERT_EQ(xv.Solve(am, bv), 0);
    EXPECT_EQ(xv.Get(0, 0), 1.25);
    EXPECT_EQ(xv.Get(1, 0), 1.5);
}

TEST(SolveTest, PivotIsTheFirstRowOfLargestMagnitude) {
    // |a(0, 0)| and |a(1, 0)| tie: keeping row 0 gives x0 = (1 - 2/3) / 3, taking row 1
    // would give (1 - 2 * (2/3)) / -3, which rounds differently.
    Dense a = dense(2, 2, {3, 1, -3, 2}), b = dense(2, 1, {1, 1}), x(2, 1);
    const double first = (1.0 - 2.0 / 3.0) / 3.0;
    const double second = (1.0 - 2.0 * (2.0 / 3.0)) / -3.0;
    ASSERT_NE(bits(first), bits(second));
    NMatrix am = wrap(a), bm = wrap(b), xm = wrap(x);
    ASSERT_EQ(xm.Solve(am, bm), 0);
    EXPECT_EQ(bits(x(0, 0)), bits(first));
    EXPECT_EQ(bits(x(1, 0)), bits(2.0 / 3.0));
}

TEST(SolverTest, NearlySingularSystemIsSolvedWithABoundedResidual) {
    // One pivot of order 1e-15: solved, not refused; the residual stays small even though
    // the solution is large.
    Dense a = dense(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9.000000000000002});
    Dense b = dense(3, 1, {1, 0, 0});
    Dense x(3, 1);
    NMatrix am = wrap(a), bm = wrap(b), xm = wrap(x);
    Capture capture;
    ASSERT_EQ(xm.Solve(am, bm), 0);
    EXPECT_EQ(capture.err(), "");
    EXPECT_LT(scaled_residual(a, x, b), 30.0);
    EXPECT_GT(norm_inf(x), 1e10);
}

TEST(SolverTest, NaNPropagatesIntoTheSolution) {
    Dense a = dense(2, 2, {4, 2, 2, kNaN}), b = dense(2, 1, {1, 1}), x(2, 1);
    NMatrix am = wrap(a), bm = wrap(b), xm = wrap(x);
    ASSERT_EQ(xm.Solve(am, bm), 0);
    EXPECT_TRUE(std::isnan(x(0, 0)));
    EXPECT_TRUE(std::isnan(x(1, 0)));
    EXPECT_TRUE(std::isnan(NMatrix(2, 2, a.v.data()).Determinant()));
}

}  // namespace

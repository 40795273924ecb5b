// SPDX-License-Identifier: MIT
// Cholesky and Cholesky_Solve: exact factors, the documented order, residuals.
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

// The factors are small whole numbers, so each square root and quotient is exact and the result
// can be compared bit for bit without a tolerance.
TEST(CholeskyTest, ExactFactors) {
    struct Case {
        const char* name;
        int n;
        std::vector<double> a, l;
    };
    // Each a is n x n row by row, and l is its lower factor with zeros above the diagonal. In the
    // 3x3 case, row 1 of l is 2/2 = 1 and sqrt(10 - 1) = 3; row 2 is -2/2 = -1, (2 + 1)/3 = 1 and
    // sqrt(6 - 1 - 1) = 2.
    const std::vector<Case> cases = {
        {"1x1", 1, {9}, {3}},
        {"2x2", 2, {4, 2, 2, 5}, {2, 0, 1, 2}},
        {"3x3", 3, {4, 2, -2, 2, 10, 2, -2, 2, 6}, {2, 0, 0, 1, 3, 0, -1, 1, 2}},
        // the upper triangle is never read: NaN there changes nothing
        {"upper ignored", 2, {4, kNaN, 2, 5}, {2, 0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dense a = dense(c.n, c.n, c.a), l = sentinels(c.n, c.n);
        NMatrix am = wrap(a), lm = wrap(l);
        ASSERT_EQ(lm.Cholesky(am), 0);
        EXPECT_TRUE(SameBits(l.v.data(), c.l));
    }
}

TEST(CholeskyTest, FactorReproducesTheMatrixAndFollowsTheDocumentedOrder) {
    std::mt19937_64 rng(13);
    for (bool graded : {false, true}) {
        for (int n : kSizes) {
            SCOPED_TRACE(std::to_string(n) + (graded ? " graded" : ""));
            Dense a = spd_matrix(n, graded, rng);
            Dense l = sentinels(n, n);
            NMatrix am = wrap(a), lm = wrap(l);
            ASSERT_EQ(lm.Cholesky(am), 0);
            Dense lt(n, n);
            for (int i = 0; i < n; ++i) {
                for (int j = 0; j < n; ++j) {
                    lt(j, i) = l(i, j);
                    // The factor must write its upper triangle too, and as +0.0: comparing bits
                    // rejects a -0.0 that a plain comparison would accept.
                    if (j > i) {
                        EXPECT_EQ(bits(l(i, j)), bits(0.0));
                    }
                }
            }
            const double error = norm_inf(difference(product(l, lt), a)) / (norm_inf(a) * n * kEps);
            EXPECT_LT(error, 30.0);
            // A small residual would allow any order of operations. Rounding depends on that
            // order, so matching the reference bit for bit is what pins it down.
            Dense expected;
            ASSERT_TRUE(norvalin_test::reference::cholesky(a, expected));
            EXPECT_TRUE(SameBits(l.v.data(), expected.v));
        }
    }
}

TEST(CholeskySolveTest, ExactSmallSystemAndResidual) {
    // Worked through l = {2, 0, 1, 2}: forward substitution gives 8/2 = 4 and (12 - 4)/2 = 4, then
    // back substitution gives 4/2 = 2 and (4 - 2)/2 = 1, hence x = {1, 2}.
    Dense a = dense(2, 2, {4, 2, 2, 5}), b = dense(2, 1, {8, 12}), x = sentinels(2, 1);
    NMatrix am = wrap(a), bm = wrap(b), xm = wrap(x);
    ASSERT_EQ(xm.Cholesky_Solve(am, bm), 0);
    EXPECT_TRUE(SameBits(x.v.data(), {1, 2}));

    std::mt19937_64 rng(17);
    for (int n : kSizes) {
        SCOPED_TRACE(n);
        // Odd sizes are graded and even ones are not. The right-hand side has two columns, so
        // solving for more than one at once is covered.
        Dense s = spd_matrix(n, n % 2 == 1, rng), r = random_dense(n, 2, rng), y(n, 2);
        NMatrix sm = wrap(s), rm = wrap(r), ym = wrap(y);
        ASSERT_EQ(ym.Cholesky_Solve(sm, rm), 0);
        EXPECT_LT(scaled_residual(s, y, r), 30.0);
        Dense expected;
        ASSERT_TRUE(norvalin_test::reference::cholesky_solve(s, r, expected));
        EXPECT_TRUE(SameBits(y.v.data(), expected.v));
    }
}

}  // namespace

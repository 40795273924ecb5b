// SPDX-License-Identifier: MIT
// Solvers whose receiver is, or shares the elements of, one of their operands.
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

TEST(SolverAliasingTest, ReceiverMayBeOrShareAnOperand) {
    std::mt19937_64 rng(23);
    const int n = 70;  // more than one panel
    const Dense a = test_matrix(Kind::Random, n, rng);
    const Dense spd = spd_matrix(n, false, rng);
    const Dense b = random_dense(n, n, rng);
    Dense expected;

    // x.Solve(a, x): the right-hand side is the receiver.
    {
        Dense x = b, ac = a;
        NMatrix am = wrap(ac), xm = wrap(x);
        ASSERT_EQ(xm.Solve(am, xm), 0);
        ASSERT_TRUE(norvalin_test::reference::solve(a, b, expected));
        EXPECT_TRUE(SameBits(x.v.data(), expected.v));
    }
    // m.Solve(m, m): every operand is the receiver; a second matrix over the same array
    // as the right-hand side.
    {
        Dense m = a;
        NMatrix mm = wrap(m), alias = wrap(m);
        ASSERT_EQ(mm.Solve(mm, alias), 0);
        ASSERT_TRUE(norvalin_test::reference::solve(a, a, expected));
        EXPECT_TRUE(SameBits(m.v.data(), expected.v));
    }
    // m.Inverse(m) and m.Cholesky(m).
    {
        Dense m = a;
        NMatrix mm = wrap(m);
        ASSERT_EQ(mm.Inverse(mm), 0);
        const Dense identity = identity_matrix(n);
        ASSERT_TRUE(norvalin_test::reference::solve(a, identity, expected));
        EXPECT_TRUE(SameBits(m.v.data(), expected.v));

        Dense s = spd;
        NMatrix sm = wrap(s);
        ASSERT_EQ(sm.Cholesky(sm), 0);
        ASSERT_TRUE(norvalin_test::reference::cholesky(spd, expected));
        EXPECT_TRUE(SameBits(s.v.data(), expected.v));
    }
    // x.Cholesky_Solve(a, x).
    {
        Dense x = b, s = spd;
        NMatrix sm = wrap(s), xm = wrap(x);
        ASSERT_EQ(xm.Cholesky_Solve(sm, xm), 0);
        ASSERT_TRUE(norvalin_test::reference::cholesky_solve(spd, b, expected));
        EXPECT_TRUE(SameBits(x.v.data(), expected.v));
    }
    // Least squares into the first n x k elements of the right-hand side's own array.
    {
        const Dense tall = random_dense(2 * n, 5, rng);
        const Dense rhs = random_dense(2 * n, 3, rng);
        Dense t = tall, storage = rhs;
        NMatrix tm = wrap(t), bm = wrap(storage), xm(5, 3, storage.v.data());
        ASSERT_EQ(xm.Least_Squares(tm, bm), 0);
        ASSERT_TRUE(norvalin_test::reference::least_squares(tall, rhs, expected));
        EXPECT_TRUE(SameBits(storage.v.data(), expected.v));
    }
}

}  // namespace

// SPDX-License-Identifier: MIT
// Least_Squares: exact solutions, the normal equations, scaled residuals and the reference.
#include <gtest/gtest.h>

#include <NMatrix.h>
#include <NVector.h>

#include <algorithm>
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

TEST(LeastSquaresTest, ExactSolutions) {
    struct Case {
        const char* name;
        int m, n, k;
        std::vector<double> a, b, x;
    };
    const std::vector<Case> cases = {
        {"1x1", 1, 1, 1, {2}, {6}, {3}},
        {"square diagonal", 2, 2, 1, {2, 0, 0, 4}, {2, 8}, {1, 2}},
        {"residual orthogonal to the columns", 3, 2, 1, {1, 0, 0, 1, 0, 0}, {3, 4, 5}, {3, 4}},
        {"two right-hand sides", 3, 2, 2, {1, 0, 0, 1, 0, 0}, {3, 1, 4, 2, 5, 6}, {3, 1, 4, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dense a = dense(c.m, c.n, c.a), b = dense(c.m, c.k, c.b), x = sentinels(c.n, c.k);
        NMatrix am = wrap(a), bm = wrap(b), xm = wrap(x);
        ASSERT_EQ(xm.Least_Squares(am, bm), 0);
        EXPECT_TRUE(SameBits(x.v.data(), c.x));
    }
}

/// The normal equations A^T A x = A^T b, solved in long double by Gaussian elimination
/// with partial pivoting: an independent answer for well-conditioned A.
std::vector<long double> normal_equations(const Dense& a, const Dense& b, int column) {
    const int n = a.columns;
    std::vector<std::vector<long double>> g(n, std::vector<long double>(n + 1, 0.0L));
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            for (int r = 0; r < a.rows; ++r) {
                g[i][j] += static_cast<long double>(a(r, i)) * a(r, j);
            }
        }
        for (int r = 0; r < a.rows; ++r) {
            g[i][n] += static_cast<long double>(a(r, i)) * b(r, column);
        }
    }
    for (int j = 0; j < n; ++j) {
        int p = j;
        for (int i = j + 1; i < n; ++i) {
            if (std::fabs(g[i][j]) > std::fabs(g[p][j])) {
                p = i;
            }
        }
        std::swap(g[p], g[j]);
        for (int i = j + 1; i < n; ++i) {
            const long double l = g[i][j] / g[j][j];
            for (int c = j; c <= n; ++c) {
                g[i][c] -= l * g[j][c];
            }
        }
    }
    std::vector<long double> x(n);
    for (int i = n - 1; i >= 0; --i) {
        long double s = g[i][n];
        for (int j = i + 1; j < n; ++j) {
            s -= g[i][j] * x[j];
        }
        x[i] = s / g[i][i];
    }
    return x;
}

TEST(LeastSquaresTest, AgreesWithTheNormalEquationsAndTheReference) {
    std::mt19937_64 rng(19);
    struct Shape {
        int m, n;
    };
    for (Shape s : {Shape{5, 1}, Shape{8, 3}, Shape{40, 40}, Shape{100, 17}, Shape{300, 70}}) {
        SCOPED_TRACE(std::to_string(s.m) + " x " + std::to_string(s.n));
        // Well conditioned: random plus a dominant diagonal in the top square.
        Dense a = random_dense(s.m, s.n, rng);
        for (int i = 0; i < s.n; ++i) {
            a(i, i) += 2.0 * s.n;
        }
        Dense b = random_dense(s.m, 2, rng), x = sentinels(s.n, 2);
        NMatrix am = wrap(a), bm = wrap(b), xm = wrap(x);
        ASSERT_EQ(xm.Least_Squares(am, bm), 0);
        for (int c = 0; c < 2; ++c) {
            const std::vector<long double> expected = normal_equations(a, b, c);
            for (int i = 0; i < s.n; ++i) {
                EXPECT_NEAR(x(i, c), static_cast<double>(expected[i]),
                            1e-12 * (1.0 + std::fabs(static_cast<double>(expected[i]))));
            }
        }
        Dense reference;
        ASSERT_TRUE(norvalin_test::reference::least_squares(a, b, reference));
        EXPECT_TRUE(SameBits(x.v.data(), reference.v));
    }
}

/// |(b - a x)^T a| / (max(m, n, k) |a| |b| eps) for each column of b, the largest, in
/// infinity norms: below 30 when the residual is orthogonal to a's columns to working
/// accuracy, as it is for a backward stable least-squares solver.
double orthogonality_ratio(const Dense& a, const Dense& x, const Dense& b) {
    const Dense r = difference(b, product(a, x));
    Dense rt(r.columns, r.rows);
    for (int i = 0; i < r.rows; ++i) {
        for (int c = 0; c < r.columns; ++c) {
            rt(c, i) = r(i, c);
        }
    }
    const int largest = std::max({a.rows, a.columns, b.columns});
    return norm_inf(product(rt, a)) / (largest * norm_inf(a) * norm_inf(b) * kEps);
}

TEST(LeastSquaresTest, ResidualIsOrthogonalAcrossPanelsAndFollowsTheReference) {
    // Shapes below, at and across the 32-column panels (the last one narrow), square and
    // tall; 9 right-hand sides are wider than one register tile of the block products.
    std::mt19937_64 rng(20261225);
    struct Shape {
        int m, n;
    };
    for (Kind kind : {Kind::Random, Kind::Graded}) {
        for (Shape s : {Shape{31, 31}, Shape{64, 32}, Shape{66, 33}, Shape{97, 97},
                        Shape{260, 130}}) {
            for (int k : {1, 9}) {
                SCOPED_TRACE(std::to_string(s.m) + " x " + std::to_string(s.n) + ", k " +
                             std::to_string(k) + ", kind " +
                             std::to_string(static_cast<int>(kind)));
                Dense a = random_dense(s.m, s.n, rng);
                if (kind == Kind::Graded) {  // columns scaled over 2^-30 .. 1
                    for (int i = 0; i < s.m; ++i) {
                        for (int j = 0; j < s.n; ++j) {
                            a(i, j) = std::ldexp(a(i, j), -(30 * j) / s.n);
                        }
                    }
                }
                Dense b = random_dense(s.m, k, rng), x = sentinels(s.n, k);
                NMatrix am = wrap(a), bm = wrap(b), xm = wrap(x);
                ASSERT_EQ(xm.Least_Squares(am, bm), 0);
                EXPECT_LT(orthogonality_ratio(a, x, b), 30.0);
                Dense reference;
                ASSERT_TRUE(norvalin_test::reference::least_squares(a, b, reference));
                EXPECT_TRUE(SameBits(x.v.data(), reference.v));
            }
        }
    }
}

}  // namespace

// SPDX-License-Identifier: MIT
// Solve, Determinant, Inverse, Cholesky, Cholesky_Solve and Least_Squares.
#include <gtest/gtest.h>

#include <NMatrix.h>
#include <NVector.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "capture.h"
#include "elements.h"
#include "solver_reference.h"

using Norvalin::NMatrix;
using Norvalin::NVector;
using norvalin_test::bits;
using norvalin_test::Capture;
using norvalin_test::report;
using norvalin_test::SameBits;
using norvalin_test::reference::Dense;

namespace {

constexpr double kEps = std::numeric_limits<double>::epsilon();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

/// Points m (a default-constructed matrix) at d's shape and elements, any shape allowed,
/// negative ones included; m never owns them.
void point(NMatrix& m, Dense& d) {
    m.rows = d.rows;
    m.columns = d.columns;
    m.data = d.v.empty() ? nullptr : d.v.data();
}

/// A matrix over d's elements (wrapped: writes land in d).
NMatrix wrap(Dense& d) {
    return NMatrix(d.rows, d.columns, d.v.data());
}

Dense dense(int rows, int columns, std::vector<double> v) {
    Dense d(rows, columns);
    d.v = std::move(v);
    return d;
}

/// Entries uniform in [-1, 1).
Dense random_dense(int rows, int columns, std::mt19937_64& rng) {
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Dense d(rows, columns);
    for (double& x : d.v) {
        x = u(rng);
    }
    return d;
}

/// Receiver sentinels: rows x columns distinct values that no solver produces.
Dense sentinels(int rows, int columns) {
    Dense d(rows, columns);
    for (std::size_t i = 0; i < d.v.size(); ++i) {
        d.v[i] = 1000.5 + static_cast<double>(i);
    }
    return d;
}

double norm_inf(const Dense& a) {
    double largest = 0.0;
    for (int i = 0; i < a.rows; ++i) {
        double s = 0.0;
        for (int j = 0; j < a.columns; ++j) {
            s += std::fabs(a(i, j));
        }
        largest = std::max(largest, s);
    }
    return largest;
}

Dense product(const Dense& a, const Dense& b) {
    Dense p(a.rows, b.columns);
    for (int i = 0; i < a.rows; ++i) {
        for (int k = 0; k < a.columns; ++k) {
            for (int j = 0; j < b.columns; ++j) {
                p(i, j) += a(i, k) * b(k, j);
            }
        }
    }
    return p;
}

Dense identity_matrix(int n) {
    Dense d(n, n);
    for (int i = 0; i < n; ++i) {
        d(i, i) = 1.0;
    }
    return d;
}

Dense difference(const Dense& a, const Dense& b) {
    Dense d(a.rows, a.columns);
    for (std::size_t i = 0; i < d.v.size(); ++i) {
        d.v[i] = a.v[i] - b.v[i];
    }
    return d;
}

/// |A X - B| / (|A| |X| n eps), infinity norms: below 30 for a backward stable solver.
double scaled_residual(const Dense& a, const Dense& x, const Dense& b) {
    return norm_inf(difference(product(a, x), b)) / (norm_inf(a) * norm_inf(x) * a.rows * kEps);
}

/// The kinds of matrices the residual tests run on.
enum class Kind { Random, Graded, Hilbert, Diagonally_Dominant };

/// n x n of the given kind: uniform; uniform with rows and columns scaled over 2^-30 to 1
/// (graded); Hilbert 1/(i+j+1) plus a random perturbation of 2^-60 so it is not exactly
/// representable; uniform plus n on the diagonal.
Dense test_matrix(Kind kind, int n, std::mt19937_64& rng) {
    Dense a = random_dense(n, n, rng);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            switch (kind) {
                case Kind::Random:
                    break;
                case Kind::Graded:
                    a(i, j) = std::ldexp(a(i, j), -(30 * (i + j)) / (2 * n));
                    break;
                case Kind::Hilbert:
                    a(i, j) = 1.0 / (i + j + 1) + std::ldexp(a(i, j), -60);
                    break;
                case Kind::Diagonally_Dominant:
                    a(i, j) += i == j ? n : 0.0;
                    break;
            }
        }
    }
    return a;
}

/// Symmetric positive definite: M M^T / n + I (or scaled by 2^-20 .. 2^20 when graded).
Dense spd_matrix(int n, bool graded, std::mt19937_64& rng) {
    const Dense m = random_dense(n, n, rng);
    Dense a(n, n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            double s = 0.0;
            for (int k = 0; k < n; ++k) {
                s += m(i, k) * m(j, k);
            }
            a(i, j) = s / n + (i == j ? 1.0 : 0.0);
        }
    }
    if (graded) {
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                const int e = (40 * (i + j)) / (2 * std::max(n - 1, 1)) - 20;
                a(i, j) = std::ldexp(a(i, j), e);
            }
        }
    }
    return a;
}

// Sizes across the factorisations' 64-column panels and their 256-row, 64-column update
// tiles.
const int kSizes[] = {1, 2, 3, 17, 63, 64, 65, 129, 330};

TEST(SolveTest, ResidualIsSmallAndBitsFollowTheDocumentedOrder) {
    std::mt19937_64 rng(20261222);
    for (Kind kind : {Kind::Random, Kind::Graded, Kind::Hilbert, Kind::Diagonally_Dominant}) {
        for (int n : kSizes) {
            if (kind == Kind::Hilbert && n > 12) {
                continue;  // beyond 12 the Hilbert matrix is singular in double precision
            }
            for (int k : {1, 3}) {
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

/// A call of one solver on operands wrapped over Dense values, for the tables below.
using Call = std::function<int(NMatrix& receiver, const NMatrix& a, const NMatrix& b)>;

struct Refusal {
    const char* name;
    Call call;
    Dense a, b;
    int receiver_rows, receiver_columns;
    const char* location;
    const char* message;
};

int solve(NMatrix& x, const NMatrix& a, const NMatrix& b) {
    return x.Solve(a, b);
}
int inverse(NMatrix& x, const NMatrix& a, const NMatrix&) {
    return x.Inverse(a);
}
int cholesky(NMatrix& x, const NMatrix& a, const NMatrix&) {
    return x.Cholesky(a);
}
int cholesky_solve(NMatrix& x, const NMatrix& a, const NMatrix& b) {
    return x.Cholesky_Solve(a, b);
}
int least_squares(NMatrix& x, const NMatrix& a, const NMatrix& b) {
    return x.Least_Squares(a, b);
}

TEST(SolverRefusalTest, ReportOnceReturnOneAndLeaveTheReceiverUnchanged) {
    const char* const size_solve = "Error of matrix size in calculating Solve!";
    const char* const size_inverse = "Error of matrix size in calculating Inverse!";
    const char* const size_cholesky = "Error of matrix size in calculating Cholesky!";
    const char* const size_csolve = "Error of matrix size in calculating Cholesky_Solve!";
    const char* const size_ls = "Error of matrix size in calculating Least_Squares!";
    const char* const singular = "The matrix is singular.";
    const char* const not_pd = "The matrix is not positive definite.";
    const char* const rank = "The matrix is rank deficient.";
    const Dense a22 = dense(2, 2, {4, 2, 2, 3});
    const Dense b21 = dense(2, 1, {1, 2});
    const Dense none;
    const Dense negative(-1, -1);
    std::vector<Refusal> cases = {
        {"Solve: a not square", solve, Dense(2, 3), Dense(2, 1), 2, 1, "NMatrix::Solve",
         size_solve},
        {"Solve: b rows", solve, a22, Dense(3, 1), 2, 1, "NMatrix::Solve", size_solve},
        {"Solve: receiver rows", solve, a22, b21, 3, 1, "NMatrix::Solve", size_solve},
        {"Solve: receiver columns", solve, a22, b21, 2, 2, "NMatrix::Solve", size_solve},
        {"Solve: negative dimensions", solve, negative, negative, -1, -1, "NMatrix::Solve",
         size_solve},
        {"Solve: exact zero pivot", solve, dense(2, 2, {1, 2, 2, 4}), b21, 2, 1, "NMatrix::Solve",
         singular},
        {"Solve: zero matrix", solve, Dense(3, 3), Dense(3, 2), 3, 2, "NMatrix::Solve", singular},
        {"Solve: singular, no right-hand side", solve, Dense(2, 2), Dense(2, 0), 2, 0,
         "NMatrix::Solve", singular},
        {"Inverse: not square", inverse, Dense(2, 3), none, 2, 3, "NMatrix::Inverse", size_inverse},
        {"Inverse: receiver shape", inverse, a22, none, 2, 1, "NMatrix::Inverse", size_inverse},
        {"Inverse: negative", inverse, negative, none, -1, -1, "NMatrix::Inverse", size_inverse},
        {"Inverse: singular", inverse, dense(2, 2, {1, 2, 2, 4}), none, 2, 2, "NMatrix::Inverse",
         singular},
        {"Cholesky: not square", cholesky, Dense(3, 2), none, 3, 2, "NMatrix::Cholesky",
         size_cholesky},
        {"Cholesky: receiver shape", cholesky, a22, none, 2, 3, "NMatrix::Cholesky", size_cholesky},
        {"Cholesky: negative", cholesky, negative, none, -1, -1, "NMatrix::Cholesky",
         size_cholesky},
        {"Cholesky: indefinite", cholesky, dense(2, 2, {1, 2, 2, 1}), none, 2, 2,
         "NMatrix::Cholesky", not_pd},
        {"Cholesky: zero pivot", cholesky, dense(1, 1, {0}), none, 1, 1, "NMatrix::Cholesky",
         not_pd},
        {"Cholesky: negative zero pivot", cholesky, dense(1, 1, {-0.0}), none, 1, 1,
         "NMatrix::Cholesky", not_pd},
        {"Cholesky_Solve: b rows", cholesky_solve, a22, Dense(1, 1), 2, 1,
         "NMatrix::Cholesky_Solve", size_csolve},
        {"Cholesky_Solve: receiver shape", cholesky_solve, a22, b21, 1, 2,
         "NMatrix::Cholesky_Solve", size_csolve},
        {"Cholesky_Solve: indefinite", cholesky_solve, dense(2, 2, {1, 0, 2, 1}), b21, 2, 1,
         "NMatrix::Cholesky_Solve", not_pd},
        {"Least_Squares: fewer rows than columns", least_squares, Dense(2, 3), Dense(2, 1), 3, 1,
         "NMatrix::Least_Squares", size_ls},
        {"Least_Squares: b rows", least_squares, Dense(3, 2), Dense(2, 1), 2, 1,
         "NMatrix::Least_Squares", size_ls},
        {"Least_Squares: receiver shape", least_squares, Dense(3, 2), Dense(3, 1), 3, 1,
         "NMatrix::Least_Squares", size_ls},
        {"Least_Squares: negative columns", least_squares, Dense(2, -1), Dense(2, 1), -1, 1,
         "NMatrix::Least_Squares", size_ls},
        {"Least_Squares: zero column", least_squares, dense(3, 2, {1, 0, 2, 0, 3, 0}), Dense(3, 1),
         2, 1, "NMatrix::Least_Squares", rank},
        {"Least_Squares: zero matrix", least_squares, Dense(2, 2), Dense(2, 2), 2, 2,
         "NMatrix::Least_Squares", rank},
    };
    for (Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        Dense x = sentinels(c.receiver_rows, c.receiver_columns);
        const std::vector<double> before = x.v;
        // Negative shapes get no buffer: a refusal must not touch one.
        NMatrix am, bm, xm;
        point(am, c.a);
        point(bm, c.b);
        point(xm, x);
        Capture capture;
        EXPECT_EQ(c.call(xm, am, bm), 1);
        EXPECT_EQ(capture.err(), report(c.location, c.message));
        EXPECT_EQ(capture.out(), "");
        EXPECT_TRUE(SameBits(x.v.data(), before));
    }
}

TEST(SolverRefusalTest, LocationNamesTheReceiversClass) {
    double a[] = {1, 2, 2, 4}, b[] = {1, 2};
    NMatrix am(2, 2, a);
    NVector bv(2, 0, b), xv(2, 0, nullptr);
    Capture capture;
    EXPECT_EQ(xv.Solve(am, bv), 1);
    EXPECT_EQ(capture.err(), report("NVector::Solve", "The matrix is singular."));
}

TEST(SolverEdgeTest, EmptySystemsAreDoneWithoutAReport) {
    NMatrix empty(0, 0, nullptr), b(0, 3, nullptr), x(0, 3, nullptr), wide(4, 0, nullptr);
    Capture capture;
    EXPECT_EQ(x.Solve(empty, b), 0);
    EXPECT_EQ(empty.Inverse(empty), 0);
    EXPECT_EQ(empty.Cholesky(empty), 0);
    EXPECT_EQ(x.Cholesky_Solve(empty, b), 0);
    EXPECT_EQ(empty.Determinant(), 1.0);
    NMatrix b4(4, 2, nullptr), x02(0, 2, nullptr);
    EXPECT_EQ(x02.Least_Squares(wide, b4), 0);  // no unknowns: nothing to solve
    EXPECT_EQ(capture.err(), "");
}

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
    for (int n : {1, 7, 65, 129}) {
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

TEST(CholeskyTest, ExactFactors) {
    struct Case {
        const char* name;
        int n;
        std::vector<double> a, l;
    };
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
                    if (j > i) {
                        EXPECT_EQ(bits(l(i, j)), bits(0.0));
                    }
                }
            }
            const double error = norm_inf(difference(product(l, lt), a)) / (norm_inf(a) * n * kEps);
            EXPECT_LT(error, 30.0);
            Dense expected;
            ASSERT_TRUE(norvalin_test::reference::cholesky(a, expected));
            EXPECT_TRUE(SameBits(l.v.data(), expected.v));
        }
    }
}

TEST(CholeskySolveTest, ExactSmallSystemAndResidual) {
    Dense a = dense(2, 2, {4, 2, 2, 5}), b = dense(2, 1, {8, 12}), x = sentinels(2, 1);
    NMatrix am = wrap(a), bm = wrap(b), xm = wrap(x);
    ASSERT_EQ(xm.Cholesky_Solve(am, bm), 0);
    EXPECT_TRUE(SameBits(x.v.data(), {1, 2}));

    std::mt19937_64 rng(17);
    for (int n : kSizes) {
        SCOPED_TRACE(n);
        Dense s = spd_matrix(n, n % 2 == 1, rng), r = random_dense(n, 2, rng), y(n, 2);
        NMatrix sm = wrap(s), rm = wrap(r), ym = wrap(y);
        ASSERT_EQ(ym.Cholesky_Solve(sm, rm), 0);
        EXPECT_LT(scaled_residual(s, y, r), 30.0);
        Dense expected;
        ASSERT_TRUE(norvalin_test::reference::cholesky_solve(s, r, expected));
        EXPECT_TRUE(SameBits(y.v.data(), expected.v));
    }
}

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

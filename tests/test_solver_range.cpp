// SPDX-License-Identifier: MIT
// Tests: the solvers on random matrices at both ends of the double range (entries near
// 1e300 and 1e308, near 1e-300 and subnormal near 1e-318), judged by LAPACK's test
// ratios against LAPACK's threshold of 30:
//   Least_Squares             ||A^T (B - A X)|| / (max(m, n, k) ||A|| ||B|| eps)
//   Solve, Cholesky_Solve     ||B - A X|| / (n ||A|| ||X|| eps)
//   Inverse                   ||I - A X|| / (n ||A|| ||X|| eps)
//   Cholesky                  ||A - L L^T|| / (n ||A|| eps)
// all in the 1-norm. Each ratio is computed on copies rescaled by powers of two, which
// is exact and changes no ratio, so that its own arithmetic stays far from the ends.
#include <gtest/gtest.h>

#include <NMatrix.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "model/product.h"
#include "model/solver_reference.h"
#include "support/elements.h"

namespace {

using Norvalin::NMatrix;

constexpr double kEps = std::numeric_limits<double>::epsilon();
constexpr double kThreshold = 30.0;

/// A row-major matrix of plain doubles, the ratios' working form.
struct Plain {
    int rows = 0, columns = 0;
    std::vector<double> v;
    Plain(int r, int c) : rows(r), columns(c), v(static_cast<std::size_t>(r) * c, 0.0) {}
    double& operator()(int i, int j) { return v[static_cast<std::size_t>(i) * columns + j]; }
    double operator()(int i, int j) const { return v[static_cast<std::size_t>(i) * columns + j]; }
};

/// Random entries in (-1, 1) times `scale` (rounded where that is subnormal).
Plain random_plain(int rows, int columns, double scale, std::mt19937_64& rng) {
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    Plain p(rows, columns);
    for (double& x : p.v) {
        x = value(rng) * scale;
    }
    return p;
}

/// A symmetric positive definite n x n matrix, R R^T + n I for a random R, times scale.
Plain spd_plain(int n, double scale, std::mt19937_64& rng) {
    const Plain r = random_plain(n, n, 1.0, rng);
    Plain a(n, n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            double s = i == j ? n : 0.0;
            for (int k = 0; k < n; ++k) {
                s += r(i, k) * r(j, k);
            }
            a(i, j) = s * scale;
        }
    }
    return a;
}

NMatrix matrix_of(Plain& p) {
    return NMatrix(p.rows, p.columns, p.v.data());
}

Plain plain_of(const NMatrix& m) {
    Plain p(m.rows, m.columns);
    std::copy(m.data, m.data + p.v.size(), p.v.begin());
    return p;
}

/// The power of two that brings the largest magnitude of p to [1, 2).
int exponent_to_one(const Plain& p) {
    double largest = 0.0;
    for (double x : p.v) {
        largest = std::max(largest, std::fabs(x));
    }
    return largest > 0.0 && std::isfinite(largest) ? -std::ilogb(largest) : 0;
}

Plain times_power_of_two(Plain p, int e) {
    for (double& x : p.v) {
        x = std::ldexp(x, e);
    }
    return p;
}

/// The 1-norm; NaN when any element is NaN, so that no ratio passes over one.
double norm1(const Plain& p) {
    double largest = 0.0;
    for (int j = 0; j < p.columns; ++j) {
        double s = 0.0;
        for (int i = 0; i < p.rows; ++i) {
            s += std::fabs(p(i, j));
        }
        if (!(s <= largest)) {
            largest = s;
        }
    }
    return largest;
}

/// x y, or x^T y when `transpose_x`, by the reference model's product.
Plain product(const Plain& x, const Plain& y, bool transpose_x = false) {
    Plain left(transpose_x ? x.columns : x.rows, transpose_x ? x.rows : x.columns);
    for (int i = 0; i < x.rows; ++i) {
        for (int j = 0; j < x.columns; ++j) {
            (transpose_x ? left(j, i) : left(i, j)) = x(i, j);
        }
    }
    Plain out(left.rows, y.columns);
    norvalin_model::product(out.v.data(), left.v.data(), y.v.data(), left.rows, left.columns,
                            y.columns);
    return out;
}

Plain minus(Plain x, const Plain& y) {
    for (std::size_t i = 0; i < x.v.size(); ++i) {
        x.v[i] -= y.v[i];
    }
    return x;
}

/// a, x and b rescaled together: a by 2^ea, x by 2^ex, b by 2^(ea + ex), which keeps
/// b - a x exactly scaled by 2^(ea + ex).
struct Rescaled {
    Plain a, x, b;
};
Rescaled rescaled(const Plain& a, const Plain& x, const Plain& b) {
    const int ea = exponent_to_one(a), ex = exponent_to_one(x);
    return {times_power_of_two(a, ea), times_power_of_two(x, ex),
            times_power_of_two(b, ea + ex)};
}

double solve_ratio(const Plain& a0, const Plain& x0, const Plain& b0) {
    const Rescaled s = rescaled(a0, x0, b0);
    return norm1(minus(s.b, product(s.a, s.x))) /
           (s.a.rows * norm1(s.a) * norm1(s.x) * kEps);
}

double least_squares_ratio(const Plain& a0, const Plain& x0, const Plain& b0) {
    const Rescaled s = rescaled(a0, x0, b0);
    const Plain r = minus(s.b, product(s.a, s.x));
    const int scale = std::max({s.a.rows, s.a.columns, s.b.columns});
    return norm1(product(s.a, r, true)) / (scale * norm1(s.a) * norm1(s.b) * kEps);
}

Plain identity(int n) {
    Plain p(n, n);
    for (int i = 0; i < n; ++i) {
        p(i, i) = 1.0;
    }
    return p;
}

double inverse_ratio(const Plain& a0, const Plain& x0) {
    const int ea = exponent_to_one(a0);
    const Plain a = times_power_of_two(a0, ea), x = times_power_of_two(x0, -ea);
    return norm1(minus(identity(a.rows), product(a, x))) /
           (a.rows * norm1(a) * norm1(x) * kEps);
}

double cholesky_ratio(const Plain& a0, const Plain& l0) {
    const int el = exponent_to_one(l0);
    const Plain l = times_power_of_two(l0, el), a = times_power_of_two(a0, 2 * el);
    Plain llt(l.rows, l.rows);
    for (int i = 0; i < l.rows; ++i) {
        for (int j = 0; j < l.rows; ++j) {
            double s = 0.0;
            for (int k = 0; k < l.rows; ++k) {
                s += l(i, k) * l(j, k);
            }
            llt(i, j) = s;
        }
    }
    return norm1(minus(a, llt)) / (a.rows * norm1(a) * kEps);
}

/// The ends of the range that the solvers are tried at.
const double kScales[] = {1e300, 1e308, 1e-300, 1e-318};

std::string at(double scale, int m, int n, int k) {
    return "scale " + std::to_string(std::log10(scale)).substr(0, 5) + ", " +
           std::to_string(m) + " x " + std::to_string(n) + ", " + std::to_string(k) +
           " right-hand sides";
}

TEST(SolverRangeTest, LeastSquaresAtBothEndsOfTheRange) {
    struct Shape {
        int m, n, k;
    };
    const Shape shapes[] = {{20, 10, 1}, {128, 64, 2}, {200, 100, 3}};
    std::mt19937_64 rng(2301);
    for (const double scale : kScales) {
        for (const Shape& s : shapes) {
            SCOPED_TRACE(at(scale, s.m, s.n, s.k));
            Plain a = random_plain(s.m, s.n, scale, rng);
            Plain b = random_plain(s.m, s.k, scale, rng);
            NMatrix am = matrix_of(a), bm = matrix_of(b), x(s.n, s.k);
            ASSERT_EQ(x.Least_Squares(am, bm), 0);
            EXPECT_LT(least_squares_ratio(a, plain_of(x), b), kThreshold);
        }
    }
}

TEST(SolverRangeTest, SolveAndInverseAtBothEndsOfTheRange) {
    std::mt19937_64 rng(2302);
    for (const double scale : kScales) {
        for (const int n : {10, 64, 100}) {
            SCOPED_TRACE(at(scale, n, n, 2));
            Plain a = random_plain(n, n, scale, rng);
            Plain b = random_plain(n, 2, scale, rng);
            NMatrix am = matrix_of(a), bm = matrix_of(b), x(n, 2);
            ASSERT_EQ(x.Solve(am, bm), 0);
            EXPECT_LT(solve_ratio(a, plain_of(x), b), kThreshold);
            // The inverse of a matrix near 1e-318 is beyond the range (near 1e318).
            if (scale >= 1e-300) {
                NMatrix inverse(n, n);
                ASSERT_EQ(inverse.Inverse(am), 0);
                EXPECT_LT(inverse_ratio(a, plain_of(inverse)), kThreshold);
            }
        }
    }
}

TEST(SolverRangeTest, CholeskyAndCholeskySolveAtBothEndsOfTheRange) {
    std::mt19937_64 rng(2303);
    for (const double scale : kScales) {
        for (const int n : {10, 64, 100}) {
            SCOPED_TRACE(at(scale, n, n, 2));
            // Entries of R R^T + n I reach about 1.4 n; the scale is that of the largest.
            Plain a = spd_plain(n, scale / (1.5 * n), rng);
            Plain b = random_plain(n, 2, scale, rng);
            NMatrix am = matrix_of(a), bm = matrix_of(b), l(n, n), x(n, 2);
            ASSERT_EQ(l.Cholesky(am), 0);
            EXPECT_LT(cholesky_ratio(a, plain_of(l)), kThreshold);
            ASSERT_EQ(x.Cholesky_Solve(am, bm), 0);
            EXPECT_LT(solve_ratio(a, plain_of(x), b), kThreshold);
        }
    }
}

// The determinant of a times 2^j is det(a) 2^(n j). Computed in range for a times the
// power of two that brings it near 1, then scaled exactly by ldexp, it says what the
// determinant at the ends must be: overflowed to infinity near 1e308 and underflowed to
// zero near 1e-318 for n > 1, with the sign of the determinant in range; never NaN.
TEST(SolverRangeTest, DeterminantAtBothEndsIsTheDeterminantInRangeScaledExactly) {
    std::mt19937_64 rng(2304);
    for (const double scale : kScales) {
        for (const int n : {1, 2, 10, 64, 100}) {
            SCOPED_TRACE(at(scale, n, n, 0));
            Plain a = random_plain(n, n, scale, rng);
            const int j = exponent_to_one(a);
            Plain in_range = times_power_of_two(a, j);
            const double expected =
                std::ldexp(matrix_of(in_range).Determinant(), -n * j);
            const double determinant = matrix_of(a).Determinant();
            EXPECT_FALSE(std::isnan(determinant));
            EXPECT_EQ(norvalin_test::bits(determinant), norvalin_test::bits(expected))
                << determinant << " against " << expected;
        }
    }
}

norvalin_test::reference::Dense dense_of(const Plain& p) {
    norvalin_test::reference::Dense d(p.rows, p.columns);
    d.v = p.v;
    return d;
}

}  // namespace

// The scaling is part of each solver's documented order: at both ends of the range, and in
// the middle where nothing is scaled, every solver gives the reference's bits.
TEST(SolverRangeTest, EverySolverGivesTheReferenceBitsAtBothEnds) {
    namespace reference = norvalin_test::reference;
    using norvalin_test::SameBits;
    std::mt19937_64 rng(2305);
    for (const double scale : {1e308, 1e-318, 1.0}) {
        for (const int n : {9, 70}) {
            SCOPED_TRACE(at(scale, n, n, 2));
            Plain a = random_plain(n, n, scale, rng);
            Plain spd = spd_plain(n, scale / (2.0 * n), rng);
            Plain tall = random_plain(n + 3, n, scale, rng);
            Plain b = random_plain(n, 2, scale, rng);
            Plain tall_b = random_plain(n + 3, 2, scale, rng);
            const NMatrix am = matrix_of(a), spdm = matrix_of(spd), tallm = matrix_of(tall);
            const NMatrix bm = matrix_of(b), tall_bm = matrix_of(tall_b);
            reference::Dense expected;

            NMatrix x(n, 2);
            ASSERT_EQ(x.Solve(am, bm), 0);
            ASSERT_TRUE(reference::solve(dense_of(a), dense_of(b), expected));
            EXPECT_TRUE(SameBits(x.data, expected.v)) << "Solve";

            ASSERT_EQ(x.Cholesky_Solve(spdm, bm), 0);
            ASSERT_TRUE(reference::cholesky_solve(dense_of(spd), dense_of(b), expected));
            EXPECT_TRUE(SameBits(x.data, expected.v)) << "Cholesky_Solve";

            ASSERT_EQ(x.Least_Squares(tallm, tall_bm), 0);
            ASSERT_TRUE(reference::least_squares(dense_of(tall), dense_of(tall_b), expected));
            EXPECT_TRUE(SameBits(x.data, expected.v)) << "Least_Squares";

            NMatrix square(n, n);
            ASSERT_EQ(square.Cholesky(spdm), 0);
            ASSERT_TRUE(reference::cholesky(dense_of(spd), expected));
            EXPECT_TRUE(SameBits(square.data, expected.v)) << "Cholesky";

            const double d = am.Determinant();
            const double expected_d = reference::determinant(dense_of(a));
            EXPECT_TRUE(SameBits(&d, &expected_d, 1)) << "Determinant";
        }
    }
}

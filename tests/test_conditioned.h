// SPDX-License-Identifier: MIT
// Factorisation tests' shared helpers: matrices of chosen condition (random orthogonal
// factors times a chosen spectrum), graded or badly scaled, and LAPACK's test ratios.
#ifndef NORVALIN_TESTS_TEST_CONDITIONED_H
#define NORVALIN_TESTS_TEST_CONDITIONED_H

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "model/factor_reference.h"
#include "test_solvers.h"

namespace norvalin_factor_test {

using namespace norvalin_solver_test;
namespace reference = norvalin_test::reference;

/// A random n x n orthogonal matrix: the product of n Householder reflectors.
inline Dense random_orthogonal(int n, std::mt19937_64& rng) {
    Dense q = identity_matrix(n);
    std::normal_distribution<double> g(0.0, 1.0);
    std::vector<double> v(static_cast<std::size_t>(n)), w(static_cast<std::size_t>(n));
    for (int r = 0; r < n; ++r) {
        double vv = 0.0;
        for (double& x : v) {
            x = g(rng);
            vv += x * x;
        }
        // q = q (I - 2 v v^T / v^T v)
        for (int i = 0; i < n; ++i) {
            double s = 0.0;
            for (int j = 0; j < n; ++j) {
                s += q(i, j) * v[static_cast<std::size_t>(j)];
            }
            w[static_cast<std::size_t>(i)] = 2.0 * s / vv;
        }
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                q(i, j) -= w[static_cast<std::size_t>(i)] * v[static_cast<std::size_t>(j)];
            }
        }
    }
    return q;
}

/// How a conditioned matrix is scaled after it is built.
enum class Scaling { None, Graded, Bad };

inline const char* name_of(Scaling s) {
    return s == Scaling::None ? "plain" : s == Scaling::Graded ? "graded" : "badly scaled";
}

/// U diag(s) V^T with s(i) = cond^(-i / (n - 1)) (1 for n = 1); symmetric (U = V) when
/// asked, so positive definite. Graded: row and column i times 2^(-20 i / n) (symmetric
/// stays symmetric); badly scaled: the whole matrix times 2^1000 or 2^-1000, near
/// overflow or underflow (LAPACK's scaled test types), its condition unchanged.
inline Dense conditioned(int n, double cond, bool symmetric, Scaling scaling,
                         std::mt19937_64& rng) {
    const Dense u = random_orthogonal(n, rng);
    const Dense v = symmetric ? u : random_orthogonal(n, rng);
    Dense us = u;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            us(i, j) *= n == 1 ? 1.0 : std::pow(cond, -static_cast<double>(j) / (n - 1));
        }
    }
    Dense a(n, n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            double s = 0.0;
            for (int k = 0; k < n; ++k) {
                s += us(i, k) * v(j, k);
            }
            a(i, j) = s;
        }
    }
    if (symmetric) {  // exactly symmetric
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < i; ++j) {
                a(j, i) = a(i, j);
            }
        }
    }
    const int whole = scaling == Scaling::Bad ? (rng() % 2 == 0 ? 500 : -500) : 0;
    std::vector<int> row(static_cast<std::size_t>(n)), col(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        row[static_cast<std::size_t>(i)] = scaling == Scaling::Graded ? -(20 * i) / n : whole;
        col[static_cast<std::size_t>(i)] = row[static_cast<std::size_t>(i)];
    }
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            a(i, j) = std::ldexp(
                a(i, j), row[static_cast<std::size_t>(i)] + col[static_cast<std::size_t>(j)]);
        }
    }
    return a;
}

/// 1-norm of a dense matrix (plain test arithmetic).
inline double norm1(const Dense& a) {
    double largest = 0.0;
    for (int j = 0; j < a.columns; ++j) {
        double s = 0.0;
        for (int i = 0; i < a.rows; ++i) {
            s += std::fabs(a(i, j));
        }
        largest = std::max(largest, s);
    }
    return largest;
}

/// |A X - B|_1 / (|A|_1 |X|_1 n eps), LAPACK's dget02.
inline double solve_ratio(const Dense& a, const Dense& x, const Dense& b) {
    const double an = norm1(a), xn = norm1(x);
    if (an == 0.0 || xn == 0.0) {
        return 0.0;
    }
    return norm1(difference(product(a, x), b)) / an / xn / (a.rows * kEps);
}

/// |R - A|_1 / (n |A|_1 eps), for R the product of the factors (dget01, dpot01).
inline double factor_ratio(const Dense& a, const Dense& r) {
    return norm1(difference(r, a)) / (a.rows * norm1(a) * kEps);
}

/// max(est / true, true / est): how far a condition estimate is from the reciprocal
/// condition 1 / (|A|_1 |A^-1|_1) (dget06's ratio, before it subtracts 1).
inline double condition_ratio(double estimate, double exact) {
    return std::max(estimate / exact, exact / estimate);
}

/// Plain transpose.
inline Dense transposed(const Dense& a) {
    Dense t(a.columns, a.rows);
    for (int i = 0; i < a.rows; ++i) {
        for (int j = 0; j < a.columns; ++j) {
            t(j, i) = a(i, j);
        }
    }
    return t;
}

}  // namespace norvalin_factor_test

#endif  // NORVALIN_TESTS_TEST_CONDITIONED_H

// SPDX-License-Identifier: MIT
// Solver tests' shared helpers: dense operands, their norms and residuals, test matrices.
#ifndef NORVALIN_TESTS_TEST_SOLVERS_H
#define NORVALIN_TESTS_TEST_SOLVERS_H

#include <NMatrix.h>
#include <NVector.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "model/product.h"
#include "model/solver_reference.h"
#include "model/texts.h"
#include "support/elements.h"

namespace norvalin_solver_test {

using Norvalin::NMatrix;
using Norvalin::NVector;
using norvalin_model::report;
using norvalin_test::bits;
using norvalin_test::SameBits;
using norvalin_test::reference::Dense;

constexpr double kEps = std::numeric_limits<double>::epsilon();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

/// Points m (a default-constructed matrix) at d's shape and elements, any shape allowed,
/// negative ones included; m never owns them.
inline void point(NMatrix& m, Dense& d) {
    m.rows = d.rows;
    m.columns = d.columns;
    m.data = d.v.empty() ? nullptr : d.v.data();
}

/// A matrix over d's elements (wrapped: writes land in d).
inline NMatrix wrap(Dense& d) {
    return NMatrix(d.rows, d.columns, d.v.data());
}

inline Dense dense(int rows, int columns, std::vector<double> v) {
    Dense d(rows, columns);
    d.v = std::move(v);
    return d;
}

/// Entries uniform in [-1, 1).
inline Dense random_dense(int rows, int columns, std::mt19937_64& rng) {
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Dense d(rows, columns);
    for (double& x : d.v) {
        x = u(rng);
    }
    return d;
}

/// Receiver sentinels: rows x columns distinct values that no solver produces.
inline Dense sentinels(int rows, int columns) {
    Dense d(rows, columns);
    for (std::size_t i = 0; i < d.v.size(); ++i) {
        d.v[i] = 1000.5 + static_cast<double>(i);
    }
    return d;
}

inline double norm_inf(const Dense& a) {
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

/// a b by the reference model's product.
inline Dense product(const Dense& a, const Dense& b) {
    Dense p(a.rows, b.columns);
    norvalin_model::product(p.v.data(), a.v.data(), b.v.data(), a.rows, a.columns, b.columns);
    return p;
}

inline Dense identity_matrix(int n) {
    Dense d(n, n);
    for (int i = 0; i < n; ++i) {
        d(i, i) = 1.0;
    }
    return d;
}

inline Dense difference(const Dense& a, const Dense& b) {
    Dense d(a.rows, a.columns);
    for (std::size_t i = 0; i < d.v.size(); ++i) {
        d.v[i] = a.v[i] - b.v[i];
    }
    return d;
}

/// |A X - B| / (|A| |X| n eps), infinity norms: below 30 for a backward stable solver.
inline double scaled_residual(const Dense& a, const Dense& x, const Dense& b) {
    return norm_inf(difference(product(a, x), b)) / (norm_inf(a) * norm_inf(x) * a.rows * kEps);
}

/// The kinds of matrices the residual tests run on.
enum class Kind { Random, Graded, Hilbert, Diagonally_Dominant };

/// n x n of the given kind: uniform; uniform with rows and columns scaled over 2^-30 to 1
/// (graded); Hilbert 1/(i+j+1) plus a random perturbation of 2^-60 so it is not exactly
/// representable; uniform plus n on the diagonal.
inline Dense test_matrix(Kind kind, int n, std::mt19937_64& rng) {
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
inline Dense spd_matrix(int n, bool graded, std::mt19937_64& rng) {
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

}  // namespace norvalin_solver_test

#endif  // NORVALIN_TESTS_TEST_SOLVERS_H

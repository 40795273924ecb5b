// SPDX-License-Identifier: MIT
// Norvalin internal: the factors that NLU and NCholesky keep, and what every user of a
// kept factorisation computes from them (solves, determinants, condition estimates).
// NMatrix's conditioning members use them too. Not installed, not part of the public
// interface.
//
// Each factorisation is made of a working copy of the operand scaled into the safe range
// (detail/safe_range.h) exactly as the solvers of NMatrix_solvers.cpp scale it, so a
// solve through kept factors gives the bits of the matching NMatrix solver.
#ifndef NORVALIN_FACTORS_H
#define NORVALIN_FACTORS_H

#include <memory>
#include <vector>

#include "NMatrix.h"

namespace Norvalin {
namespace internal {

/// P (a 2^exponent) = L U, rows lda apart, and the 1-norm of a 2^exponent.
struct LUFactors {
    int n = 0, lda = 0, exponent = 0, interchanges = 0;
    double norm = 0.0;
    std::vector<double> lu;
    std::vector<int> pivots;
};

/// L L^T = a 2^(2 half), L rows lda apart (upper triangle 0.0), and the 1-norm of the
/// symmetric a 2^(2 half) read from its lower triangle.
struct CholeskyFactors {
    int n = 0, lda = 0, half = 0;
    double norm = 0.0;
    std::vector<double> l;
};

/// The row stride of a working copy of order n (the solvers' padding: placement only).
int factor_stride(int n);

/// Factors the n x n row-major a (n >= 0). The column whose pivot candidates were all
/// exactly zero, or -1 when factored.
int factor_lu(const double* a, int n, LUFactors& f);
/// x (n x k, row-major) = a^-1 x, or a^-T x when transposed, with x scaled into the safe
/// range and back as the solvers scale their right-hand sides.
void solve_lu(const LUFactors& f, std::vector<double>& x, int k, bool transposed);
/// The determinant as NMatrix::Determinant computes it.
double lu_determinant(const LUFactors& f);
/// log |det| and its sign (detail/log_determinant.h).
double lu_log_abs_determinant(const LUFactors& f, int& sign);
/// The Hager-Higham estimate of 1 / (|a|_1 |a^-1|_1), as LAPACK's dgecon.
double lu_reciprocal_condition(const LUFactors& f);

/// Factors the symmetric n x n a from its lower triangle. The column whose pivot was
/// zero or negative, or -1 when factored.
int factor_cholesky(const double* a, int n, CholeskyFactors& f);
void solve_cholesky(const CholeskyFactors& f, std::vector<double>& x, int k);
double cholesky_determinant(const CholeskyFactors& f);
double cholesky_log_abs_determinant(const CholeskyFactors& f, int& sign);
/// As LAPACK's dpocon.
double cholesky_reciprocal_condition(const CholeskyFactors& f);

/// (1 / estimate) / norm, with NaN for a NaN operand and 0.0 for an infinite one.
double reciprocal_condition(double norm, double estimate);

/// The rows * columns elements of m (both non-negative) as a new array.
std::vector<double> elements_of(const NMatrix& m);
/// Makes x a rows x columns copy of v as Copy would: x's buffer when its shape is that,
/// else a new owned one.
void store(NMatrix& x, int rows, int columns, const std::vector<double>& v);
/// The new buffer that store would give x, allocated now; null when x's own would do.
std::unique_ptr<double[]> buffer_for(const NMatrix& x, int rows, int columns);
/// store, with the buffer that buffer_for gave: allocates nothing, throws nothing.
void adopt(NMatrix& x, int rows, int columns, std::unique_ptr<double[]> fresh,
           const std::vector<double>& v) noexcept;

}  // namespace internal
}  // namespace Norvalin

#endif  // NORVALIN_FACTORS_H

// SPDX-License-Identifier: MIT
// Reference model of the decompositions (NDecompositions.h): when each refuses and with
// which message, the shapes of its results, matrices of a prescribed spectrum built in
// long double, and the accuracy ratios (as LAPACK's test programs compute them) that a
// result must keep below kRatioThreshold. Plain row-major arrays of double throughout.
#ifndef NORVALIN_TESTS_MODEL_DECOMPOSITIONS_H
#define NORVALIN_TESTS_MODEL_DECOMPOSITIONS_H

#include <cstdint>
#include <vector>

namespace norvalin_model {

/// LAPACK's threshold for its test ratios.
constexpr double kRatioThreshold = 30.0;

extern const char* const kInvalidShape;
extern const char* const kNotFinite;
extern const char* const kNoConvergence;
extern const char* const kInvalidTolerance;

/// The message Symmetric_Eigen refuses a rows x columns a with (only its lower triangle
/// read), or nullptr when it accepts it (convergence aside).
const char* symmetric_eigen_refusal(int rows, int columns, const double* a);
/// The message every operation of the singular value decomposition (Singular_Values,
/// SVD, Rank, Norm_2, Condition_2, Pseudo_Inverse, Null_Space) refuses a with, or nullptr.
const char* svd_refusal(int rows, int columns, const double* a);
/// Minimum_Norm_Least_Squares (tolerance null: the default one).
const char* minimum_norm_refusal(int m, int n, const double* a, int b_rows, int b_columns,
                                 const double* b, const double* tolerance);
/// Rank with a tolerance.
const char* rank_refusal(int rows, int columns, const double* a, double tolerance);
/// General_Eigenvalues (every element read).
const char* general_eigen_refusal(int rows, int columns, const double* a);

/// A random n x n orthogonal matrix: the product of n Householder reflectors of Gaussian
/// vectors, in long double, rounded once.
std::vector<double> random_orthogonal(int n, std::uint64_t seed);
/// u diag(sigma) v^T for random orthogonal u (m x m) and v (n x n), sigma of min(m, n)
/// values, in long double, rounded once.
std::vector<double> with_singular_values(int m, int n, const std::vector<double>& sigma,
                                         std::uint64_t seed);
/// q diag(lambda) q^T for a random orthogonal q, symmetric to the last bit.
std::vector<double> with_eigenvalues(const std::vector<double>& lambda, std::uint64_t seed);

/// q b q^T for a random orthogonal q and the real quasi-triangular b whose eigenvalues
/// are re(i) + i im(i): a real one (im(i) == 0) on the diagonal, a pair re(i) +- i im(i)
/// (im(i) > 0, the conjugate at i + 1) as the 2 x 2 block [re, im; -im, re], and above
/// the blocks Gaussian elements times `upper` (0 for a normal matrix). In long double,
/// rounded once.
std::vector<double> with_general_eigenvalues(const std::vector<double>& re,
                                             const std::vector<double>& im, double upper,
                                             std::uint64_t seed);

/// The spectra the tests use: kind 0 geometric from 1 down to 1/condition, 1 arithmetic
/// from 1 down to 1/condition, 2 one large and the rest 1/condition (clustered),
/// 3 the rest 0 after the first rank values (rank = count / 2).
std::vector<double> spectrum(int count, int kind, double condition);

/// max over the known eigenvalues of |computed - known| / (n max(||a||_1, DBL_MIN) eps),
/// each known one matched to the nearest computed one not yet taken (in increasing i):
/// the eigenvalue error as LAPACK's test programs scale it.
double general_eigen_ratio(const std::vector<double>& a, int n, const std::vector<double>& re,
                           const std::vector<double>& im, const std::vector<double>& known_re,
                           const std::vector<double>& known_im);

/// The 1-norm (largest column sum of |elements|) of a rows x columns array.
double norm_1(const std::vector<double>& a, int rows, int columns);
/// ||a - u diag(s) v^T||_1 / (max(m, n) max(||a||_1, DBL_MIN) eps), as LAPACK's test
/// programs bound the norm below by the safe minimum.
double svd_residual_ratio(const std::vector<double>& a, int m, int n, const std::vector<double>& u,
                          const std::vector<double>& s, const std::vector<double>& v);
/// ||I - q^T q||_1 / (rows eps) for the rows x columns q.
double orthogonality_ratio(const std::vector<double>& q, int rows, int columns);
/// ||a z - z diag(lambda)||_1 / (n max(||a||_1, DBL_MIN) eps) for the symmetric a (lower
/// triangle read).
double eigen_residual_ratio(const std::vector<double>& a, int n, const std::vector<double>& lambda,
                            const std::vector<double>& z);
/// max |computed(i) - known(i)| / (count scale eps): the error of a spectrum against its
/// known values, relative to the largest of them (scale).
double value_ratio(const std::vector<double>& computed, const std::vector<double>& known,
                   double scale);

}  // namespace norvalin_model

#include <string>

#include "matrix.h"

namespace norvalin_model {

/// Symmetric_Eigen(values, a), and with vectors not null Symmetric_Eigen(values,
/// *vectors, a), on model matrices: the plain reference's results stored as Copy stores
/// them (values first), or the report of a refusal with every receiver unchanged.
int symmetric_eigen(Matrix& values, Matrix* vectors, Matrix a, std::string& err);
/// Singular_Values(s, a), and with u and v not null SVD(*u, s, *v, a) (stored u, s, v).
int singular_value_decomposition(Matrix* u, Matrix& s, Matrix* v, Matrix a, std::string& err);
/// General_Eigenvalues(real, imaginary, a) (stored real first).
int general_eigenvalues(Matrix& real, Matrix& imaginary, Matrix a, std::string& err);

}  // namespace norvalin_model

#endif  // NORVALIN_TESTS_MODEL_DECOMPOSITIONS_H

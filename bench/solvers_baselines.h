// SPDX-License-Identifier: MIT
// Solvers of other libraries for bench/solvers_bench.cpp, compiled only when found. Each
// takes row-major operands that it may overwrite and runs on one thread. LAPACK is given
// the row-major arrays as column-major, so it works on their transposes (the same work on
// random operands; a symmetric matrix is its own transpose), without the copies that
// LAPACKE's row-major layout would add. Their descriptions are those of the product
// baselines (baselines.h).
#ifndef NORVALIN_BENCH_SOLVERS_BASELINES_H
#define NORVALIN_BENCH_SOLVERS_BASELINES_H

namespace solvers_baseline {

/// dgesv: LU with partial pivoting of the n x n a and the solution of a x = b for the
/// k right-hand sides of b, into b.
void lapacke_solve(double* a, double* b, int n, int k);
/// dgetrf and dgetri: a^-1 into a.
void lapacke_inverse(double* a, int n);
/// dgels: the least-squares solution of the m x n a (m >= n) for one right-hand side b of
/// m elements, into b's first n.
void lapacke_least_squares(double* a, double* b, int m, int n);
/// dpotrf: the Cholesky factor of the symmetric positive definite a, in place.
void lapacke_cholesky(double* a, int n);
/// dposv: dpotrf and dpotrs, one right-hand side b, into b.
void lapacke_cholesky_solve(double* a, double* b, int n);
/// dgetrf, then the product of U's diagonal, negated for an odd number of interchanges.
double lapacke_determinant(double* a, int n);

/// Eigen's PartialPivLU, HouseholderQR and LLT, as a user would call them.
void eigen_solve(double* a, double* b, int n, int k);
void eigen_inverse(double* a, int n);
void eigen_least_squares(double* a, double* b, int m, int n);
void eigen_cholesky(double* a, int n);
void eigen_cholesky_solve(double* a, double* b, int n);
double eigen_determinant(double* a, int n);

}  // namespace solvers_baseline

#endif  // NORVALIN_BENCH_SOLVERS_BASELINES_H

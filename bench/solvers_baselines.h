// SPDX-License-Identifier: MIT
// Solvers of other libraries for bench/solvers_bench.cpp, compiled only when found. Each
// takes an n x n row-major matrix that it may overwrite and runs on one thread. Their
// descriptions are those of the product baselines (baselines.h).
#ifndef NORVALIN_BENCH_SOLVERS_BASELINES_H
#define NORVALIN_BENCH_SOLVERS_BASELINES_H

namespace solvers_baseline {

/// LU with partial pivoting and the solution of a x = b into b. LAPACK is given the
/// row-major array as column-major, so it solves with a's transpose: the same work.
void lapacke_dgesv(double* a, double* b, int n);
/// The Cholesky factor of the symmetric a, in place.
void lapacke_dpotrf(double* a, int n);
/// As lapacke_dgesv with the n x n b: n right-hand sides.
void lapacke_dgesv_square(double* a, double* b, int n);
/// The inverse of a in place, dgetrf then dgetri.
void lapacke_inverse(double* a, int n);
/// The least-squares solution of the m x n a (m >= n) and m x 1 b into b's first n
/// elements (dgels). Given row-major as column-major, a is n x m with m >= n: LAPACK is
/// asked for the transpose's problem, 'T', which is the same work.
void lapacke_dgels(double* a, double* b, int m, int n);

void eigen_partial_piv_lu(double* a, double* b, int n);
void eigen_llt(double* a, int n);

}  // namespace solvers_baseline

#endif  // NORVALIN_BENCH_SOLVERS_BASELINES_H

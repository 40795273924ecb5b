// Solvers of other libraries for bench/solvers_bench.cpp, compiled only when found. Each
// takes an n x n row-major matrix that it may overwrite and runs on one thread.
#ifndef NORVALIN_BENCH_SOLVERS_BASELINES_H
#define NORVALIN_BENCH_SOLVERS_BASELINES_H

#include <string>

namespace solvers_baseline {

/// LU with partial pivoting and the solution of a x = b into b. LAPACK is given the
/// row-major array as column-major, so it solves with a's transpose: the same work.
void lapacke_dgesv(double* a, double* b, int n);
/// The Cholesky factor of the symmetric a, in place.
void lapacke_dpotrf(double* a, int n);
std::string lapacke_description();

void eigen_partial_piv_lu(double* a, double* b, int n);
void eigen_llt(double* a, int n);
std::string eigen_description();

}  // namespace solvers_baseline

#endif  // NORVALIN_BENCH_SOLVERS_BASELINES_H

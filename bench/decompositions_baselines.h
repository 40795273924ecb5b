// SPDX-License-Identifier: MIT
// Decompositions of other libraries for bench/decompositions_bench.cpp, compiled only
// when found. Each takes an n x n row-major matrix that it may overwrite, writes the
// values into w (n doubles) and runs on one thread.
#ifndef NORVALIN_BENCH_DECOMPOSITIONS_BASELINES_H
#define NORVALIN_BENCH_DECOMPOSITIONS_BASELINES_H

namespace decompositions_baseline {

/// Eigenvalues and eigenvectors of the symmetric a (dsyevd, divide and conquer).
void lapacke_dsyevd(double* a, double* w, int n);
/// Singular values and the thin singular vectors of a (dgesdd, divide and conquer).
void lapacke_dgesdd(double* a, double* w, int n);

/// Eigen's SelfAdjointEigenSolver, with the vectors.
void eigen_self_adjoint(double* a, double* w, int n);
/// Eigen's BDCSVD, with the thin U and V.
void eigen_bdcsvd(double* a, double* w, int n);

}  // namespace decompositions_baseline

#endif  // NORVALIN_BENCH_DECOMPOSITIONS_BASELINES_H

// SPDX-License-Identifier: MIT
// Factor once, solve many: NLU (Factor, then many Solve calls of one right-hand side) and
// NCholesky against LAPACKE's dgetrf + dgetrs and dpotrf + dpotrs, and the condition
// estimate against dgecon and dpocon, all on one thread. LAPACK is given the row-major
// array as column-major, so it factorises the transpose: the same work.
#include <benchmark/benchmark.h>

#include <NCholesky.h>
#include <NLU.h>
#include <NMatrix.h>

#include <cstdint>
#include <vector>

#if defined(NORVALIN_BENCH_LAPACKE)
#include <cblas.h>
#include <lapacke.h>
#endif

namespace {

using Norvalin::NMatrix;

// Shared by the Norvalin and LAPACK solve benchmarks: each iteration is one factorisation plus 16
// solves, so the times compare directly.
constexpr int kSolves = 16;

/// Uniform values in [-1, 1) from a fixed splitmix64 sequence; plus n on the diagonal
/// (and symmetric) when spd.
NMatrix operand(int n, bool spd) {
    // The sequence depends on n alone, so each call with the same arguments returns the same
    // matrix, in every benchmark and every run.
    std::uint64_t s = 0x9E3779B97F4A7C15ULL * static_cast<std::uint64_t>(n);
    auto next = [&s] {
        std::uint64_t z = (s += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        // The shift keeps the top 53 bits, which a double holds exactly. Scaled by 2^-52 they lie
        // in [0, 2), and in [-1, 1) after the subtraction: 0 gives -1.0, 2^52 gives 0.0 and the
        // largest, 2^53 - 1, gives 1 - 2^-52.
        return static_cast<double>((z ^ (z >> 31)) >> 11) * 0x1p-52 - 1.0;
    };
    NMatrix a(n, n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j <= i; ++j) {
            a(i, j) = next();
            // Without spd the mirrored element gets a draw of its own, and on the diagonal this
            // second draw replaces the first: n = 2 takes 6 draws for 4 elements. With spd it
            // takes 3.
            a(j, i) = spd ? a(i, j) : next();
        }
        // Makes the matrix diagonally dominant, which gives Cholesky its positive definite
        // operand. For n = 64 the diagonal lies in [63, 65), while the other 63 magnitudes in a
        // row add up to at most 63.
        a(i, i) += spd ? n : 0.0;
    }
    return a;
}

void BM_NLU_FactorSolveMany(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const NMatrix a = operand(n, false), b = operand(n, false).Transpose();
    NMatrix rhs(n, 1), x(n, 1);
    for (auto _ : state) {
        // A new object per iteration, so no iteration can reuse storage or factors from the one
        // before.
        Norvalin::NLU lu;
        benchmark::DoNotOptimize(lu.Factor(a));
        for (int s = 0; s < kSolves; ++s) {
            for (int i = 0; i < n; ++i) {
                // Because b is transposed, its column s is row s of the generated matrix, the same
                // values that the LAPACK version copies into its right-hand side. The remainder
                // keeps the index in range should n be below 16.
                rhs(i, 0) = b(i, s % n);
            }
            benchmark::DoNotOptimize(lu.Solve(x, rhs));
        }
        benchmark::ClobberMemory();
    }
}

void BM_NLU_ReciprocalCondition(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Norvalin::NLU lu;
    // Factorises once, outside the timing, since the estimate works from the stored factors. A
    // non-zero return ends the benchmark before the loop is entered.
    if (lu.Factor(operand(n, false)) != 0) {
        state.SkipWithError("singular operand");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(lu.Reciprocal_Condition());
    }
}

void BM_NCholesky_FactorSolveMany(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const NMatrix a = operand(n, true), b = operand(n, false);
    NMatrix rhs(n, 1), x(n, 1);
    for (auto _ : state) {
        Norvalin::NCholesky ch;
        benchmark::DoNotOptimize(ch.Factor(a));
        for (int s = 0; s < kSolves; ++s) {
            for (int i = 0; i < n; ++i) {
                // Reads row s of b directly, without the transpose used for NLU; the right-hand
                // sides hold the same values. Filling rhs is inside the timing in each of the
                // solve benchmarks.
                rhs(i, 0) = b(s % n, i);
            }
            benchmark::DoNotOptimize(ch.Solve(x, rhs));
        }
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_NLU_FactorSolveMany)->Arg(64)->Arg(256)->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NLU_ReciprocalCondition)->Arg(64)->Arg(256)->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NCholesky_FactorSolveMany)->Arg(64)->Arg(256)->Arg(512)->Unit(benchmark::kMicrosecond);

#if defined(NORVALIN_BENCH_LAPACKE)

std::vector<double> elements(const NMatrix& m) {
    return std::vector<double>(m.data, m.data + static_cast<std::size_t>(m.Row()) * m.Column());
}

void BM_LAPACKE_dgetrf_dgetrs(benchmark::State& state) {
    openblas_set_num_threads(1);
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> a0 = elements(operand(n, false)), b = elements(operand(n, false));
    std::vector<double> a(a0.size()), rhs(static_cast<std::size_t>(n));
    std::vector<lapack_int> pivots(static_cast<std::size_t>(n));
    for (auto _ : state) {
        // dgetrf replaces a with its factors, so the operand has to be restored before each
        // factorisation; the copy is timed.
        a = a0;
        benchmark::DoNotOptimize(
            LAPACKE_dgetrf(LAPACK_COL_MAJOR, n, n, a.data(), n, pivots.data()));
        for (int s = 0; s < kSolves; ++s) {
            for (int i = 0; i < n; ++i) {
                // dgetrs overwrites rhs with the solution, so it must be filled again before each
                // solve.
                rhs[static_cast<std::size_t>(i)] = b[static_cast<std::size_t>(s % n) * n + i];
            }
            benchmark::DoNotOptimize(LAPACKE_dgetrs(LAPACK_COL_MAJOR, 'N', n, 1, a.data(), n,
                                                    pivots.data(), rhs.data(), n));
        }
        benchmark::ClobberMemory();
    }
}

void BM_LAPACKE_dgecon(benchmark::State& state) {
    openblas_set_num_threads(1);
    const int n = static_cast<int>(state.range(0));
    std::vector<double> a = elements(operand(n, false));
    // The norm has to be taken before dgetrf overwrites a: dgecon combines the norm of the
    // original matrix with its factors. Both calls use '1', the one-norm, and must agree.
    const double norm = LAPACKE_dlange(LAPACK_COL_MAJOR, '1', n, n, a.data(), n);
    std::vector<lapack_int> pivots(static_cast<std::size_t>(n));
    LAPACKE_dgetrf(LAPACK_COL_MAJOR, n, n, a.data(), n, pivots.data());
    double rcond = 0.0;
    // dgecon only reads the factors, so the loop can repeat it on the same a without restoring
    // anything.
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            LAPACKE_dgecon(LAPACK_COL_MAJOR, '1', n, a.data(), n, norm, &rcond));
        benchmark::DoNotOptimize(rcond);
    }
}

void BM_LAPACKE_dpotrf_dpotrs(benchmark::State& state) {
    openblas_set_num_threads(1);
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> a0 = elements(operand(n, true)), b = elements(operand(n, false));
    std::vector<double> a(a0.size()), rhs(static_cast<std::size_t>(n));
    for (auto _ : state) {
        a = a0;
        // 'L' reads and writes only the lower triangle, and dpotrs below must name the same one to
        // find the factor. The operand is symmetric, so the column-major view is the very same
        // matrix.
        benchmark::DoNotOptimize(LAPACKE_dpotrf(LAPACK_COL_MAJOR, 'L', n, a.data(), n));
        for (int s = 0; s < kSolves; ++s) {
            for (int i = 0; i < n; ++i) {
                rhs[static_cast<std::size_t>(i)] = b[static_cast<std::size_t>(s % n) * n + i];
            }
            benchmark::DoNotOptimize(
                LAPACKE_dpotrs(LAPACK_COL_MAJOR, 'L', n, 1, a.data(), n, rhs.data(), n));
        }
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_LAPACKE_dgetrf_dgetrs)->Arg(64)->Arg(256)->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LAPACKE_dgecon)->Arg(64)->Arg(256)->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LAPACKE_dpotrf_dpotrs)->Arg(64)->Arg(256)->Arg(512)->Unit(benchmark::kMicrosecond);

#endif

}  // namespace

// Expands to a main that parses the benchmark flags and runs what the BENCHMARK lines registered
// during static initialisation.
BENCHMARK_MAIN();

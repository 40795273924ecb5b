// SPDX-License-Identifier: MIT
// Norvalin's Symmetric_Eigen (with the vectors) and SVD against LAPACK (dsyevd, dgesdd
// through LAPACKE and OpenBLAS) and Eigen (SelfAdjointEigenSolver, BDCSVD), all on one
// thread. Names: <eigen|svd>/<implementation>/<n>. Each iteration includes the copy of
// the operand that the implementation needs (the LAPACK routines overwrite theirs).
#include <benchmark/benchmark.h>

#include <NDecompositions.h>
#include <NMatrix.h>

#include <cstddef>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "baselines.h"
#include "decompositions_baselines.h"

namespace {

using Norvalin::NMatrix;

struct Operands {
    std::vector<double> symmetric;  // n x n, uniform in [-1, 1), mirrored
    std::vector<double> general;    // n x n, uniform in [-1, 1)
};

// Builds the operands of a size on the first request and returns the stored ones afterwards. The
// engine is seeded with n, so each implementation gets the same matrices. The references stay
// valid while other sizes are added, since std::map does not move its elements.
const Operands& operands_of(int n) {
    static std::map<int, Operands> cache;
    auto found = cache.find(n);
    if (found != cache.end()) {
        return found->second;
    }
    std::mt19937 engine(static_cast<unsigned>(n));
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    const std::size_t count = static_cast<std::size_t>(n) * n;
    Operands o{std::vector<double>(count), std::vector<double>(count)};
    // Both matrices draw from one engine, the general one first; swapping the two loops would
    // change the values of both.
    for (double& x : o.general) {
        x = value(engine);
    }
    // Draws the lower triangle with the diagonal and mirrors it, so symmetry is exact to the bit.
    // For n = 256 that is 256 * 257 / 2 = 32896 draws; on the diagonal both writes hit the same
    // element.
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j <= i; ++j) {
            const double x = value(engine);
            o.symmetric[static_cast<std::size_t>(i) * n + j] = x;
            o.symmetric[static_cast<std::size_t>(j) * n + i] = x;
        }
    }
    return cache.emplace(n, std::move(o)).first->second;
}

void eigen_norvalin(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    // Works on a copy, so that the non-const pointer handed to NMatrix never points into the
    // shared cache.
    Operands o = operands_of(n);
    NMatrix a(n, n, o.symmetric.data()), values, vectors;
    for (auto _ : state) {
        // A non-zero return marks the benchmark as failed with this message, so no time is
        // reported for a refused operand.
        if (Norvalin::Symmetric_Eigen(values, vectors, a) != 0) {
            state.SkipWithError("refused");
        }
        benchmark::DoNotOptimize(vectors.data);
        benchmark::ClobberMemory();
    }
}

void svd_norvalin(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Operands o = operands_of(n);
    NMatrix a(n, n, o.general.data()), u, s, v;
    for (auto _ : state) {
        if (Norvalin::SVD(u, s, v, a) != 0) {
            state.SkipWithError("refused");
        }
        benchmark::DoNotOptimize(v.data);
        benchmark::ClobberMemory();
    }
}

/// A baseline on a fresh copy of the symmetric (eigen) or general (svd) operand.
template <void (*Fn)(double*, double*, int), bool Symmetric>
void baseline(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const Operands& o = operands_of(n);
    const std::vector<double>& source = Symmetric ? o.symmetric : o.general;
    // The buffer already has the operand's size, so the assignment in the loop copies elements
    // without allocating.
    std::vector<double> a(source.size()), w(static_cast<std::size_t>(n));
    for (auto _ : state) {
        // Needed in each iteration: Fn may overwrite a, and without the fresh copy the second
        // iteration would decompose what the first one left behind.
        a = source;
        Fn(a.data(), w.data(), n);
        benchmark::DoNotOptimize(w.data());
        benchmark::ClobberMemory();
    }
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int n : {256, 512, 1024}) {
        b->Arg(n);
    }
    b->Unit(benchmark::kMillisecond);
    b->MinTime(0.5);
}

BENCHMARK(eigen_norvalin)->Name("eigen/norvalin")->Apply(sizes);
BENCHMARK(svd_norvalin)->Name("svd/norvalin")->Apply(sizes);
#if defined(NORVALIN_BENCH_LAPACKE)
// The second template argument picks the operand: true passes the symmetric matrix, false the
// general one. It has to match what the routine expects.
BENCHMARK(baseline<decompositions_baseline::lapacke_dsyevd, true>)
    ->Name("eigen/dsyevd")
    ->Apply(sizes);
BENCHMARK(baseline<decompositions_baseline::lapacke_dgesdd, false>)
    ->Name("svd/dgesdd")
    ->Apply(sizes);
#endif
#if defined(NORVALIN_BENCH_EIGEN)
BENCHMARK(baseline<decompositions_baseline::eigen_self_adjoint, true>)
    ->Name("eigen/eigen")
    ->Apply(sizes);
BENCHMARK(baseline<decompositions_baseline::eigen_bdcsvd, false>)->Name("svd/eigen")->Apply(sizes);
#endif

}  // namespace

// Written out instead of BENCHMARK_MAIN so that the library descriptions can be added as context.
// They have to be added before the run starts, because the context is reported ahead of the
// results.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
#if defined(NORVALIN_BENCH_LAPACKE)
    benchmark::AddCustomContext("lapacke", "LAPACKE over " + baseline::openblas_description());
#endif
#if defined(NORVALIN_BENCH_EIGEN)
    benchmark::AddCustomContext("eigen", baseline::eigen_native_description());
#endif
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

// SPDX-License-Identifier: MIT
// Norvalin's Solve and Cholesky against LAPACK (dgesv, dpotrf through LAPACKE and
// OpenBLAS) and Eigen (PartialPivLU, LLT), all on one thread. Names:
// <solve|cholesky>/<implementation>/<n>. Each iteration includes the copy of the operands
// that the implementation needs: Norvalin copies internally, dgesv and dpotrf overwrite
// their arguments and are given fresh copies, Eigen's decompositions copy on construction.
#include <benchmark/benchmark.h>

#include <NMatrix.h>

#include <cstddef>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "baselines.h"
#include "solvers_baselines.h"

namespace {

using Norvalin::NMatrix;

struct System {
    std::vector<double> general;  // n x n, uniform in [-1, 1)
    std::vector<double> spd;      // n x n symmetric positive definite: M M^T / n + I
    std::vector<double> rhs;      // n x 1
};

/// One random system per size, built once.
const System& system_of(int n) {
    static std::map<int, System> cache;
    auto found = cache.find(n);
    if (found != cache.end()) {
        return found->second;
    }
    std::mt19937 engine(static_cast<unsigned>(n));
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    const std::size_t count = static_cast<std::size_t>(n) * n;
    System s{std::vector<double>(count), std::vector<double>(count), std::vector<double>(n)};
    for (double& x : s.general) {
        x = value(engine);
    }
    for (double& x : s.rhs) {
        x = value(engine);
    }
    NMatrix m(n, n, s.general.data()), mt(n, n, nullptr), product(n, n, s.spd.data());
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            mt.Set(j, i, m.Get(i, j));
        }
    }
    product.Multi(m, mt);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            s.spd[static_cast<std::size_t>(i) * n + j] /= n;
        }
        s.spd[static_cast<std::size_t>(i) * n + i] += 1.0;
    }
    return cache.emplace(n, std::move(s)).first->second;
}

/// 2n^3/3 for LU, n^3/3 for Cholesky: the conventional operation counts.
void set_rate(benchmark::State& state, double flops) {
    state.counters["GFLOP/s"] = benchmark::Counter(
        flops * static_cast<double>(state.iterations()) * 1e-9, benchmark::Counter::kIsRate);
}

void solve_norvalin(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    System s = system_of(n);
    NMatrix a(n, n, s.general.data()), b(n, 1, s.rhs.data()), x(n, 1, nullptr);
    for (auto _ : state) {
        if (x.Solve(a, b) != 0) {
            state.SkipWithError("refused");
        }
        benchmark::DoNotOptimize(x.data);
        benchmark::ClobberMemory();
    }
    set_rate(state, 2.0 * n * n * n / 3.0);
}

void cholesky_norvalin(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    System s = system_of(n);
    NMatrix a(n, n, s.spd.data()), l(n, n, nullptr);
    for (auto _ : state) {
        if (l.Cholesky(a) != 0) {
            state.SkipWithError("refused");
        }
        benchmark::DoNotOptimize(l.data);
        benchmark::ClobberMemory();
    }
    set_rate(state, 1.0 * n * n * n / 3.0);
}

/// A baseline: factor (and solve) on fresh copies, every iteration.
template <void (*Fn)(double*, double*, int)>
void baseline_solve(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const System& s = system_of(n);
    std::vector<double> a(s.general.size()), b(s.rhs.size());
    for (auto _ : state) {
        a = s.general;
        b = s.rhs;
        Fn(a.data(), b.data(), n);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    set_rate(state, 2.0 * n * n * n / 3.0);
}

template <void (*Fn)(double*, int)>
void baseline_cholesky(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const System& s = system_of(n);
    std::vector<double> a(s.spd.size());
    for (auto _ : state) {
        a = s.spd;
        Fn(a.data(), n);
        benchmark::DoNotOptimize(a.data());
        benchmark::ClobberMemory();
    }
    set_rate(state, 1.0 * n * n * n / 3.0);
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int n : {64, 128, 256, 512, 1024, 2048}) {
        b->Arg(n);
    }
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(solve_norvalin)->Name("solve/norvalin")->Apply(sizes);
BENCHMARK(cholesky_norvalin)->Name("cholesky/norvalin")->Apply(sizes);
#if defined(NORVALIN_BENCH_LAPACKE)
BENCHMARK(baseline_solve<solvers_baseline::lapacke_dgesv>)->Name("solve/dgesv")->Apply(sizes);
BENCHMARK(baseline_cholesky<solvers_baseline::lapacke_dpotrf>)
    ->Name("cholesky/dpotrf")
    ->Apply(sizes);
#endif
#if defined(NORVALIN_BENCH_EIGEN)
BENCHMARK(baseline_solve<solvers_baseline::eigen_partial_piv_lu>)
    ->Name("solve/eigen")
    ->Apply(sizes);
BENCHMARK(baseline_cholesky<solvers_baseline::eigen_llt>)->Name("cholesky/eigen")->Apply(sizes);
#endif

}  // namespace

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

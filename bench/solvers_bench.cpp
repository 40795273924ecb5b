// SPDX-License-Identifier: MIT
// Norvalin's Solve and Cholesky against LAPACK (dgesv, dpotrf through LAPACKE and
// OpenBLAS) and Eigen (PartialPivLU, LLT), all on one thread; Solve with n right-hand
// sides, Inverse and Least_Squares (2n x n) against LAPACK's dgesv, dgetrf + dgetri and
// dgels. Names: <solve|cholesky|solve_square|inverse|least_squares>/<implementation>/<n>.
// Each iteration includes the copy of the operands that the implementation needs:
// Norvalin copies internally, the LAPACK routines overwrite their arguments and are given
// fresh copies, Eigen's decompositions copy on construction.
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

/// n x k (k = n) right-hand sides and a 2n x n tall matrix with its 2n x 1 right-hand
/// side, uniform in [-1, 1), one set per size, built once.
struct Extra {
    std::vector<double> square_rhs, tall, tall_rhs;
};
const Extra& extra_of(int n) {
    static std::map<int, Extra> cache;
    auto found = cache.find(n);
    if (found != cache.end()) {
        return found->second;
    }
    std::mt19937 engine(static_cast<unsigned>(n) + 7u);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    const std::size_t count = static_cast<std::size_t>(n) * n;
    Extra e{std::vector<double>(count), std::vector<double>(2 * count),
            std::vector<double>(2 * static_cast<std::size_t>(n))};
    for (auto* v : {&e.square_rhs, &e.tall, &e.tall_rhs}) {
        for (double& x : *v) {
            x = value(engine);
        }
    }
    return cache.emplace(n, std::move(e)).first->second;
}

/// Solve with n right-hand sides: 2n^3/3 for LU and 2n^3 for the two substitutions.
void solve_square_norvalin(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    System s = system_of(n);
    Extra e = extra_of(n);
    NMatrix a(n, n, s.general.data()), b(n, n, e.square_rhs.data()), x(n, n, nullptr);
    for (auto _ : state) {
        if (x.Solve(a, b) != 0) {
            state.SkipWithError("refused");
        }
        benchmark::DoNotOptimize(x.data);
        benchmark::ClobberMemory();
    }
    set_rate(state, 8.0 * n * n * n / 3.0);
}

/// Inverse: 2n^3, the count of LU and the inverse from it.
void inverse_norvalin(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    System s = system_of(n);
    NMatrix a(n, n, s.general.data()), x(n, n, nullptr);
    for (auto _ : state) {
        if (x.Inverse(a) != 0) {
            state.SkipWithError("refused");
        }
        benchmark::DoNotOptimize(x.data);
        benchmark::ClobberMemory();
    }
    set_rate(state, 2.0 * n * n * n);
}

/// Least_Squares of 2n x n with one right-hand side: 2 m n^2 - 2n^3/3 for the QR.
void least_squares_norvalin(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Extra e = extra_of(n);
    NMatrix a(2 * n, n, e.tall.data()), b(2 * n, 1, e.tall_rhs.data()), x(n, 1, nullptr);
    for (auto _ : state) {
        if (x.Least_Squares(a, b) != 0) {
            state.SkipWithError("refused");
        }
        benchmark::DoNotOptimize(x.data);
        benchmark::ClobberMemory();
    }
    set_rate(state, 4.0 * n * n * n - 2.0 * n * n * n / 3.0);
}

#if defined(NORVALIN_BENCH_LAPACKE)
void solve_square_dgesv(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const System& s = system_of(n);
    const Extra& e = extra_of(n);
    std::vector<double> a(s.general.size()), b(e.square_rhs.size());
    for (auto _ : state) {
        a = s.general;
        b = e.square_rhs;
        solvers_baseline::lapacke_dgesv_square(a.data(), b.data(), n);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    set_rate(state, 8.0 * n * n * n / 3.0);
}

void inverse_lapacke(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const System& s = system_of(n);
    std::vector<double> a(s.general.size());
    for (auto _ : state) {
        a = s.general;
        solvers_baseline::lapacke_inverse(a.data(), n);
        benchmark::DoNotOptimize(a.data());
        benchmark::ClobberMemory();
    }
    set_rate(state, 2.0 * n * n * n);
}

void least_squares_dgels(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const Extra& e = extra_of(n);
    std::vector<double> a(e.tall.size()), b(e.tall_rhs.size());
    for (auto _ : state) {
        a = e.tall;
        b = e.tall_rhs;
        solvers_baseline::lapacke_dgels(a.data(), b.data(), 2 * n, n);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    set_rate(state, 4.0 * n * n * n - 2.0 * n * n * n / 3.0);
}
#endif

void sizes(benchmark::internal::Benchmark* b) {
    for (int n : {64, 128, 256, 512, 1024, 2048}) {
        b->Arg(n);
    }
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(solve_norvalin)->Name("solve/norvalin")->Apply(sizes);
BENCHMARK(cholesky_norvalin)->Name("cholesky/norvalin")->Apply(sizes);
BENCHMARK(solve_square_norvalin)->Name("solve_square/norvalin")->Apply(sizes);
BENCHMARK(inverse_norvalin)->Name("inverse/norvalin")->Apply(sizes);
BENCHMARK(least_squares_norvalin)->Name("least_squares/norvalin")->Apply(sizes);
#if defined(NORVALIN_BENCH_LAPACKE)
BENCHMARK(solve_square_dgesv)->Name("solve_square/dgesv")->Apply(sizes);
BENCHMARK(inverse_lapacke)->Name("inverse/dgetri")->Apply(sizes);
BENCHMARK(least_squares_dgels)->Name("least_squares/dgels")->Apply(sizes);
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

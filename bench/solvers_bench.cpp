// SPDX-License-Identifier: MIT
// Norvalin's solvers against LAPACK (through LAPACKE and OpenBLAS) and Eigen, all on one
// thread: Solve with one and with n right-hand sides (dgesv, PartialPivLU), Inverse
// (dgetrf + dgetri, PartialPivLU::inverse), Least_Squares of 2n x n (dgels,
// HouseholderQR), Cholesky (dpotrf, LLT), Cholesky_Solve with one right-hand side (dposv,
// LLT::solve) and Determinant (dgetrf, PartialPivLU::determinant). Names:
// <operation>/<norvalin|lapacke|eigen>/<n>. Each iteration includes the copy of the
// operands that the implementation needs: Norvalin copies internally, LAPACK overwrites
// its arguments and is given fresh copies, Eigen's decompositions copy on construction.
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
    std::vector<double> general;   // n x n, uniform in [-1, 1)
    std::vector<double> spd;       // n x n symmetric positive definite: M M^T / n + I
    std::vector<double> rhs;       // n x 1
    std::vector<double> rhs_n;     // n x n
    std::vector<double> tall;      // 2n x n, uniform in [-1, 1)
    std::vector<double> tall_rhs;  // 2n x 1
};

std::vector<double> uniform(std::mt19937& engine, std::size_t count) {
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::vector<double> values(count);
    for (double& x : values) {
        x = value(engine);
    }
    return values;
}

/// One random system per size, built once.
const System& system_of(int n) {
    static std::map<int, System> cache;
    auto found = cache.find(n);
    if (found != cache.end()) {
        return found->second;
    }
    std::mt19937 engine(static_cast<unsigned>(n));
    const std::size_t count = static_cast<std::size_t>(n) * n;
    System s;
    s.general = uniform(engine, count);
    s.rhs = uniform(engine, static_cast<std::size_t>(n));
    s.rhs_n = uniform(engine, count);
    s.tall = uniform(engine, 2 * count);
    s.tall_rhs = uniform(engine, 2 * static_cast<std::size_t>(n));
    s.spd.resize(count);
    NMatrix m(n, n, s.general.data()), mt(n, n, nullptr), product(n, n, s.spd.data());
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            mt.Set(j, i, m.Get(i, j));
        }
    }
    if (product.Multi(m, mt) != 0) {
        return cache.emplace(n, System{}).first->second;
    }
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            s.spd[static_cast<std::size_t>(i) * n + j] /= n;
        }
        s.spd[static_cast<std::size_t>(i) * n + i] += 1.0;
    }
    return cache.emplace(n, std::move(s)).first->second;
}

enum class Op { solve, solve_n, inverse, least_squares, cholesky, cholesky_solve, determinant };

struct Operation {
    Op op;
    const char* name;
    double flops_per_n3;  // the conventional operation count, in units of n^3
    std::vector<int> sizes;
};

const std::vector<int> kLarge = {256, 512, 1024, 2048};
const std::vector<int> kAll = {64, 128, 256, 512, 1024, 2048};

// LU 2n^3/3; with n right-hand sides 2n^3 more; inverse 2n^3; Householder QR of
// 2n x n, 2 m n^2 - 2n^3/3 with m = 2n; Cholesky n^3/3.
const Operation kOperations[] = {
    {Op::solve, "solve", 2.0 / 3.0, kAll},
    {Op::solve_n, "solve_n", 8.0 / 3.0, kLarge},
    {Op::inverse, "inverse", 2.0, kLarge},
    {Op::least_squares, "least_squares", 10.0 / 3.0, kLarge},
    {Op::cholesky, "cholesky", 1.0 / 3.0, kAll},
    {Op::cholesky_solve, "cholesky_solve", 1.0 / 3.0, kLarge},
    {Op::determinant, "determinant", 2.0 / 3.0, kLarge},
};

void set_rate(benchmark::State& state, double flops) {
    state.counters["GFLOP/s"] = benchmark::Counter(
        flops * static_cast<double>(state.iterations()) * 1e-9, benchmark::Counter::kIsRate);
}

double* data_of(std::vector<double>& v) {
    return v.data();
}

void norvalin_run(benchmark::State& state, const Operation& operation, int n) {
    System s = system_of(n);
    if (s.general.empty()) {
        state.SkipWithError("operands not built");
        return;
    }
    NMatrix a(n, n, data_of(s.general)), spd(n, n, data_of(s.spd)), b(n, 1, data_of(s.rhs));
    NMatrix b_n(n, n, data_of(s.rhs_n)), tall(2 * n, n, data_of(s.tall));
    NMatrix tall_b(2 * n, 1, data_of(s.tall_rhs));
    NMatrix x(n, 1, nullptr), x_n(n, n, nullptr);
    for (auto _ : state) {
        int status = 0;
        switch (operation.op) {
            case Op::solve: status = x.Solve(a, b); break;
            case Op::solve_n: status = x_n.Solve(a, b_n); break;
            case Op::inverse: status = x_n.Inverse(a); break;
            case Op::least_squares: status = x.Least_Squares(tall, tall_b); break;
            case Op::cholesky: status = x_n.Cholesky(spd); break;
            case Op::cholesky_solve: status = x.Cholesky_Solve(spd, b); break;
            case Op::determinant: benchmark::DoNotOptimize(a.Determinant()); break;
        }
        if (status != 0) {
            state.SkipWithError("refused");
            break;
        }
        benchmark::DoNotOptimize(x.data);
        benchmark::DoNotOptimize(x_n.data);
        benchmark::ClobberMemory();
    }
    set_rate(state, operation.flops_per_n3 * n * n * n);
}

/// Another library's set of solvers.
struct Peer {
    void (*solve)(double*, double*, int, int);
    void (*inverse)(double*, int);
    void (*least_squares)(double*, double*, int, int);
    void (*cholesky)(double*, int);
    void (*cholesky_solve)(double*, double*, int);
    double (*determinant)(double*, int);
};

/// A peer's solver on fresh copies of the operands, every iteration.
void peer_run(benchmark::State& state, const Operation& operation, int n, const Peer& peer) {
    const System& s = system_of(n);
    if (s.general.empty()) {
        state.SkipWithError("operands not built");
        return;
    }
    std::vector<double> a, b;
    for (auto _ : state) {
        switch (operation.op) {
            case Op::solve:
                a = s.general;
                b = s.rhs;
                peer.solve(a.data(), b.data(), n, 1);
                break;
            case Op::solve_n:
                a = s.general;
                b = s.rhs_n;
                peer.solve(a.data(), b.data(), n, n);
                break;
            case Op::inverse:
                a = s.general;
                peer.inverse(a.data(), n);
                break;
            case Op::least_squares:
                a = s.tall;
                b = s.tall_rhs;
                peer.least_squares(a.data(), b.data(), 2 * n, n);
                break;
            case Op::cholesky:
                a = s.spd;
                peer.cholesky(a.data(), n);
                break;
            case Op::cholesky_solve:
                a = s.spd;
                b = s.rhs;
                peer.cholesky_solve(a.data(), b.data(), n);
                break;
            case Op::determinant:
                a = s.general;
                benchmark::DoNotOptimize(peer.determinant(a.data(), n));
                break;
        }
        benchmark::DoNotOptimize(a.data());
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    set_rate(state, operation.flops_per_n3 * n * n * n);
}

void register_all() {
    std::vector<std::pair<std::string, Peer>> peers;
#if defined(NORVALIN_BENCH_LAPACKE)
    using namespace solvers_baseline;
    peers.push_back({"lapacke",
                     {lapacke_solve, lapacke_inverse, lapacke_least_squares, lapacke_cholesky,
                      lapacke_cholesky_solve, lapacke_determinant}});
#endif
#if defined(NORVALIN_BENCH_EIGEN)
    peers.push_back({"eigen",
                     {solvers_baseline::eigen_solve, solvers_baseline::eigen_inverse,
                      solvers_baseline::eigen_least_squares, solvers_baseline::eigen_cholesky,
                      solvers_baseline::eigen_cholesky_solve,
                      solvers_baseline::eigen_determinant}});
#endif
    for (const Operation& operation : kOperations) {
        const Operation* o = &operation;
        for (int n : operation.sizes) {
            const std::string suffix = "/" + std::to_string(n);
            benchmark::RegisterBenchmark(
                (std::string(operation.name) + "/norvalin" + suffix).c_str(),
                [o, n](benchmark::State& state) { norvalin_run(state, *o, n); })
                ->Unit(benchmark::kMillisecond);
            for (const auto& [name, peer] : peers) {
                const Peer p = peer;
                benchmark::RegisterBenchmark(
                    (std::string(operation.name) + "/" + name + suffix).c_str(),
                    [o, n, p](benchmark::State& state) { peer_run(state, *o, n, p); })
                    ->Unit(benchmark::kMillisecond);
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
#if defined(NORVALIN_BENCH_LAPACKE)
    benchmark::AddCustomContext("lapacke", "LAPACKE over " + baseline::openblas_description());
#endif
#if defined(NORVALIN_BENCH_EIGEN)
    benchmark::AddCustomContext("eigen", baseline::eigen_native_description());
#endif
    register_all();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

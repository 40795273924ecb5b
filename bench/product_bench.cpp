// SPDX-License-Identifier: MIT
// Product benchmarks: Multi, its kernels, the operator, the literal loop, peers, teams, shapes.
#include <NMatrix.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "baselines.h"
#include "bench.h"

namespace norvalin_bench {

using Norvalin::NMatrix;

namespace {

/// Multi through NMatrix: the dispatched kernel.
void product_multi(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const Operands& o = operands(n);
    NMatrix a(n, n, const_cast<double*>(o.a.data()));
    NMatrix b(n, n, const_cast<double*>(o.b.data()));
    NMatrix c(n, n, nullptr);
    c.Fill(0.0);  // no page faults inside the timing
    for (auto _ : state) {
        c.Multi(a, b);
        benchmark::DoNotOptimize(c.data);
        benchmark::ClobberMemory();
    }
    set_flops(state, n);
    set_identical(state, c.data, n);
}

/// One kernel variant called directly.
void product_kernel(benchmark::State& state, kernels::MultiplyFn kernel) {
    const int n = static_cast<int>(state.range(0));
    const Operands& o = operands(n);
    std::vector<double> c(o.reference.size());
    for (auto _ : state) {
        kernel(c.data(), o.a.data(), o.b.data(), n, n, n);
        benchmark::DoNotOptimize(c.data());
        benchmark::ClobberMemory();
    }
    set_flops(state, n);
    set_identical(state, c.data(), n);
}

/// Member operator*: the product plus the allocation of its result.
void product_operator(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const Operands& o = operands(n);
    NMatrix a(n, n, const_cast<double*>(o.a.data()));
    NMatrix b(n, n, const_cast<double*>(o.b.data()));
    for (auto _ : state) {
        NMatrix c = a * b;
        benchmark::DoNotOptimize(c.data);
        benchmark::ClobberMemory();
    }
    set_flops(state, n);
}

void product_literal(benchmark::State& state) {
    product_kernel(state, literal_product);
}

/// A product on a chosen number of threads: Norvalin's Multi(a, b, threads) or a peer's.
using ThreadedProduct = void (*)(double* c, const double* a, const double* b, int m, int n, int p,
                                 int threads);

void threaded_multi(double* c, const double* a, const double* b, int m, int n, int p, int threads) {
    NMatrix left(m, n, const_cast<double*>(a));
    NMatrix right(n, p, const_cast<double*>(b));
    NMatrix product(m, p, c);
    product.Multi(left, right, threads);
}

/// The shapes beyond the square: name, m, n, p.
struct ProductShape {
    const char* name;
    int m, n, p;
};
const ProductShape kShapes[] = {{"tall_skinny", 8192, 64, 64},
                                {"short_wide", 64, 64, 8192},
                                {"inner_heavy", 64, 8192, 64},
                                {"matrix_vector", 2048, 2048, 1},
                                {"vector_matrix", 1, 2048, 2048}};

/// product_threads/<impl>/<n>/<threads>: n x n products on `threads` threads.
void product_threads(benchmark::State& state, ThreadedProduct product) {
    const int n = static_cast<int>(state.range(0));
    const int threads = static_cast<int>(state.range(1));
    const Operands& o = operands(n);
    std::vector<double> c(o.reference.size());
    for (auto _ : state) {
        product(c.data(), o.a.data(), o.b.data(), n, n, n, threads);
        benchmark::DoNotOptimize(c.data());
        benchmark::ClobberMemory();
    }
    set_flops(state, n);
    set_identical(state, c.data(), n);
}

/// shape/<impl>/<shape index>/<threads>: the products of kShapes.
void product_shape(benchmark::State& state, ThreadedProduct product) {
    const ProductShape& s = kShapes[state.range(0)];
    const int threads = static_cast<int>(state.range(1));
    const Operands& o = operands(s.m, s.n, s.p);
    std::vector<double> c(o.reference.size());
    for (auto _ : state) {
        product(c.data(), o.a.data(), o.b.data(), s.m, s.n, s.p, threads);
        benchmark::DoNotOptimize(c.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel(s.name);
    set_flops(state, s.m, s.n, s.p);
    set_identical(state, c.data(), s.m, s.n, s.p);
}

#if defined(NORVALIN_BENCH_EIGEN)
void product_eigen(benchmark::State& state) {
    product_kernel(state, [](double* c, const double* a, const double* b, int m, int n, int p) {
        baseline::eigen_native_product(c, a, b, m, n, p, 1);
    });
}

void product_eigen_default(benchmark::State& state) {
    product_kernel(state, [](double* c, const double* a, const double* b, int m, int n, int p) {
        baseline::eigen_default_product(c, a, b, m, n, p, 1);
    });
}
#endif

#if defined(NORVALIN_BENCH_OPENBLAS)
void product_openblas(benchmark::State& state) {
    product_kernel(state, [](double* c, const double* a, const double* b, int m, int n, int p) {
        baseline::openblas_product(c, a, b, m, n, p, 1);
    });
}
#endif

}  // namespace

void warm_up() {
    const Operands& o = operands(128);
    std::vector<double> c(o.reference.size());
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (std::chrono::steady_clock::now() < end) {
        kernels::multiply(c.data(), o.a.data(), o.b.data(), 128, 128, 128);
        benchmark::DoNotOptimize(c.data());
    }
}

void register_products() {
    const auto product = [](const char* name, auto function, int largest) {
        auto* b = benchmark::RegisterBenchmark(name, function);
        for (int n : {64, 100, 128, 256, 512, 999, 1000, 1024, 2048}) {
            if (n <= largest) {
                b->Arg(n);
            }
        }
        b->UseRealTime()->Unit(benchmark::kMicrosecond);
    };
    product("product/norvalin", product_multi, 2048);
    product(
        "product/norvalin_generic",
        [](benchmark::State& s) { product_kernel(s, kernels::multiply_generic); }, 2048);
    if (kernels::avx512_available()) {
        product(
            "product/norvalin_avx512",
            [](benchmark::State& s) { product_kernel(s, kernels::multiply_avx512); }, 2048);
    }
    if (kernels::avx2_available()) {
        product(
            "product/norvalin_avx2",
            [](benchmark::State& s) { product_kernel(s, kernels::multiply_avx2); }, 2048);
    }
    product("product/operator", product_operator, 1024);
    product("product/literal", product_literal, 512);
#if defined(NORVALIN_BENCH_EIGEN)
    product("product/eigen", product_eigen, 2048);
    product("product/eigen_default", product_eigen_default, 2048);
#endif
#if defined(NORVALIN_BENCH_OPENBLAS)
    product("product/openblas", product_openblas, 2048);
#endif

    // Thread teams: every implementation at 1, 2, 4, 8 and 15 threads, and the shapes on
    // one thread and on 15.
    std::vector<std::pair<const char*, ThreadedProduct>> threaded = {{"norvalin", threaded_multi}};
#if defined(NORVALIN_BENCH_OPENBLAS)
    threaded.emplace_back("openblas", baseline::openblas_product);
#endif
#if defined(NORVALIN_BENCH_EIGEN)
    threaded.emplace_back("eigen", baseline::eigen_native_product);
    threaded.emplace_back("eigen_default", baseline::eigen_default_product);
#endif
    for (const auto& [impl, function] : threaded) {
        const ThreadedProduct f = function;
        auto* b = benchmark::RegisterBenchmark(("product_threads/" + std::string(impl)).c_str(),
                                               [f](benchmark::State& s) { product_threads(s, f); });
        for (int n : {64, 256, 512, 1024, 2048}) {
            for (int threads : {1, 2, 4, 8, 15}) {
                b->Args({n, threads});
            }
        }
        b->UseRealTime()->Unit(benchmark::kMicrosecond);
        auto* shapes =
            benchmark::RegisterBenchmark(("shape/" + std::string(impl)).c_str(),
                                         [f](benchmark::State& s) { product_shape(s, f); });
        for (int i = 0; i < static_cast<int>(std::size(kShapes)); ++i) {
            shapes->Args({i, 1})->Args({i, 15});
        }
        shapes->UseRealTime()->Unit(benchmark::kMicrosecond);
    }
}

}  // namespace norvalin_bench

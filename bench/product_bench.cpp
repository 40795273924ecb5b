// SPDX-License-Identifier: MIT
// Product benchmarks: Multi, its kernels, the operator, the literal loop, peers, teams, shapes.
#include <NMatrix.h>

#include <chrono>
#include <thread>
#include <cstdlib>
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
    // The operands come from a cache shared by the benchmarks and the casts drop their const, so
    // nothing here may write through a or b: the cached reference would no longer match its
    // inputs.
    NMatrix a(n, n, const_cast<double*>(o.a.data()));
    NMatrix b(n, n, const_cast<double*>(o.b.data()));
    NMatrix c(n, n, nullptr);
    c.Fill(0.0);  // no page faults inside the timing
    for (auto _ : state) {
        c.Multi(a, b);
        // Together these make the compiler treat c's elements as read after each product, so that
        // it can't drop or merge the iterations.
        benchmark::DoNotOptimize(c.data);
        benchmark::ClobberMemory();
    }
    set_flops(state, n);
    // Checks the last iteration's result, outside the timing; a mismatch shows as identical = 0
    // and doesn't fail the run.
    set_identical(state, c.data, n);
}

/// A product that is not within rounding of the literal loop's is reported, not timed.
bool checked_before_timing(benchmark::State& state, const double* c, int m, int n, int p) {
    set_within_rounding(state, c, m, n, p);
    if (state.counters["within_rounding"] == 0) {
        // SkipWithError only marks the run as failed; the caller still has to return on false
        // before entering its timing loop.
        state.SkipWithError("not within rounding of the literal loop's product");
        return false;
    }
    return true;
}

/// One kernel variant called directly.
void product_kernel(benchmark::State& state, kernels::MultiplyFn kernel) {
    const int n = static_cast<int>(state.range(0));
    const Operands& o = operands(n);
    std::vector<double> c(o.reference.size());
    // This untimed product is the one that gets checked for rounding, which is required for the
    // run to go on. Having the same bits is only reported, after the loop.
    kernel(c.data(), o.a.data(), o.b.data(), n, n, n);
    if (!checked_before_timing(state, c.data(), n, n, n)) {
        return;
    }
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
        // c is built and destroyed inside the loop, so each iteration also pays for allocating and
        // releasing its result; product_multi reuses one receiver, and comparing the two shows
        // that cost.
        NMatrix c = a * b;
        benchmark::DoNotOptimize(c.data);
        benchmark::ClobberMemory();
    }
    set_flops(state, n);
}

void product_literal(benchmark::State& state) {
    // literal_product has a MultiplyFn's signature, so the loop runs through the same check and
    // timing as the kernels.
    product_kernel(state, literal_product);
}

/// A product on a chosen number of threads: Norvalin's Multi(a, b, threads) or a peer's.
using ThreadedProduct = void (*)(double* c, const double* a, const double* b, int m, int n, int p,
                                 int threads);

// Adapts Multi to plain arrays. The callers read the product from c, so the matrix built on it has
// to work in that buffer and not in a copy. The three matrix objects are built on every call and
// so are part of the timed work.
void threaded_multi(double* c, const double* a, const double* b, int m, int n, int p, int threads) {
    NMatrix left(m, n, const_cast<double*>(a));
    NMatrix right(n, p, const_cast<double*>(b));
    NMatrix product(m, p, c);
    if (product.Multi(left, right, threads) != 0) {
        std::abort();  // the shapes are made to agree: a refusal is a broken benchmark
    }
}

/// The shapes beyond the square: name, m, n, p.
struct ProductShape {
    const char* name;
    int m, n, p;
};
// product_shape picks an entry by index, and the index is part of the benchmark's name, so
// reordering entries changes what a name means. The first three each cost 2 * 64 * 64 * 8192 =
// 67,108,864 operations and differ only in which dimension is long; the last two cost 8,388,608.
const ProductShape kShapes[] = {{"tall_skinny", 8192, 64, 64},
                                {"short_wide", 64, 64, 8192},
                                {"inner_heavy", 64, 8192, 64},
                                {"matrix_vector", 2048, 2048, 1},
                                {"vector_matrix", 1, 2048, 2048}};

/// product_threads/<impl>/<n>/<threads>: n x n products on `threads` threads.
void product_threads(benchmark::State& state, ThreadedProduct product) {
    // The arguments arrive in the order of Args({n, threads}) in register_products.
    const int n = static_cast<int>(state.range(0));
    const int threads = static_cast<int>(state.range(1));
    const Operands& o = operands(n);
    std::vector<double> c(o.reference.size());
    product(c.data(), o.a.data(), o.b.data(), n, n, n, threads);
    if (!checked_before_timing(state, c.data(), n, n, n)) {
        return;
    }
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
    product(c.data(), o.a.data(), o.b.data(), s.m, s.n, s.p, threads);
    if (!checked_before_timing(state, c.data(), s.m, s.n, s.p)) {
        return;
    }
    for (auto _ : state) {
        product(c.data(), o.a.data(), o.b.data(), s.m, s.n, s.p, threads);
        benchmark::DoNotOptimize(c.data());
        benchmark::ClobberMemory();
    }
    // The name holds only the shape's index, so the label says which shape it was.
    state.SetLabel(s.name);
    set_flops(state, s.m, s.n, s.p);
    set_identical(state, c.data(), s.m, s.n, s.p);
}

#if defined(NORVALIN_BENCH_EIGEN)
void product_eigen(benchmark::State& state) {
    // A MultiplyFn has no thread count, so the lambda fixes it at 1. It captures nothing, which is
    // what lets it convert to a function pointer.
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

/// The narrow shapes: name, m, n, p.
struct NarrowShape {
    const char* name;
    int m, n, p;
};
// Entries are chosen by index, as in kShapes. Several share a name and differ in size, which is
// why product_narrow's label adds the dimensions, as in "matrix_vector 1024x1024x1".
const NarrowShape kNarrow[] = {
    {"matrix_vector", 1024, 1024, 1}, {"matrix_vector", 2048, 2048, 1},
    {"matrix_vector", 4096, 4096, 1}, {"vector_matrix", 1, 1024, 1024},
    {"vector_matrix", 1, 2048, 2048}, {"vector_matrix", 1, 4096, 4096},
    {"thin_2", 2048, 2048, 2},        {"thin_4", 2048, 2048, 4},
    {"thin_8", 2048, 2048, 8},
};

/// narrow/<impl>/<shape index>: the products of kNarrow on one thread.
void product_narrow(benchmark::State& state, ThreadedProduct product) {
    const NarrowShape& s = kNarrow[state.range(0)];
    const Operands& o = operands(s.m, s.n, s.p);
    std::vector<double> c(o.reference.size());
    for (auto _ : state) {
        // The trailing 1 asks each implementation for one thread, whatever team sizes it is
        // registered with elsewhere.
        product(c.data(), o.a.data(), o.b.data(), s.m, s.n, s.p, 1);
        benchmark::DoNotOptimize(c.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::string(s.name) + " " + std::to_string(s.m) + "x" + std::to_string(s.n) +
                   "x" + std::to_string(s.p));
    set_flops(state, s.m, s.n, s.p);
    set_identical(state, c.data(), s.m, s.n, s.p);
}

/// small/norvalin/<n>: Multi of n x n matrices into an existing receiver, in nanoseconds.
void product_small_multi(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const Operands& o = operands(n);
    NMatrix a(n, n, const_cast<double*>(o.a.data()));
    NMatrix b(n, n, const_cast<double*>(o.b.data()));
    // Built once, before the loop: for products this small an allocation per iteration could
    // outweigh the arithmetic, which for n = 2 is 16 operations.
    NMatrix c(n, n);
    for (auto _ : state) {
        c.Multi(a, b);
        benchmark::DoNotOptimize(c.data);
        benchmark::ClobberMemory();
    }
    set_flops(state, n);
    set_identical(state, c.data, n);
}

#if defined(NORVALIN_BENCH_EIGEN)
/// small/eigen/<n>: the same product through the native Eigen baseline's dynamic-size
/// matrices, into existing storage.
void product_small_eigen(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const Operands& o = operands(n);
    std::vector<double> c(o.reference.size());
    for (auto _ : state) {
        baseline::eigen_native_product(c.data(), o.a.data(), o.b.data(), n, n, n, 1);
        benchmark::DoNotOptimize(c.data());
        benchmark::ClobberMemory();
    }
    set_flops(state, n);
}
#endif

/// The narrow shapes and the small products, for every implementation in `threaded`.
void register_narrow(const std::vector<std::pair<const char*, ThreadedProduct>>& threaded) {
    for (const auto& [impl, function] : threaded) {
        // A lambda can't capture a structured binding before C++20, hence the copy. It is captured
        // by value because the benchmarks run after this function and its loop variables are gone.
        const ThreadedProduct f = function;
        auto* b = benchmark::RegisterBenchmark(("narrow/" + std::string(impl)).c_str(),
                                               [f](benchmark::State& s) { product_narrow(s, f); });
        for (int i = 0; i < static_cast<int>(std::size(kNarrow)); ++i) {
            b->Arg(i);
        }
        b->UseRealTime()->Unit(benchmark::kMicrosecond);
    }
    auto* small = benchmark::RegisterBenchmark("small/norvalin", product_small_multi);
    small->DenseRange(2, 8)->UseRealTime()->Unit(benchmark::kNanosecond);
#if defined(NORVALIN_BENCH_EIGEN)
    auto* eigen = benchmark::RegisterBenchmark("small/eigen", product_small_eigen);
    eigen->DenseRange(2, 8)->UseRealTime()->Unit(benchmark::kNanosecond);
#endif
}

}  // namespace

int all_cpus() {
    const unsigned count = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the count is unknown; one CPU is then assumed, so the
    // result is at least 1.
    return count == 0 ? 1 : static_cast<int>(count);
}

void warm_up() {
    // Fetched before the deadline is set, so that building the operands doesn't use up the half
    // second. main calls this right before the runs, so that the costs of first calls and of a CPU
    // leaving idle fall mostly outside them.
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
            // The cap leaves out the slow cases: 512 for the literal loop keeps 64, 100, 128, 256
            // and 512, and 1024 for the operator drops only 2048.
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
    // The kernel is registered only where it is reported as available; running its instructions on
    // a CPU without them would end the process with an illegal instruction.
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

    // Thread teams: every implementation at 1, 2, 4, 8 threads and on every CPU, and the
    // shapes on one thread and on every CPU.
    std::vector<int> teams = {1};
    // The strict comparison keeps the CPU count from being listed twice: 8 CPUs give {1, 2, 4, 8},
    // 6 give {1, 2, 4, 6} and one gives {1}.
    for (int threads : {2, 4, 8}) {
        if (threads < all_cpus()) {
            teams.push_back(threads);
        }
    }
    if (all_cpus() > 1) {
        teams.push_back(all_cpus());
    }
    // The entries share one signature, so each implementation added here also gets the
    // product_threads, shape and narrow benchmarks below.
    std::vector<std::pair<const char*, ThreadedProduct>> threaded = {{"norvalin", threaded_multi}};
#if defined(NORVALIN_BENCH_OPENBLAS)
    threaded.emplace_back("openblas", baseline::openblas_product);
#endif
#if defined(NORVALIN_BENCH_EIGEN)
    // Eigen with its default flags only on one thread (product/eigen_default): on a team
    // it adds little to the native build and a minute to the run.
    threaded.emplace_back("eigen", baseline::eigen_native_product);
#endif
    for (const auto& [impl, function] : threaded) {
        const ThreadedProduct f = function;
        auto* b = benchmark::RegisterBenchmark(("product_threads/" + std::string(impl)).c_str(),
                                               [f](benchmark::State& s) { product_threads(s, f); });
        for (int n : {64, 256, 512, 1024, 2048}) {
            for (int threads : teams) {
                b->Args({n, threads});
            }
        }
        b->UseRealTime()->Unit(benchmark::kMicrosecond);
        auto* shapes =
            benchmark::RegisterBenchmark(("shape/" + std::string(impl)).c_str(),
                                         [f](benchmark::State& s) { product_shape(s, f); });
        for (int i = 0; i < static_cast<int>(std::size(kShapes)); ++i) {
            shapes->Args({i, 1});
            // With one CPU this would repeat the {i, 1} case.
            if (all_cpus() > 1) {
                shapes->Args({i, all_cpus()});
            }
        }
        shapes->UseRealTime()->Unit(benchmark::kMicrosecond);
    }
    // This is the overload in the unnamed namespace that takes the list, not the register_narrow()
    // without arguments that main calls.
    register_narrow(threaded);
}

}  // namespace norvalin_bench

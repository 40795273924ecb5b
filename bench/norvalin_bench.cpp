// SPDX-License-Identifier: MIT
// Norvalin's arithmetic and copies against the loops and memcpy they replace and, when
// built with them, other libraries. Times are wall-clock (the copy may use a thread
// team). Names: <group>/<implementation>/<size>.
#include <benchmark/benchmark.h>

#include <NMatrix.h>
#include <detail/variants.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iostream>
#include <map>
#include <random>
#include <streambuf>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "baselines.h"
#include "model/product.h"

namespace {

using Norvalin::NMatrix;
namespace kernels = Norvalin::kernels;

std::vector<double> random_values(std::size_t count, unsigned seed) {
    std::mt19937 engine(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::vector<double> values(count);
    for (double& v : values) {
        v = value(engine);
    }
    return values;
}

/// The product as written in the textbook: i-j-k, one running sum per element, as the
/// reference model computes it.
void literal_product(double* out, const double* a, const double* b, int m, int n, int p) {
    norvalin_model::product(out, a, b, m, n, p);
}

struct Operands {
    std::vector<double> a, b, reference;
};

/// Random m x n and n x p operands and their product with the literal loop's bits, made
/// once per shape: by the literal loop up to about 2 * 10^9 operations, above that by the
/// generic kernel, which the tests prove bit-identical to it.
const Operands& operands(int m, int n, int p) {
    static std::map<std::tuple<int, int, int>, Operands> cache;
    const auto key = std::make_tuple(m, n, p);
    auto found = cache.find(key);
    if (found == cache.end()) {
        Operands o{random_values(static_cast<std::size_t>(m) * n, 1),
                   random_values(static_cast<std::size_t>(n) * p, 2),
                   std::vector<double>(static_cast<std::size_t>(m) * p)};
        if (2.0 * m * n * p <= 2.2e9) {
            literal_product(o.reference.data(), o.a.data(), o.b.data(), m, n, p);
        } else {
            kernels::multiply_generic(o.reference.data(), o.a.data(), o.b.data(), m, n, p);
        }
        found = cache.emplace(key, std::move(o)).first;
    }
    return found->second;
}

const Operands& operands(int n) {
    return operands(n, n, n);
}

void set_flops(benchmark::State& state, int m, int n, int p) {
    state.counters["FLOP/s"] =
        benchmark::Counter(2.0 * m * n * p, benchmark::Counter::kIsIterationInvariantRate,
                           benchmark::Counter::kIs1000);
}

void set_flops(benchmark::State& state, int n) {
    set_flops(state, n, n, n);
}

/// Reports whether `result` has the literal loop's bits (1) or not (0).
void set_identical(benchmark::State& state, const double* result, int m, int n, int p) {
    const Operands& o = operands(m, n, p);
    const bool same =
        std::memcmp(result, o.reference.data(), o.reference.size() * sizeof(double)) == 0;
    state.counters["identical"] = same ? 1 : 0;
}

void set_identical(benchmark::State& state, const double* result, int n) {
    set_identical(state, result, n, n, n);
}

// ---- Product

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

// ---- Add, Sub, Scalar_Product

void set_bytes(benchmark::State& state, double bytes_per_iteration) {
    state.counters["bytes/s"] =
        benchmark::Counter(bytes_per_iteration, benchmark::Counter::kIsIterationInvariantRate,
                           benchmark::Counter::kIs1024);
}

enum class Elementwise { add, sub };

void elementwise_member(benchmark::State& state, Elementwise op) {
    const int n = static_cast<int>(state.range(0));
    const std::size_t count = static_cast<std::size_t>(n) * n;
    std::vector<double> va = random_values(count, 3), vb = random_values(count, 4);
    NMatrix a(n, n, va.data()), b(n, n, vb.data()), c(n, n, nullptr);
    c.Fill(0.0);
    for (auto _ : state) {
        if (op == Elementwise::add) {
            c.Add(a, b);
        } else {
            c.Sub(a, b);
        }
        benchmark::DoNotOptimize(c.data);
        benchmark::ClobberMemory();
    }
    set_bytes(state, 3.0 * count * sizeof(double));
}

void elementwise_operator(benchmark::State& state, Elementwise op) {
    const int n = static_cast<int>(state.range(0));
    const std::size_t count = static_cast<std::size_t>(n) * n;
    std::vector<double> va = random_values(count, 3), vb = random_values(count, 4);
    NMatrix a(n, n, va.data()), b(n, n, vb.data());
    for (auto _ : state) {
        NMatrix c = op == Elementwise::add ? a + b : a - b;
        benchmark::DoNotOptimize(c.data);
        benchmark::ClobberMemory();
    }
    set_bytes(state, 3.0 * count * sizeof(double));
}

/// memcpy of one n x n matrix: the baseline of the element-wise operations.
void matrix_memcpy(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::size_t count = static_cast<std::size_t>(n) * n;
    std::vector<double> a = random_values(count, 3), c(count);
    for (auto _ : state) {
        std::memcpy(c.data(), a.data(), count * sizeof(double));
        benchmark::DoNotOptimize(c.data());
        benchmark::ClobberMemory();
    }
    set_bytes(state, 2.0 * count * sizeof(double));
}

void scalar_member(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::size_t count = static_cast<std::size_t>(n) * n;
    std::vector<double> v = random_values(count, 5);
    NMatrix m(n, n, v.data());
    for (auto _ : state) {
        m.Scalar_Product(-1.0);  // keeps the values from drifting
        benchmark::DoNotOptimize(m.data);
        benchmark::ClobberMemory();
    }
    set_bytes(state, 2.0 * count * sizeof(double));
}

/// Scalar_Product as the textbook loop through the element accessors.
void scalar_accessors(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::size_t count = static_cast<std::size_t>(n) * n;
    std::vector<double> v = random_values(count, 5);
    NMatrix m(n, n, v.data());
    for (auto _ : state) {
        for (int i = 0; i < m.Row(); ++i) {
            for (int j = 0; j < m.Column(); ++j) {
                m.Set(i, j, m.Get(i, j) * -1.0);
            }
        }
        benchmark::DoNotOptimize(m.data);
        benchmark::ClobberMemory();
    }
    set_bytes(state, 2.0 * count * sizeof(double));
}

void scalar_kernel(benchmark::State& state, kernels::ScaleFn kernel) {
    const int n = static_cast<int>(state.range(0));
    const std::size_t count = static_cast<std::size_t>(n) * n;
    std::vector<double> v = random_values(count, 5);
    for (auto _ : state) {
        kernel(v.data(), static_cast<long long>(count), -1.0);
        benchmark::DoNotOptimize(v.data());
        benchmark::ClobberMemory();
    }
    set_bytes(state, 2.0 * count * sizeof(double));
}

void scalar_operator(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::size_t count = static_cast<std::size_t>(n) * n;
    std::vector<double> v = random_values(count, 5);
    NMatrix m(n, n, v.data());
    for (auto _ : state) {
        NMatrix r = -1.0 * m;
        benchmark::DoNotOptimize(r.data);
        benchmark::ClobberMemory();
    }
    set_bytes(state, 2.0 * count * sizeof(double));
}

// ---- Copy

void copy_member(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::vector<double> v = random_values(static_cast<std::size_t>(count), 6);
    NMatrix source(1, count, v.data()), target(1, count, nullptr);
    target.Fill(0.0);
    for (auto _ : state) {
        target.Copy(source);
        benchmark::DoNotOptimize(target.data);
        benchmark::ClobberMemory();
    }
    set_bytes(state, 2.0 * count * sizeof(double));
}

/// Copy after the thread team has been idle for 2 ms, as when copies are far apart:
/// the team's threads have gone to sleep (or are still spinning, by the wait policy).
void copy_member_after_idle(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::vector<double> v = random_values(static_cast<std::size_t>(count), 6);
    NMatrix source(1, count, v.data()), target(1, count, nullptr);
    target.Copy(source);
    for (auto _ : state) {
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        state.ResumeTiming();
        target.Copy(source);
        benchmark::DoNotOptimize(target.data);
        benchmark::ClobberMemory();
    }
}

void copy_constructor(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::vector<double> v = random_values(static_cast<std::size_t>(count), 6);
    NMatrix source(1, count, v.data());
    for (auto _ : state) {
        NMatrix copy(source);
        benchmark::DoNotOptimize(copy.data);
        benchmark::ClobberMemory();
    }
    set_bytes(state, 2.0 * count * sizeof(double));
}

/// memcpy between buffers set up exactly as copy_member's.
void copy_memcpy(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::vector<double> v = random_values(static_cast<std::size_t>(count), 6);
    NMatrix source(1, count, v.data()), target(1, count, nullptr);
    target.Fill(0.0);
    for (auto _ : state) {
        std::memcpy(target.data, source.data, static_cast<std::size_t>(count) * sizeof(double));
        benchmark::DoNotOptimize(target.data);
        benchmark::ClobberMemory();
    }
    set_bytes(state, 2.0 * count * sizeof(double));
}

/// Allocation plus memcpy plus release: the baseline of the copy constructor.
void copy_new_memcpy(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<double> source = random_values(count, 6);
    for (auto _ : state) {
        double* target = new double[count];
        std::memcpy(target, source.data(), count * sizeof(double));
        benchmark::DoNotOptimize(target);
        benchmark::ClobberMemory();
        delete[] target;
    }
    set_bytes(state, 2.0 * count * sizeof(double));
}

// ---- Print

/// A stream buffer that accepts and drops everything.
class NullBuffer : public std::streambuf {
  protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

void print_matrix(benchmark::State& state) {
    std::vector<double> v = random_values(100 * 100, 7);
    NMatrix m(100, 100, v.data());
    NullBuffer discard;
    std::streambuf* const saved = std::cout.rdbuf(&discard);
    for (auto _ : state) {
        m.Print();
    }
    std::cout.rdbuf(saved);
}

/// The same 10^4 values written with operator<< alone.
void print_values(benchmark::State& state) {
    std::vector<double> v = random_values(100 * 100, 7);
    NullBuffer discard;
    std::ostream out(&discard);
    for (auto _ : state) {
        for (double x : v) {
            out << x << ' ';
        }
    }
}

/// Half a second of products before the first measurement, so that the first benchmark
/// does not pay for the processor leaving an idle state.
void warm_up() {
    const Operands& o = operands(128);
    std::vector<double> c(o.reference.size());
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (std::chrono::steady_clock::now() < end) {
        kernels::multiply(c.data(), o.a.data(), o.b.data(), 128, 128, 128);
        benchmark::DoNotOptimize(c.data());
    }
}

void register_all() {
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

    const auto square = [](const char* name, auto function) {
        benchmark::RegisterBenchmark(name, function)
            ->Arg(128)
            ->Arg(512)
            ->Arg(2048)
            ->Arg(4096)
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);
    };
    square("add/norvalin", [](benchmark::State& s) { elementwise_member(s, Elementwise::add); });
    square("add/operator", [](benchmark::State& s) { elementwise_operator(s, Elementwise::add); });
    square("sub/norvalin", [](benchmark::State& s) { elementwise_member(s, Elementwise::sub); });
    square("sub/operator", [](benchmark::State& s) { elementwise_operator(s, Elementwise::sub); });
    square("matrix/memcpy", matrix_memcpy);
    square("scalar/norvalin", scalar_member);
    square("scalar/operator", scalar_operator);
    square("scalar/accessors", scalar_accessors);
    square("scalar/generic", [](benchmark::State& s) { scalar_kernel(s, kernels::scale_generic); });
    if (kernels::avx2_available()) {
        square("scalar/avx2", [](benchmark::State& s) { scalar_kernel(s, kernels::scale_avx2); });
    }

    const auto copies = [](const char* name, auto function) {
        benchmark::RegisterBenchmark(name, function)
            ->Arg(100)
            ->Arg(200)
            ->Arg(201)
            ->Arg(1000)
            ->Arg(10000)
            ->Arg(100000)
            ->Arg(1000000)
            ->Arg(10000000)
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);
    };
    copies("copy/norvalin", copy_member);
    copies("copy/memcpy", copy_memcpy);
    copies("copy/constructor", copy_constructor);
    copies("copy/new_memcpy", copy_new_memcpy);
    benchmark::RegisterBenchmark("copy/norvalin_after_idle", copy_member_after_idle)
        ->Arg(200)
        ->Arg(201)
        ->Iterations(200)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);

    benchmark::RegisterBenchmark("print/norvalin/100x100", print_matrix)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("print/ostream/100x100", print_values)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
}

// ---- Transpose

/// Transpose into a separate n x n receiver: the tiled permutation.
void transpose_member(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::size_t count = static_cast<std::size_t>(n) * n;
    std::vector<double> va = random_values(count, 5);
    NMatrix a(n, n, va.data()), t(n, n);
    for (auto _ : state) {
        t.Transpose(a);
        benchmark::DoNotOptimize(t.data);
        benchmark::ClobberMemory();
    }
    set_bytes(state, 2.0 * count * sizeof(double));
}

/// Transpose of a square matrix onto itself: tiles swapped across the diagonal.
void transpose_in_place(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    NMatrix a(n, n);
    std::vector<double> va = random_values(static_cast<std::size_t>(n) * n, 5);
    std::copy(va.begin(), va.end(), a.data);
    for (auto _ : state) {
        a.Transpose(a);
        benchmark::DoNotOptimize(a.data);
        benchmark::ClobberMemory();
    }
    set_bytes(state, 2.0 * static_cast<double>(va.size()) * sizeof(double));
}

/// The textbook loop, row by row of the source: the target is written a column at a time.
void transpose_literal(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::size_t count = static_cast<std::size_t>(n) * n;
    std::vector<double> a = random_values(count, 5), t(count);
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                t[static_cast<std::size_t>(i + j * n)] = a[static_cast<std::size_t>(j + i * n)];
            }
        }
        benchmark::DoNotOptimize(t.data());
        benchmark::ClobberMemory();
    }
    set_bytes(state, 2.0 * count * sizeof(double));
}

void register_transpose() {
    const auto square = [](const char* name, auto function) {
        benchmark::RegisterBenchmark(name, function)
            ->Arg(128)
            ->Arg(512)
            ->Arg(2048)
            ->Arg(4096)
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);
    };
    square("transpose/norvalin", transpose_member);
    square("transpose/in_place", transpose_in_place);
    square("transpose/literal", transpose_literal);
    square("transpose/memcpy", matrix_memcpy);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::AddCustomContext("norvalin.avx2", kernels::avx2_available() ? "yes" : "no");
#if defined(NORVALIN_BENCH_EIGEN)
    benchmark::AddCustomContext("eigen", baseline::eigen_native_description());
    benchmark::AddCustomContext("eigen_default", baseline::eigen_default_description());
#endif
#if defined(NORVALIN_BENCH_OPENBLAS)
    benchmark::AddCustomContext("openblas", baseline::openblas_description());
#endif
    register_all();
    register_transpose();
    warm_up();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// SPDX-License-Identifier: MIT
// Narrow and small products on one thread: matrix x vector, vector x matrix and thin
// n x n times n x w products against Eigen and OpenBLAS's dgemv and dgemm, and 2 x 2 to
// 8 x 8 products into an existing receiver against Eigen's dynamic-size and fixed-size
// matrices, and each variant's narrow kernel on its own. Names: narrow/<impl>/<shape>/<n>
// (impl kernel_<variant> for the kernels), small/<impl>/<n>. Every result is checked
// once before the timing: Norvalin's for the literal loop's bits, the others' for being
// within rounding of them.
#include <NMatrix.h>
#include <detail/narrow_product.h>
#include <detail/variants.h>

#include <string>
#include <vector>

#include "baselines.h"
#include "bench.h"

namespace norvalin_bench {

using Norvalin::NMatrix;

namespace {

/// c = a x b for m x n times n x p row-major operands, one thread.
using Product = void (*)(double* c, const double* a, const double* b, int m, int n, int p);

/// Times `product` on the operands of one shape after checking its result once.
void timed(benchmark::State& state, Product product, int m, int n, int p, bool bit_exact) {
    const Operands& o = operands(m, n, p);
    std::vector<double> c(o.reference.size());
    product(c.data(), o.a.data(), o.b.data(), m, n, p);
    if (bit_exact) {
        set_identical(state, c.data(), m, n, p);
    }
    set_within_rounding(state, c.data(), m, n, p);
    if (state.counters["within_rounding"] == 0 ||
        (bit_exact && state.counters["identical"] == 0)) {
        state.SkipWithError("result differs from the literal loop's product");
        return;
    }
    for (auto _ : state) {
        product(c.data(), o.a.data(), o.b.data(), m, n, p);
        benchmark::DoNotOptimize(c.data());
        benchmark::ClobberMemory();
    }
    set_flops(state, m, n, p);
}

/// Multi into a receiver of the right shape that exists before the timing: the idiom of
/// a loop that reuses its result matrix.
void norvalin_into_receiver(benchmark::State& state, int m, int n, int p) {
    const Operands& o = operands(m, n, p);
    NMatrix a(m, n, const_cast<double*>(o.a.data()));
    NMatrix b(n, p, const_cast<double*>(o.b.data()));
    NMatrix c(m, p, nullptr);
    c.Fill(0.0);
    if (c.Multi(a, b) != 0) {
        state.SkipWithError("Multi refused");
        return;
    }
    set_identical(state, c.data, m, n, p);
    if (state.counters["identical"] == 0) {
        state.SkipWithError("Multi differs from the literal loop's product");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(c.Multi(a, b));
        benchmark::ClobberMemory();
    }
    set_flops(state, m, n, p);
}

struct Narrow {
    const char* name;
    int m, n, p;
};

std::vector<Narrow> narrow_shapes() {
    std::vector<Narrow> shapes;
    for (int n : {1024, 2048, 4096}) {
        shapes.push_back({"matrix_vector", n, n, 1});
        shapes.push_back({"vector_matrix", 1, n, n});
        for (int w : {2, 4, 8}) {
            shapes.push_back({w == 2 ? "thin2" : w == 4 ? "thin4" : "thin8", n, n, w});
        }
    }
    return shapes;
}

template <typename Function>
void add(const std::string& name, Function function) {
    benchmark::RegisterBenchmark(name.c_str(), function)->UseRealTime()->Unit(benchmark::kMicrosecond);
}

#if defined(NORVALIN_BENCH_OPENBLAS)
/// dgemv for a vector operand, dgemm for a thin one.
void openblas_narrow(double* c, const double* a, const double* b, int m, int n, int p) {
    if (p == 1) {
        baseline::openblas_gemv(c, a, b, m, n, false, 1);
    } else if (m == 1) {
        baseline::openblas_gemv(c, b, a, n, p, true, 1);
    } else {
        baseline::openblas_product(c, a, b, m, n, p, 1);
    }
}
#endif

}  // namespace

void register_narrow() {
    for (const Narrow& s : narrow_shapes()) {
        const std::string suffix = std::string("/") + s.name + "/" + std::to_string(s.n);
        add("narrow/norvalin" + suffix,
            [s](benchmark::State& st) { norvalin_into_receiver(st, s.m, s.n, s.p); });
        // Each variant's narrow kernel called directly (narrow/kernel_<variant>/...), so
        // that one run compares the instruction sets on this machine.
        for (const kernels::Variant& variant : kernels::variant_table()) {
            const bool narrow = s.p <= kernels::kThinColumns || s.m <= kernels::kShortRows;
            if (!variant.available() || !narrow) {
                continue;
            }
            const kernels::MultiplyFn kernel =
                s.p <= kernels::kThinColumns ? variant.multiply_thin : variant.multiply_short;
            add(std::string("narrow/kernel_") + variant.name + suffix,
                [s, kernel](benchmark::State& st) { timed(st, kernel, s.m, s.n, s.p, true); });
        }
#if defined(NORVALIN_BENCH_EIGEN)
        add("narrow/eigen" + suffix, [s](benchmark::State& st) {
            timed(
                st,
                [](double* c, const double* a, const double* b, int m, int n, int p) {
                    baseline::eigen_native_product(c, a, b, m, n, p, 1);
                },
                s.m, s.n, s.p, false);
        });
#endif
#if defined(NORVALIN_BENCH_OPENBLAS)
        add("narrow/openblas" + suffix,
            [s](benchmark::State& st) { timed(st, openblas_narrow, s.m, s.n, s.p, false); });
#endif
    }
    for (int n = 2; n <= 8; ++n) {
        const std::string suffix = "/" + std::to_string(n);
        add("small/norvalin" + suffix,
            [n](benchmark::State& st) { norvalin_into_receiver(st, n, n, n); });
#if defined(NORVALIN_BENCH_EIGEN)
        add("small/eigen" + suffix, [n](benchmark::State& st) {
            timed(
                st,
                [](double* c, const double* a, const double* b, int m, int k, int p) {
                    baseline::eigen_native_product(c, a, b, m, k, p, 1);
                },
                n, n, n, false);
        });
        add("small/eigen_fixed" + suffix, [n](benchmark::State& st) {
            timed(
                st,
                [](double* c, const double* a, const double* b, int m, int, int) {
                    baseline::eigen_native_fixed_product(c, a, b, m);
                },
                n, n, n, false);
        });
#endif
    }
}

}  // namespace norvalin_bench

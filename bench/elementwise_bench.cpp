// SPDX-License-Identifier: MIT
// Element-wise benchmarks: Add, Sub and Scalar_Product, their operators, kernels and loops.
#include <NMatrix.h>

#include <cstring>
#include <vector>

#include "bench.h"

namespace norvalin_bench {

using Norvalin::NMatrix;

namespace {

enum class Elementwise { add, sub };

// One body serves both operations. The test of op sits inside the timed loop, but it is a single
// branch against at least 128 * 128 = 16384 element operations.
void elementwise_member(benchmark::State& state, Elementwise op) {
    const int n = static_cast<int>(state.range(0));
    const std::size_t count = static_cast<std::size_t>(n) * n;
    std::vector<double> va = random_values(count, 3), vb = random_values(count, 4);
    NMatrix a(n, n, va.data()), b(n, n, vb.data()), c(n, n, nullptr);
    // Writes the result matrix once before timing, so that page faults of a first write do not
    // count towards the operation.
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
    // Two operands read and one result written, 8 bytes each: n = 128 gives 3 * 16384 * 8 = 393216
    // bytes per iteration.
    set_bytes(state, 3.0 * count * sizeof(double));
}

void elementwise_operator(benchmark::State& state, Elementwise op) {
    const int n = static_cast<int>(state.range(0));
    const std::size_t count = static_cast<std::size_t>(n) * n;
    std::vector<double> va = random_values(count, 3), vb = random_values(count, 4);
    NMatrix a(n, n, va.data()), b(n, n, vb.data());
    for (auto _ : state) {
        // The result is created and destroyed within the iteration, so unlike elementwise_member
        // this also times the result's construction and release.
        NMatrix c = op == Elementwise::add ? a + b : a - b;
        benchmark::DoNotOptimize(c.data);
        benchmark::ClobberMemory();
    }
    set_bytes(state, 3.0 * count * sizeof(double));
}

void scalar_member(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::size_t count = static_cast<std::size_t>(n) * n;
    std::vector<double> v = random_values(count, 5);
    NMatrix m(n, n, v.data());
    for (auto _ : state) {
        // Works in place, so each iteration starts from the last one's result. A factor of -1.0
        // only flips signs: after two iterations the original values are back, and magnitudes
        // neither overflow nor fade into subnormals.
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
        // Row() and Column() are called again at each loop test and each element goes through one
        // Get and one Set, so the cost of the accessors is part of what is measured.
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

// Calls the given kernel directly on a plain vector, without NMatrix in between. Comparing it with
// scalar_member shows what the member adds around the kernel. The values, the factor and the
// in-place update are the same in both.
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
        // m stays unchanged and the result goes into a new matrix, so construction and release are
        // timed as well.
        NMatrix r = -1.0 * m;
        benchmark::DoNotOptimize(r.data);
        benchmark::ClobberMemory();
    }
    set_bytes(state, 2.0 * count * sizeof(double));
}

}  // namespace

void matrix_memcpy(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::size_t count = static_cast<std::size_t>(n) * n;
    // c is zero-filled by its constructor, so its pages have already been written when the timing
    // starts.
    std::vector<double> a = random_values(count, 3), c(count);
    for (auto _ : state) {
        std::memcpy(c.data(), a.data(), count * sizeof(double));
        benchmark::DoNotOptimize(c.data());
        benchmark::ClobberMemory();
    }
    set_bytes(state, 2.0 * count * sizeof(double));
}

void register_elementwise() {
    // register_square takes a callable with the state as its only argument, so the lambdas fix the
    // operation, or further down the kernel, for each name.
    register_square("add/norvalin",
                    [](benchmark::State& s) { elementwise_member(s, Elementwise::add); });
    register_square("add/operator",
                    [](benchmark::State& s) { elementwise_operator(s, Elementwise::add); });
    register_square("sub/norvalin",
                    [](benchmark::State& s) { elementwise_member(s, Elementwise::sub); });
    register_square("sub/operator",
                    [](benchmark::State& s) { elementwise_operator(s, Elementwise::sub); });
    register_square("matrix/memcpy", matrix_memcpy);
    register_square("scalar/norvalin", scalar_member);
    register_square("scalar/operator", scalar_operator);
    register_square("scalar/accessors", scalar_accessors);
    register_square("scalar/generic",
                    [](benchmark::State& s) { scalar_kernel(s, kernels::scale_generic); });
    // Asked at run time, on the machine that runs the benchmark: on a processor without AVX2 the
    // kernel's instructions would end the program, so the benchmark is not registered there at
    // all.
    if (kernels::avx2_available()) {
        register_square("scalar/avx2",
                        [](benchmark::State& s) { scalar_kernel(s, kernels::scale_avx2); });
    }
}

}  // namespace norvalin_bench

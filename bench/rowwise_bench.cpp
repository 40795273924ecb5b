// SPDX-License-Identifier: MIT
// Row-wise and element-wise function benchmarks: the row and column sums, a row broadcast,
// the element-wise maximum, Apply with a small lambda, and the scan of Max.
#include <NMatrix.h>
#include <NVector.h>

#include <cstdlib>
#include <vector>

#include "bench.h"

namespace norvalin_bench {

using Norvalin::NMatrix;
using Norvalin::NVector;

namespace {

/// Stops the run: the operands are made to fit, so a refusal is a broken benchmark.
void require(int status) {
    // Runs inside the timed loops, at the cost of one comparison per iteration.
    if (status != 0) {
        std::abort();
    }
}

// by_rows chooses both the method and the second constructor argument of sums, and the two have to
// stay paired: 0 for row sums, 1 for column sums.
void line_sums(benchmark::State& state, bool by_rows) {
    const int n = static_cast<int>(state.range(0));
    // Widened before multiplying, so that n * n is not computed in int.
    const std::size_t count = static_cast<std::size_t>(n) * n;
    std::vector<double> va = random_values(count, 6);
    const NMatrix a(n, n, va.data());
    NVector sums(n, by_rows ? 0 : 1);
    for (auto _ : state) {
        require(by_rows ? a.Row_Sums(sums) : a.Column_Sums(sums));
        benchmark::DoNotOptimize(sums.data);
        benchmark::ClobberMemory();
    }
    // Only the matrix read is counted: n = 1000 gives 8,000,000 bytes per iteration, without the n
    // sums written.
    set_bytes(state, static_cast<double>(count) * sizeof(double));
}

void add_row(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::size_t count = static_cast<std::size_t>(n) * n;
    std::vector<double> va = random_values(count, 7);
    const NMatrix a(n, n, va.data());
    const NVector row(random_values(static_cast<std::size_t>(n), 8), 1);
    NMatrix out(n, n);
    for (auto _ : state) {
        require(out.Add_Row(a, row));
        benchmark::DoNotOptimize(out.data);
        benchmark::ClobberMemory();
    }
    // Counts a read and out written; the row's n elements are left out. For n = 1000 that is
    // 16,000,000 bytes.
    set_bytes(state, 2.0 * count * sizeof(double));
}

void elementwise_max(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::size_t count = static_cast<std::size_t>(n) * n;
    // Different seeds give a and b different elements, so that the maximum can come from either
    // side; with equal seeds they would be the same matrix.
    std::vector<double> va = random_values(count, 9), vb = random_values(count, 10);
    const NMatrix a(n, n, va.data()), b(n, n, vb.data());
    NMatrix out(n, n);
    for (auto _ : state) {
        require(out.Elementwise_Max(a, b));
        benchmark::DoNotOptimize(out.data);
        benchmark::ClobberMemory();
    }
    // Two matrices read and one written: 24,000,000 bytes for n = 1000.
    set_bytes(state, 3.0 * count * sizeof(double));
}

void apply(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::size_t count = static_cast<std::size_t>(n) * n;
    std::vector<double> va = random_values(count, 11);
    const NMatrix a(n, n, va.data());
    NMatrix out(n, n);
    const double factor = 0.5;
    for (auto _ : state) {
        require(out.Apply(a, [factor](double x) { return x * factor; }));
        benchmark::DoNotOptimize(out.data);
        benchmark::ClobberMemory();
    }
    // As in add_row, one matrix read and one written.
    set_bytes(state, 2.0 * count * sizeof(double));
}

void max_scan(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<double> va = random_values(static_cast<std::size_t>(n) * n, 12);
    const NMatrix a(n, n, va.data());
    for (auto _ : state) {
        // Handing the return value to DoNotOptimize keeps the scan from being dropped as unused.
        // The loop has no output matrix whose writes would need ClobberMemory.
        benchmark::DoNotOptimize(a.Max());
    }
    set_bytes(state, static_cast<double>(va.size()) * sizeof(double));
}

}  // namespace

void register_rowwise() {
    // One function serves both sums; the lambdas fix by_rows because a benchmark function here
    // takes only the state.
    register_square("row_sums/norvalin", [](benchmark::State& s) { line_sums(s, true); });
    register_square("column_sums/norvalin", [](benchmark::State& s) { line_sums(s, false); });
    register_square("add_row/norvalin", add_row);
    register_square("elementwise_max/norvalin", elementwise_max);
    register_square("apply/norvalin", apply);
    register_square("max/norvalin", max_scan);
}

}  // namespace norvalin_bench

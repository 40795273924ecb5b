// SPDX-License-Identifier: MIT
// Transpose benchmarks: into a receiver, in place, the literal loop, and memcpy.
#include <NMatrix.h>

#include <algorithm>
#include <vector>

#include "bench.h"

namespace norvalin_bench {

using Norvalin::NMatrix;

namespace {

/// Transpose into a separate n x n receiver: the tiled permutation.
void transpose_member(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::size_t count = static_cast<std::size_t>(n) * n;
    std::vector<double> va = random_values(count, 5);
    NMatrix a(n, n, va.data()), t(n, n);
    for (auto _ : state) {
        if (t.Transpose(a) != 0) {
            state.SkipWithError("refused");
        }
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
        if (a.Transpose(a) != 0) {
            state.SkipWithError("refused");
        }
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

}  // namespace

void register_transpose() {
    register_square("transpose/norvalin", transpose_member);
    register_square("transpose/in_place", transpose_in_place);
    register_square("transpose/literal", transpose_literal);
    register_square("transpose/memcpy", matrix_memcpy);
}

}  // namespace norvalin_bench

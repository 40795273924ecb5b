// SPDX-License-Identifier: MIT
// What the benchmark files share: operands, the literal product, counters, registration.
#ifndef NORVALIN_BENCH_BENCH_H
#define NORVALIN_BENCH_BENCH_H

#include <benchmark/benchmark.h>

#include <detail/variants.h>

#include <cstddef>
#include <vector>

namespace norvalin_bench {

namespace kernels = Norvalin::kernels;

std::vector<double> random_values(std::size_t count, unsigned seed);

/// The product as written in the textbook: i-j-k, one running sum per element, as the
/// reference model computes it.
void literal_product(double* out, const double* a, const double* b, int m, int n, int p);

struct Operands {
    std::vector<double> a, b, reference;
};

/// Random m x n and n x p operands and their product with the literal loop's bits, made
/// once per shape: by the literal loop up to about 2 * 10^9 operations, above that by the
/// generic kernel, which the tests prove bit-identical to it.
const Operands& operands(int m, int n, int p);
const Operands& operands(int n);

void set_flops(benchmark::State& state, int m, int n, int p);
void set_flops(benchmark::State& state, int n);

/// Reports whether `result` has the literal loop's bits (1) or not (0).
void set_identical(benchmark::State& state, const double* result, int m, int n, int p);
void set_identical(benchmark::State& state, const double* result, int n);

/// Reports whether `result` lies within rounding of the literal loop's product (1) or not
/// (0): every element within 2 gamma_n (|a| |b|)_ij of it, gamma_n = n u / (1 - n u), the
/// bound that both sides' rounding errors satisfy whatever their order of operations and
/// with or without fused multiply-adds. (|a| |b|)_ij is bounded by the row's absolute sum
/// in a times the column's largest magnitude in b, so the check costs no product.
void set_within_rounding(benchmark::State& state, const double* result, int m, int n, int p);

void set_bytes(benchmark::State& state, double bytes_per_iteration);

/// The thread team of every CPU: the largest team in the threaded benchmarks.
int all_cpus();

/// memcpy of one n x n matrix: the baseline of the element-wise operations.
void matrix_memcpy(benchmark::State& state);

/// Half a second of products before the first measurement, so that the first benchmark
/// does not pay for the processor leaving an idle state.
void warm_up();

/// Registers a benchmark of n x n matrices, n = 128, 512, 2048 and 4096, in wall-clock
/// microseconds: the element-wise and transpose groups.
template <typename Function>
void register_square(const char* name, Function function) {
    benchmark::RegisterBenchmark(name, function)
        ->Arg(128)
        ->Arg(512)
        ->Arg(2048)
        ->Arg(4096)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
}

// The benchmarks of each group, registered in this order: products (product_bench.cpp),
// element-wise operations (elementwise_bench.cpp), copies and printing (copy_bench.cpp),
// transposes (transpose_bench.cpp), row-wise work and element-wise functions
// (rowwise_bench.cpp).
void register_products();
void register_elementwise();
void register_copies();
void register_transpose();
/// Matrix x vector, vector x matrix, thin and 2 x 2 to 8 x 8 products (narrow_bench.cpp).
void register_narrow();
void register_rowwise();

}  // namespace norvalin_bench

#endif  // NORVALIN_BENCH_BENCH_H

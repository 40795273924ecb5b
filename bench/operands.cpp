// SPDX-License-Identifier: MIT
// The benchmarks' operands and counters: random values, the literal product, its bits.
#include "bench.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <tuple>
#include <utility>

#include "model/product.h"

namespace norvalin_bench {

// The engine is seeded afresh on each call, so a given count and seed return the same values in
// [-1, 1) every time and results can be compared between runs.
std::vector<double> random_values(std::size_t count, unsigned seed) {
    std::mt19937 engine(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::vector<double> values(count);
    for (double& v : values) {
        v = value(engine);
    }
    return values;
}

void literal_product(double* out, const double* a, const double* b, int m, int n, int p) {
    norvalin_model::product(out, a, b, m, n, p);
}

// Builds the operands of a shape on its first request and keeps them until the process ends. A
// std::map never moves its elements, so the reference stays valid while other shapes are added.
// The map has no lock: calls must not overlap.
const Operands& operands(int m, int n, int p) {
    static std::map<std::tuple<int, int, int>, Operands> cache;
    const auto key = std::make_tuple(m, n, p);
    auto found = cache.find(key);
    if (found == cache.end()) {
        Operands o{random_values(static_cast<std::size_t>(m) * n, 1),
                   random_values(static_cast<std::size_t>(n) * p, 2),
                   std::vector<double>(static_cast<std::size_t>(m) * p)};
        // The 2.0 comes first so that the product is computed in double and can't overflow int. n
        // = 1024 gives about 2.15e9 and takes the literal loop; n = 2048 gives about 1.7e10, and
        // multiply_generic makes the reference instead.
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

void set_identical(benchmark::State& state, const double* result, int m, int n, int p) {
    const Operands& o = operands(m, n, p);
    // Compares bits, not values: 0.0 and -0.0 differ here, and equal NaN patterns match.
    const bool same =
        std::memcmp(result, o.reference.data(), o.reference.size() * sizeof(double)) == 0;
    state.counters["identical"] = same ? 1 : 0;
}

void set_identical(benchmark::State& state, const double* result, int n) {
    set_identical(state, result, n, n, n);
}

void set_within_rounding(benchmark::State& state, const double* result, int m, int n, int p) {
    const Operands& o = operands(m, n, p);
    const double u = std::ldexp(1.0, -53);
    // The relative error bound of an n-term dot product: for n = 1024 about 1.1e-13. It scales the
    // sum of |a_ik| |b_kj|, which row_sum[i] * column_max[j] bounds from above without another
    // triple loop. The test below doubles it because the result and the reference may each be off
    // by that much.
    const double gamma = n * u / (1.0 - n * u);
    std::vector<double> row_sum(static_cast<std::size_t>(m), 0.0);
    std::vector<double> column_max(static_cast<std::size_t>(p), 0.0);
    for (int i = 0; i < m; ++i) {
        for (int k = 0; k < n; ++k) {
            row_sum[i] += std::fabs(o.a[static_cast<std::size_t>(i) * n + k]);
        }
    }
    for (int k = 0; k < n; ++k) {
        for (int j = 0; j < p; ++j) {
            column_max[j] = std::max(column_max[j], std::fabs(o.b[static_cast<std::size_t>(k) * p + j]));
        }
    }
    bool within = true;
    for (int i = 0; i < m && within; ++i) {
        for (int j = 0; j < p; ++j) {
            const std::size_t at = static_cast<std::size_t>(i) * p + j;
            // Written so that a NaN fails.
            if (!(std::fabs(result[at] - o.reference[at]) <= 2.0 * gamma * row_sum[i] * column_max[j])) {
                within = false;
                break;
            }
        }
    }
    state.counters["within_rounding"] = within ? 1 : 0;
}

void set_bytes(benchmark::State& state, double bytes_per_iteration) {
    state.counters["bytes/s"] =
        benchmark::Counter(bytes_per_iteration, benchmark::Counter::kIsIterationInvariantRate,
                           benchmark::Counter::kIs1024);
}

}  // namespace norvalin_bench

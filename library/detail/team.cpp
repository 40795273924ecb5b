// SPDX-License-Identifier: MIT
// Norvalin internal: the product's thread team (team.h).
#include "team.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cstddef>

#include "blocked_product.h"  // kRowBlock, kTileRows

namespace Norvalin {
namespace kernels {

namespace {
std::atomic<int> min_flops_for_testing{0};
}  // namespace

void set_min_flops_per_thread_for_testing(int flops) {
    min_flops_for_testing.store(flops > 0 ? flops : 0, std::memory_order_relaxed);
}

int product_team(int m, int n, int p, int threads) {
    if (threads <= 0) {
        threads = omp_get_max_threads();
    }
    if (m <= 0 || n <= 0 || p <= 0) {
        return 1;
    }
    // In 64 bits and in double: m + kTileRows - 1 does not fit in an int for m near
    // INT_MAX, nor does m * n * p.
    const double work = 2.0 * m * n * p;
    const int testing = min_flops_for_testing.load(std::memory_order_relaxed);
    const double by_work = work / (testing > 0 ? testing : kMinFlopsPerThread);
    const long long by_rows = (static_cast<long long>(m) + kTileRows - 1) / kTileRows;
    long long team = std::min<long long>(threads, by_rows);
    if (by_work < static_cast<double>(team)) {
        team = static_cast<long long>(by_work);
    }
    return team > 1 ? static_cast<int>(team) : 1;
}

void multiply_parallel(MultiplyFn kernel, double* out, const double* a, const double* b, int m,
                       int n, int p, int team) {
    if (team <= 1 || m <= 1) {
        kernel(out, a, b, m, n, p);
        return;
    }
    const std::size_t lda = static_cast<std::size_t>(n > 0 ? n : 0);
    const std::size_t ld = static_cast<std::size_t>(p > 0 ? p : 0);
    const long long rows = m;
    const long long per_thread = (rows + team - 1) / team;
    long long band = std::max<long long>(kRowBlock, per_thread / kBandsPerThread);
    band = std::min(band, per_thread);
    band = (band + kTileRows - 1) / kTileRows * kTileRows;
    const long long bands = (rows + band - 1) / band;
#pragma omp parallel for num_threads(team) schedule(dynamic, 1)
    for (long long i = 0; i < bands; ++i) {
        const long long begin = i * band;
        const long long end = std::min(rows, begin + band);
        kernel(out + static_cast<std::size_t>(begin) * ld,
               a + static_cast<std::size_t>(begin) * lda, b, static_cast<int>(end - begin), n, p);
    }
}

}  // namespace kernels
}  // namespace Norvalin

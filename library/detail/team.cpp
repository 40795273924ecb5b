// SPDX-License-Identifier: MIT
// Norvalin internal: the product's thread team (team.h).
#include "team.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cstddef>

#include "blocked_product.h"  // kTileRows
#include "processors.h"

namespace Norvalin {
namespace kernels {

namespace {
std::atomic<int> min_flops_for_testing{0};
/// The size of the last team multiply_parallel ran on (1: the calling thread alone): its
/// workers may still spin, ready to run, when the next product counts the free
/// processors.
std::atomic<int> last_team{1};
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

int team_for_load(int team) {
    if (team <= 1 || min_flops_for_testing.load(std::memory_order_relaxed) > 0) {
        return team > 1 ? team : 1;
    }
    return std::min(team, free_processors(last_team.load(std::memory_order_relaxed) - 1));
}

void multiply_parallel(MultiplyFn kernel, double* out, const double* a, const double* b, int m,
                       int n, int p, int team, int granule) {
    last_team.store(team > 1 && m > 1 ? team : 1, std::memory_order_relaxed);
    if (team <= 1 || m <= 1) {
        kernel(out, a, b, m, n, p);
        return;
    }
    const std::size_t lda = static_cast<std::size_t>(n > 0 ? n : 0);
    const std::size_t ld = static_cast<std::size_t>(p > 0 ? p : 0);
    const long long rows = m;
    const long long unit = granule > 1 ? granule : kTileRows;
    const long long per_thread = (rows + team - 1) / team;
    long long band = std::max<long long>(kMinBandRows, per_thread / kBandsPerThread);
    band = std::min(band, per_thread);
    band = (band + unit - 1) / unit * unit;
    const long long bands = (rows + band - 1) / band;
    // Each thread takes the next band from the counter until none is left: the threads
    // that run take the work of one that waits for a processor.
    std::atomic<long long> next{0};
#pragma omp parallel num_threads(team)
    {
        for (long long i = next.fetch_add(1, std::memory_order_relaxed); i < bands;
             i = next.fetch_add(1, std::memory_order_relaxed)) {
            const long long begin = i * band;
            const long long end = std::min(rows, begin + band);
            kernel(out + static_cast<std::size_t>(begin) * ld,
                   a + static_cast<std::size_t>(begin) * lda, b, static_cast<int>(end - begin), n,
                   p);
        }
    }
}

}  // namespace kernels
}  // namespace Norvalin

// SPDX-License-Identifier: MIT
// Norvalin's arithmetic and copies against the loops and memcpy they replace and, when
// built with them, other libraries. Times are wall-clock (the copy may use a thread
// team). Names: <group>/<implementation>/<size>.
#include <benchmark/benchmark.h>

#include <detail/variants.h>

#include "baselines.h"
#include "bench.h"

using namespace norvalin_bench;

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::AddCustomContext("norvalin.avx2", kernels::avx2_available() ? "yes" : "no");
    benchmark::AddCustomContext("norvalin.avx512", kernels::avx512_available() ? "yes" : "no");
#if defined(NORVALIN_BENCH_EIGEN)
    benchmark::AddCustomContext("eigen", baseline::eigen_native_description());
    benchmark::AddCustomContext("eigen_default", baseline::eigen_default_description());
#endif
#if defined(NORVALIN_BENCH_OPENBLAS)
    benchmark::AddCustomContext("openblas", baseline::openblas_description());
#endif
    register_products();
    register_elementwise();
    register_copies();
    register_transpose();
    register_narrow();
    register_rowwise();
    warm_up();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

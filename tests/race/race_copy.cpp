// SPDX-License-Identifier: MIT
// Race check of the thread teams of NMatrix::Copy and of the threaded product, and of
// concurrent prints, run under ThreadSanitizer (preset tsan).
//
//   norvalin_race_check grid     copies and multiplies every configuration of the grids
//                                below and checks each element; the products run once
//                                with the variant chosen for this processor and once with
//                                the generic one, whose plain stores ThreadSanitizer
//                                instruments (it does not see 256-bit and masked stores);
//                                prints the number of configurations
//   norvalin_race_check print    several threads print their own matrices in scientific
//                                notation once the flag is set: must be free of races
//   norvalin_race_check canary   two threads of a team copy, through NMatrix::Copy, into
//                                matrices that wrap overlapping parts of one array: a data
//                                race inside the library's copy that ThreadSanitizer must
//                                report, so a build or runtime options that hide races in
//                                Copy cannot pass the grid silently
//   norvalin_race_check product-canary
//                                two threads of a team compute the same row of a product
//                                (the generic variant): the race the product grid exists
//                                to find, which ThreadSanitizer must report
#include <NMatrix.h>
#include <detail/narrow_product.h>
#include <detail/team.h>
#include <detail/variants.h>

#include <omp.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <vector>

namespace {

using Norvalin::NMatrix;

double value_at(long long i) {
    return static_cast<double>(i) * 0.5 - 7.0;
}

bool holds_values(const double* data, int n) {
    for (int i = 0; i < n; ++i) {
        if (data[i] != value_at(i)) {
            std::fprintf(stderr, "element %d is %g, expected %g\n", i, data[i], value_at(i));
            return false;
        }
    }
    return true;
}

/// One copy of n elements on `threads` threads: into a matrix of another shape (a new owned
/// buffer), into a caller's array of the same shape, or onto itself.
bool copy_once(int n, int threads, int kind) {
    omp_set_num_threads(threads);
    NMatrix source(1, n, nullptr);
    for (int i = 0; i < n; ++i) {
        source.SetElement(0, i, value_at(i));
    }
    switch (kind) {
        case 0: {
            NMatrix target(2, 2, nullptr);
            target.Fill(0.0);
            return target.Copy(source) == 0 && target.rows == 1 && target.columns == n &&
                   holds_values(target.data, n);
        }
        case 1: {
            std::vector<double> array(static_cast<std::size_t>(n), 0.0);
            NMatrix target(1, n, array.data());
            return target.Copy(source) == 0 && target.data == array.data() &&
                   holds_values(array.data(), n);
        }
        default:
            return source.Copy(source) == 0 && holds_values(source.data, n);
    }
}

int grid() {
    const int counts[] = {200, 201, 202, 1000, 10000, 100000, 1000000};
    const int thread_counts[] = {1, 2, 3, 4, 8, 16};
    const char* const kinds[] = {"into a new shape", "into a wrapped array", "onto itself"};
    int configurations = 0;
    int failures = 0;
    for (int n : counts) {
        for (int threads : thread_counts) {
            for (int kind = 0; kind < 3; ++kind) {
                ++configurations;
                if (!copy_once(n, threads, kind)) {
                    ++failures;
                    std::fprintf(stderr, "wrong copy: %d elements, %d threads, %s\n", n, threads,
                                 kinds[kind]);
                }
            }
        }
    }
    // Products on explicit teams (small shapes too, which Multi itself keeps on one
    // thread): each must equal the one-thread product bit for bit.
    // The blocked kernel, then the thin kernel (b of 1 to 6 columns, bands in its row
    // groups) and the short one (a of 1 to 4 rows).
    struct Shape {
        int m, n, p;
        Norvalin::kernels::MultiplyFn kernel;
        int granule;
    };
    namespace kernels = Norvalin::kernels;
    const Shape shapes[] = {{7, 9, 11, kernels::multiply, 0},
                            {97, 300, 101, kernels::multiply, 0},
                            {200, 64, 30, kernels::multiply, 0},
                            {301, 40, 1, kernels::multiply_thin, kernels::kThinRowGroup},
                            {150, 33, 5, kernels::multiply_thin, kernels::kThinRowGroup},
                            {3, 50, 70, kernels::multiply_short, 0}};
    const char* const variants[] = {nullptr, "generic"};  // chosen, then generic forced
    for (const char* variant : variants) {
        if (!kernels::force_variant_for_testing(variant)) {
            std::fprintf(stderr, "variant %s cannot run here\n", variant);
            return 1;
        }
        for (const Shape& s : shapes) {
            std::vector<double> a(static_cast<std::size_t>(s.m) * s.n);
            std::vector<double> b(static_cast<std::size_t>(s.n) * s.p);
            for (std::size_t i = 0; i < a.size(); ++i) {
                a[i] = value_at(static_cast<long long>(i % 101));
            }
            for (std::size_t i = 0; i < b.size(); ++i) {
                b[i] = value_at(static_cast<long long>(i % 37)) * 0.25;
            }
            std::vector<double> one(static_cast<std::size_t>(s.m) * s.p);
            s.kernel(one.data(), a.data(), b.data(), s.m, s.n, s.p);
            for (int threads : thread_counts) {
                ++configurations;
                std::vector<double> team(one.size(), -1.0);
                kernels::multiply_parallel(s.kernel, team.data(), a.data(), b.data(), s.m, s.n, s.p,
                                           threads, s.granule);
                if (std::memcmp(team.data(), one.data(), one.size() * sizeof(double)) != 0) {
                    ++failures;
                    std::fprintf(stderr, "wrong product: %d x %d times %d x %d, %d threads (%s)\n",
                                 s.m, s.n, s.n, s.p, threads,
                                 variant != nullptr ? variant : "chosen");
                }
            }
        }
    }
    Norvalin::kernels::force_variant_for_testing(nullptr);
    std::printf("race check: %d configurations, %d wrong results\n", configurations, failures);
    return failures == 0 ? 0 : 1;
}

/// Two threads copy 150 elements each (the serial path of Copy) into wrapped matrices
/// that share the elements 100..149 of one array, with no synchronisation between them.
int canary() {
    constexpr int kLength = 150;
    constexpr int kShift = 100;
    std::vector<double> array(kLength + kShift, 0.0);
    NMatrix source(1, kLength, nullptr);
    source.Fill(1.0);
    NMatrix left(1, kLength, array.data());
    NMatrix right(1, kLength, array.data() + kShift);
    omp_set_max_active_levels(1);  // Copy's own region runs on the copying thread alone
#pragma omp parallel num_threads(2)
    {
        NMatrix& target = omp_get_thread_num() == 0 ? left : right;
        target.Copy(source);
    }
    std::printf("canary: element %d is %g\n", kShift, array[kShift]);
    return 0;
}

/// Two threads of a team each compute row 0 of a x b into the same output row, with no
/// synchronisation between them: the generic variant's stores race.
int product_canary() {
    constexpr int kN = 64;
    constexpr int kP = 32;
    std::vector<double> a(kN, 0.5);
    std::vector<double> b(static_cast<std::size_t>(kN) * kP, 0.25);
    std::vector<double> out(kP, 0.0);
    if (!Norvalin::kernels::force_variant_for_testing("generic")) {
        return 1;
    }
#pragma omp parallel num_threads(2)
    Norvalin::kernels::multiply(out.data(), a.data(), b.data(), 1, kN, kP);
    Norvalin::kernels::force_variant_for_testing(nullptr);
    std::printf("product canary: element 0 is %g\n", out[0]);
    return 0;
}

/// One thread sets the scientific flag with a first print; then a team of threads each
/// prints a matrix of its own, many times over.
int print() {
    NMatrix first(1, 1, nullptr);
    first.Fill(0.25);
    first.Print(-1, true);
    int failures = 0;
#pragma omp parallel num_threads(4) reduction(+ : failures)
    {
        NMatrix mine(2, 3, nullptr);
        mine.Fill(omp_get_thread_num() + 0.5);
        for (int i = 0; i < 20; ++i) {
            mine.Print(2, true);
            mine.Print(-1, false);
        }
        failures += (std::cout.flags() & std::ios_base::scientific) == 0 ? 1 : 0;
    }
    std::fprintf(stderr, "print check: %d threads lost the scientific flag\n", failures);
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "grid") == 0) {
        return grid();
    }
    if (argc == 2 && std::strcmp(argv[1], "canary") == 0) {
        return canary();
    }
    if (argc == 2 && std::strcmp(argv[1], "product-canary") == 0) {
        return product_canary();
    }
    if (argc == 2 && std::strcmp(argv[1], "print") == 0) {
        return print();
    }
    std::fprintf(stderr, "usage: %s grid|print|canary|product-canary\n", argv[0]);
    return 2;
}

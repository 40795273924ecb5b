// SPDX-License-Identifier: MIT
// Kernel tests' shared helpers: operands with special values, the reference product, variants.
#ifndef NORVALIN_TESTS_TEST_KERNELS_H
#define NORVALIN_TESTS_TEST_KERNELS_H

#include <NMatrix.h>
#include <detail/blocked_product.h>
#include <detail/variants.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "model/product.h"
#include "support/bits.h"

namespace norvalin_kernel_test {

using Norvalin::NMatrix;
namespace kernels = Norvalin::kernels;

/// The NaN that invalid operations (infinity minus infinity) produce on this processor.
inline double default_nan() {
    volatile double infinity = std::numeric_limits<double>::infinity();
    return infinity - infinity;
}

/// Mixed magnitudes and signs, about one element in sixteen a signed zero or subnormal,
/// and a share `nonfinite` of NaNs and infinities. With `mixed_nans` the NaNs carry two
/// signs and payloads; otherwise every NaN is the default one, like those that 0 times
/// infinity creates inside a product.
inline std::vector<double> random_values(std::size_t count, std::uint32_t seed, double nonfinite,
                                         bool mixed_nans = false) {
    const double nan = default_nan();
    const double tiny[] = {0.0, -0.0, std::numeric_limits<double>::denorm_min(), -3.5e-310,
                           2.2e-308};
    const double poison[] = {nan, mixed_nans ? -nan : nan, mixed_nans ? std::nan("0x5a5a5") : nan,
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    std::mt19937 engine(seed);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    std::uniform_int_distribution<int> exponent(-30, 30);
    std::uniform_int_distribution<int> pick(0, 79);
    std::vector<double> values(count);
    for (double& v : values) {
        const int p = pick(engine);
        if (chance(engine) < nonfinite) {
            v = poison[p % 5];
        } else {
            v = p < 5 ? tiny[p] : std::ldexp(mantissa(engine), exponent(engine));
        }
    }
    return values;
}

/// NaNs and infinities rare enough that most sums of n products stay finite, so that the
/// order of the additions shows in their bits.
inline double nonfinite_share(int n) {
    return 1.0 / (6.0 * (n > 0 ? n : 1));
}

/// The textbook product of the reference model.
inline std::vector<double> reference_product(const std::vector<double>& a,
                                             const std::vector<double>& b, int m, int n, int p) {
    return norvalin_model::product(a, b, m, n, p);
}

/// Index of the first element whose bit pattern differs, or -1.
inline long long first_difference(const std::vector<double>& x, const std::vector<double>& y) {
    return norvalin_test::first_difference(x, y);
}

/// As first_difference, but any NaN matches any NaN.
inline long long first_difference_but_nan_bits(const std::vector<double>& x,
                                               const std::vector<double>& y) {
    return norvalin_test::first_difference(x, y, true);
}

using BlockedFn = void (*)(double*, const double*, const double*, int, int, int, int);

struct Kernel {
    const char* name;
    kernels::MultiplyFn multiply;
    kernels::ScaleFn scale;
    BlockedFn blocked;  ///< the variant with a chosen k-block, or nullptr
};

/// Every variant this processor can run, the dispatched one included.
inline std::vector<Kernel> runnable_kernels() {
    std::vector<Kernel> list = {{"dispatched", kernels::multiply, kernels::scale, nullptr}};
    for (const kernels::Variant& variant : kernels::variant_table()) {
        if (variant.available()) {
            list.push_back(
                {variant.name, variant.multiply, variant.scale, variant.multiply_blocked});
        }
    }
    return list;
}

/// While alive, the products run without this thread's packing buffer and, with
/// `strip_too`, without the heap strip: the paths a thread takes when the heap refuses it.
class HeapBuffersRefused {
  public:
    explicit HeapBuffersRefused(bool strip_too) {
        kernels::refuse_packing_for_testing(true);
        kernels::refuse_heap_strip_for_testing(strip_too);
    }
    ~HeapBuffersRefused() {
        kernels::refuse_packing_for_testing(false);
        kernels::refuse_heap_strip_for_testing(false);
    }
    HeapBuffersRefused(const HeapBuffersRefused&) = delete;
    HeapBuffersRefused& operator=(const HeapBuffersRefused&) = delete;
};

inline std::string shape_name(int m, int n, int p) {
    return std::to_string(m) + "x" + std::to_string(n) + " times " + std::to_string(n) + "x" +
           std::to_string(p);
}

struct Shape {
    int m, n, p;
};

}  // namespace norvalin_kernel_test

#endif  // NORVALIN_TESTS_TEST_KERNELS_H

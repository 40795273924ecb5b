// SPDX-License-Identifier: MIT
// Norvalin internal: the table of variants and the choice among them (variants.h).
#include "variants.h"

#include <atomic>
#include <cstring>

#include "blocked_product.h"
#include "narrow_product.h"
#include "panel_loops.h"
#include "small_product.h"

namespace Norvalin {
namespace kernels {

namespace {

// The test of the generic row, which ends the search in chosen_variant at that row at the latest.
bool always() {
    return true;
}

/// In order of preference: a later variant of the table is never faster than an earlier
/// one that is available.
const Variant kTable[] = {
    {"avx512", avx512_available, multiply_avx512, multiply_avx512_blocked, scale_avx512,
     multiply_thin_avx512, multiply_short_avx512, small_product_avx512,
     subtract_product_avx512, &kPanelLoopsAvx512},
    {"avx2", avx2_available, multiply_avx2, multiply_avx2_blocked, scale_avx2, multiply_thin_avx2,
     multiply_short_avx2, small_product_avx2,
     subtract_product_avx2, &kPanelLoopsAvx2},
    {"generic", always, multiply_generic, multiply_generic_blocked, scale_generic,
     multiply_thin_generic, multiply_short_generic, small_product_generic,
     subtract_product_generic, &kPanelLoopsGeneric},
};

// Null means that nothing is forced. Otherwise it points at a row of kTable, which lives as long
// as the program, so nobody owns or frees it.
std::atomic<const Variant*> forced{nullptr};

// Read afresh on each dispatched call, so a switch takes effect from the next call. Relaxed order
// is enough because the rows are constant and no other data is published through the pointer.
const Variant& active() {
    const Variant* variant = forced.load(std::memory_order_relaxed);
    return variant != nullptr ? *variant : chosen_variant();
}

}  // namespace

VariantTable variant_table() {
    return {kTable, kTable + sizeof kTable / sizeof kTable[0]};
}

const Variant* find_variant(const char* name) {
    for (const Variant& variant : kTable) {
        // The null test must come first, as strcmp may not be given null. The match is exact:
        // "AVX2" does not find "avx2".
        if (name != nullptr && std::strcmp(variant.name, name) == 0) {
            return &variant;
        }
    }
    return nullptr;
}

const Variant& chosen_variant() {
    // A local static is initialised once, even when threads race to the first call, so the
    // availability tests are not repeated afterwards.
    static const Variant& chosen = []() -> const Variant& {
        for (const Variant& variant : kTable) {
            if (variant.available()) {
                return variant;
            }
        }
        // Falls back to the last row, generic, whose own test is always true; the loop therefore
        // returns before this point.
        return kTable[sizeof kTable / sizeof kTable[0] - 1];
    }();
    return chosen;
}

bool force_variant_for_testing(const char* name) {
    if (name == nullptr) {
        forced.store(nullptr, std::memory_order_relaxed);
        return true;
    }
    const Variant* variant = find_variant(name);
    // Both checks precede the store, so a refused name leaves an earlier forced variant in place,
    // and no variant is selected whose instructions the processor lacks.
    if (variant == nullptr || !variant->available()) {
        return false;
    }
    forced.store(variant, std::memory_order_relaxed);
    return true;
}

void multiply(double* out, const double* a, const double* b, int m, int n, int p) {
    active().multiply(out, a, b, m, n, p);
}

void scale(double* v, long long count, double x) {
    active().scale(v, count, x);
}

void multiply_thin(double* out, const double* a, const double* b, int m, int n, int p) {
    active().multiply_thin(out, a, b, m, n, p);
}

void multiply_short(double* out, const double* a, const double* b, int m, int n, int p) {
    active().multiply_short(out, a, b, m, n, p);
}

void multiply_small(double* out, const double* a, const double* b, int m, int n, int p) {
    active().multiply_small(out, a, b, m, n, p);
}

// A caller that keeps this reference stays with the same loops even if another variant is forced
// later.
const PanelLoops& panel_loops() {
    return *active().panel_loops;
}

void subtract_product(double* c, std::size_t ldc, const double* a, std::size_t lda,
                      const double* b, std::size_t ldb, int m, int n, int p, double* work) {
    active().subtract_product(c, ldc, a, lda, b, ldb, m, n, p, kMaxKBlock, work);
}

}  // namespace kernels
}  // namespace Norvalin

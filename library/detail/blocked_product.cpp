// SPDX-License-Identifier: MIT
// Norvalin internal: the per-thread strip of the blocked product (blocked_product.h).
#include "blocked_product.h"

#include <atomic>
#include <cstddef>
#include <new>

namespace Norvalin {
namespace kernels {

namespace {

constexpr std::align_val_t kStripAlignment{64};
constexpr std::size_t kStripBytes = sizeof(double) * kMaxKBlock * kMaxStripWidth;

std::atomic<bool> refused{false};

/// Owns one thread's strip and releases it when the thread ends.
struct ThreadStrip {
    double* strip = nullptr;
    ThreadStrip() = default;
    ThreadStrip(const ThreadStrip&) = delete;
    ThreadStrip& operator=(const ThreadStrip&) = delete;
    ~ThreadStrip() { ::operator delete(strip, kStripAlignment); }
};

}  // namespace

double* thread_strip() {
    if (refused.load(std::memory_order_relaxed)) {
        return nullptr;
    }
    thread_local ThreadStrip mine;
    if (mine.strip == nullptr) {
        mine.strip = static_cast<double*>(
            ::operator new(kStripBytes, kStripAlignment, std::nothrow));
    }
    return mine.strip;
}

void refuse_heap_strip_for_testing(bool refuse) {
    refused.store(refuse, std::memory_order_relaxed);
}

}  // namespace kernels
}  // namespace Norvalin

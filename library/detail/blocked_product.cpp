// SPDX-License-Identifier: MIT
// Norvalin internal: the per-thread strip and packing buffer of the blocked product
// (blocked_product.h).
#include "blocked_product.h"

#include <atomic>
#include <cstddef>
#include <new>

namespace Norvalin {
namespace kernels {

namespace {

constexpr std::align_val_t kStripAlignment{64};
constexpr std::size_t kStripBytes = sizeof(double) * kMaxKBlock * kMaxStripWidth;
constexpr std::size_t kPackingBytes = sizeof(double) * kPackingDoubles;

std::atomic<bool> refused{false};
std::atomic<bool> packing_refused{false};

/// Owns one of a thread's buffers and releases it when the thread ends.
struct ThreadBuffer {
    double* buffer = nullptr;
    ThreadBuffer() = default;
    ThreadBuffer(const ThreadBuffer&) = delete;
    ThreadBuffer& operator=(const ThreadBuffer&) = delete;
    ~ThreadBuffer() { ::operator delete(buffer, kStripAlignment); }

    /// The buffer of `bytes`, allocated without throwing if this thread has none yet.
    double* get(std::size_t bytes) {
        if (buffer == nullptr) {
            buffer = static_cast<double*>(::operator new(bytes, kStripAlignment, std::nothrow));
        }
        return buffer;
    }
};

}  // namespace

double* thread_strip() {
    if (refused.load(std::memory_order_relaxed)) {
        return nullptr;
    }
    thread_local ThreadBuffer mine;
    return mine.get(kStripBytes);
}

void refuse_heap_strip_for_testing(bool refuse) {
    refused.store(refuse, std::memory_order_relaxed);
}

double* thread_packing() {
    if (packing_refused.load(std::memory_order_relaxed)) {
        return nullptr;
    }
    thread_local ThreadBuffer mine;
    return mine.get(kPackingBytes);
}

void refuse_packing_for_testing(bool refuse) {
    packing_refused.store(refuse, std::memory_order_relaxed);
}

}  // namespace kernels
}  // namespace Norvalin

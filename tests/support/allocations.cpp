// SPDX-License-Identifier: MIT
// Replacements of the global new and delete (scalar and array, over-aligned ones too),
// reporting to ArrayAllocations.
#include "allocations.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace norvalin_test {
namespace {

// Routes the program's heap calls through malloc, aligned_alloc and free so that a test can watch
// them and make chosen ones fail. The ArrayAllocations object has no data of its own: its
// constructor resets the atomics below and turns recording on, its destructor turns it off, and
// its methods read or arm those same atomics. Plain new and new[] count the call, may throw on
// request, then allocate; their deletes note the pointer, then free it. The over-aligned forms
// keep a separate count and touch neither the countdown nor the live count.
constexpr int kMaxRecorded = 64;

// Atomic because any thread may allocate; constant-initialised, so allocations made during static
// initialisation already find valid values.
std::atomic<bool> recording{false};
std::atomic<bool> fail_next_allocation{false};
std::atomic<int> allocation_count{0};
std::atomic<int> scalar_allocation_count{0};
std::atomic<int> release_count{0};
std::atomic<int> fail_countdown{-1};  // the allocation that meets 0 throws
std::atomic<int> live_count{0};
// Not cleared between instances: release_count goes back to 0 and bounds every read, so old
// entries stay out of reach.
std::atomic<const void*> released_pointers[kMaxRecorded];
std::atomic<int> aligned_allocation_count{0};
std::atomic<bool> aligned_refused{false};

void* allocate(std::size_t size) {
    // A zero-length array still needs a distinct, non-null address.
    if (void* p = std::malloc(size != 0 ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}

/// Counts one allocation of any kind; true when it is the one made to fail.
bool allocation_fails() {
    if (!recording.load()) {
        return false;
    }
    // fetch_sub returns the old value: after fail_at(2) the calls meet 2, 1 and 0, and the third
    // fails. The countdown is then -1, which disarms it.
    if (fail_countdown.load() >= 0 && fail_countdown.fetch_sub(1) == 0) {
        return true;
    }
    ++live_count;
    return false;
}

void note_any_release(const void* p) {
    if (p != nullptr && recording.load()) {
        // Releasing a block that was allocated before recording began takes the count below zero.
        --live_count;
    }
}

void note_release(const void* p) {
    note_any_release(p);
    if (p == nullptr || !recording.load()) {
        return;
    }
    // Each release claims its own index, so concurrent deletes never share a slot. The 65th gets
    // index 64 and is counted, but its pointer is not kept.
    const int i = release_count.fetch_add(1);
    if (i < kMaxRecorded) {
        released_pointers[i].store(p);
    }
}

/// An over-aligned block, or nullptr when refused or out of memory.
void* allocate_aligned(std::size_t size, std::align_val_t alignment) noexcept {
    if (recording.load()) {
        // Counted before the refusal, so refused requests are included.
        ++aligned_allocation_count;
        if (aligned_refused.load()) {
            return nullptr;
        }
    }
    const std::size_t align = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a size that is a multiple of the alignment.
    const std::size_t rounded = (size + align - 1) / align * align;
    return std::aligned_alloc(align, rounded != 0 ? rounded : align);
}

}  // namespace

ArrayAllocations::ArrayAllocations() {
    allocation_count = 0;
    scalar_allocation_count = 0;
    release_count = 0;
    fail_next_allocation = false;
    fail_countdown = -1;
    live_count = 0;
    aligned_allocation_count = 0;
    aligned_refused = false;
    // Set last, so that nothing is counted before the reset is complete.
    recording = true;
}

ArrayAllocations::~ArrayAllocations() {
    recording = false;
    fail_next_allocation = false;
    fail_countdown = -1;
    aligned_refused = false;
}

int ArrayAllocations::allocations() const {
    return allocation_count.load();
}

int ArrayAllocations::allocations_of_any_kind() const {
    return allocation_count.load() + scalar_allocation_count.load();
}

int ArrayAllocations::releases() const {
    return release_count.load();
}

bool ArrayAllocations::released(const void* p) const {
    const int n = release_count.load();
    for (int i = 0; i < n && i < kMaxRecorded; ++i) {
        // Compares addresses only: a newer block that reuses a released address also gives true.
        if (released_pointers[i].load() == p) {
            return true;
        }
    }
    return false;
}

void ArrayAllocations::fail_next() {
    fail_next_allocation = true;
}

void ArrayAllocations::fail_at(int k) {
    fail_countdown = k;
}

int ArrayAllocations::live_blocks() const {
    return live_count.load();
}

int ArrayAllocations::aligned_allocations() const {
    return aligned_allocation_count.load();
}

void ArrayAllocations::refuse_aligned(bool refuse) {
    aligned_refused = refuse;
}

}  // namespace norvalin_test

void* operator new(std::size_t size) {
    using namespace norvalin_test;
    if (recording.load()) {
        ++scalar_allocation_count;
    }
    if (allocation_fails()) {
        throw std::bad_alloc();
    }
    return allocate(size);
}

void operator delete(void* p) noexcept {
    // Noted before the free, while no other allocation can yet have been given this address.
    norvalin_test::note_any_release(p);
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
    norvalin_test::note_any_release(p);
    std::free(p);
}

void* operator new[](std::size_t size) {
    using namespace norvalin_test;
    if (recording.load()) {
        ++allocation_count;
        // exchange tests and clears the flag in one step, so exactly one call fails. It throws
        // before the countdown is consulted, leaving fail_at's position unchanged.
        if (fail_next_allocation.exchange(false)) {
            throw std::bad_alloc();
        }
    }
    if (allocation_fails()) {
        throw std::bad_alloc();
    }
    // Fresh buffers hold garbage, never lucky zeros: a test that reads an element nobody
    // wrote sees 0xa5a5... instead of a plausible value.
    void* p = allocate(size);
    std::memset(p, 0xa5, size);
    return p;
}

void operator delete[](void* p) noexcept {
    norvalin_test::note_release(p);
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept {
    norvalin_test::note_release(p);
    std::free(p);
}

void* operator new(std::size_t size, std::align_val_t alignment) {
    if (void* p = norvalin_test::allocate_aligned(size, alignment)) {
        return p;
    }
    throw std::bad_alloc();
}

void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return norvalin_test::allocate_aligned(size, alignment);
}

void* operator new[](std::size_t size, std::align_val_t alignment) {
    if (void* p = norvalin_test::allocate_aligned(size, alignment)) {
        return p;
    }
    throw std::bad_alloc();
}

void* operator new[](std::size_t size, std::align_val_t alignment,
                     const std::nothrow_t&) noexcept {
    return norvalin_test::allocate_aligned(size, alignment);
}

void operator delete(void* p, std::align_val_t) noexcept {
    // No live-count update here, matching allocate_aligned, which never raises it; free accepts
    // blocks from aligned_alloc.
    std::free(p);
}

void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}

void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}

void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}

void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}

void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}

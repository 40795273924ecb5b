// SPDX-License-Identifier: MIT
// Norvalin internal: the packed b that the product's team shares (team_panel.h).
#include "team_panel.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <new>
#include <thread>

namespace Norvalin {
namespace kernels {

namespace {

constexpr std::align_val_t kAlignment{64};
constexpr std::size_t kBufferBytes = sizeof(double) * 2 * kTeamSlabDoubles;

std::atomic<bool> refused{false};
std::atomic<long long> slab_doubles_for_testing{0};

/// The buffer of the last team product, kept for the next one (of any thread) so that
/// its pages are not mapped again on every call; at most one is kept.
struct KeptBuffer {
    std::atomic<double*> buffer{nullptr};
    ~KeptBuffer() { ::operator delete(buffer.exchange(nullptr), kAlignment); }
};
KeptBuffer kept;

/// The kept buffer, or a new one allocated without throwing; nullptr when refused or
/// when memory is short.
double* take_buffer() {
    if (refused.load(std::memory_order_relaxed)) {
        return nullptr;
    }
    double* buffer = kept.buffer.exchange(nullptr, std::memory_order_acq_rel);
    if (buffer == nullptr) {
        buffer = static_cast<double*>(::operator new(kBufferBytes, kAlignment, std::nothrow));
    }
    return buffer;
}

/// Keeps `buffer` for the next product, releasing the one kept meanwhile, if any.
void give_back(double* buffer) {
    if (refused.load(std::memory_order_relaxed)) {
        ::operator delete(buffer, kAlignment);
        return;
    }
    ::operator delete(kept.buffer.exchange(buffer, std::memory_order_acq_rel), kAlignment);
}

/// Spins, yielding the processor, until `counter` reaches `target`; the acquire load
/// makes everything done before the increments visible.
void wait_for(const std::atomic<long long>& counter, long long target) {
    while (counter.load(std::memory_order_acquire) < target) {
        std::this_thread::yield();
    }
}

}  // namespace

void refuse_team_panel_for_testing(bool refuse) {
    refused.store(refuse, std::memory_order_relaxed);
    if (refuse) {
        ::operator delete(kept.buffer.exchange(nullptr, std::memory_order_acq_rel), kAlignment);
    }
}

void set_team_slab_doubles_for_testing(long long doubles) {
    slab_doubles_for_testing.store(doubles > 0 ? doubles : 0, std::memory_order_relaxed);
}

const PanelKernel* panel_kernel_for(MultiplyFn kernel) {
    if (kernel == multiply) {
        kernel = active_variant().multiply;
    }
    if (kernel == multiply_avx512) {
        return &panel_kernel_avx512();
    }
    if (kernel == multiply_avx2) {
        return &panel_kernel_avx2();
    }
    if (kernel == multiply_generic) {
        return &panel_kernel_generic();
    }
    return nullptr;
}

bool multiply_on_team_panel(const PanelKernel& kernel, double* out, const double* a,
                            const double* b, int m, int n, int p, int team, long long band) {
    const long long W = kernel.width;
    const long long testing = slab_doubles_for_testing.load(std::memory_order_relaxed);
    const long long capacity = testing > 0 && static_cast<std::size_t>(testing) < kTeamSlabDoubles
                                   ? testing
                                   : static_cast<long long>(kTeamSlabDoubles);
    // The widest slab of whole strips that holds every k; at least one strip.
    const long long width = std::min<long long>(capacity / n / W * W, p);
    if (width < std::min<long long>(W, p)) {
        return false;
    }
    double* const buffer = take_buffer();
    if (buffer == nullptr) {
        return false;
    }
    const std::size_t ld = static_cast<std::size_t>(p);
    const std::size_t lda = static_cast<std::size_t>(n);
    const long long slabs = (p + width - 1) / width;
    const long long k_blocks = (n + kMaxKBlock - 1) / kMaxKBlock;
    const long long last_width = p - (slabs - 1) * width;
    // Pieces (k-block, strip) of slab s, and its columns.
    auto columns_of = [&](long long s) { return s == slabs - 1 ? last_width : width; };
    auto pieces_of = [&](long long s) {
        return s < slabs ? k_blocks * ((columns_of(s) + W - 1) / W) : 0;
    };
    const long long full_pieces = k_blocks * ((width + W - 1) / W);
    const long long bands = (m + band - 1) / band;
    const long long half = (bands + 1) / 2;
    // The queue: pieces of slab 0, then per slab s: `half` bands, the pieces of s + 1,
    // the other bands. Segment -1 is the pieces of slab 0.
    auto segment_length = [&](long long s) {
        return s < 0 ? pieces_of(0) : bands + pieces_of(s + 1);
    };
    long long total = pieces_of(0);
    for (long long s = 0; s < slabs; ++s) {
        total += segment_length(s);
    }
    // Counts, per half of the buffer, of the pieces packed and the bands done in all the
    // slabs that used it so far.
    std::atomic<long long> packed[2] = {{0}, {0}};
    std::atomic<long long> done[2] = {{0}, {0}};
    std::atomic<long long> next{0};
#pragma omp parallel num_threads(team)
    {
        double* const packing = thread_packing();
        double* const a_panels = packing != nullptr
                                     ? packing + static_cast<std::size_t>(kMaxKBlock) * kColumnBlock
                                     : nullptr;
        long long s = -1, start = 0;
        for (long long t = next.fetch_add(1, std::memory_order_relaxed); t < total;
             t = next.fetch_add(1, std::memory_order_relaxed)) {
            while (t >= start + segment_length(s)) {
                start += segment_length(s);
                ++s;
            }
            long long offset = t - start;
            long long slab = s;
            bool is_band = s >= 0;
            if (is_band && offset >= half) {
                const long long following = pieces_of(s + 1);
                if (offset < half + following) {
                    is_band = false;
                    slab = s + 1;
                    offset -= half;
                } else {
                    offset -= following;
                }
            }
            if (slab < 0) {
                slab = 0;
            }
            const int half_of_buffer = static_cast<int>(slab % 2);
            double* const slab_buffer = buffer + half_of_buffer * kTeamSlabDoubles;
            const long long j0 = slab * width;
            const int columns = static_cast<int>(columns_of(slab));
            if (!is_band) {
                // The slab that used this half before must be done with it.
                if (slab >= 2) {
                    wait_for(done[half_of_buffer], (slab / 2) * bands);
                }
                const long long strips = (columns + W - 1) / W;
                kernel.pack(slab_buffer, b + j0, ld, n, columns, static_cast<int>(offset / strips),
                            static_cast<int>(offset % strips));
                packed[half_of_buffer].fetch_add(1, std::memory_order_acq_rel);
                continue;
            }
            wait_for(packed[half_of_buffer], (slab / 2) * full_pieces + pieces_of(slab));
            const long long begin = offset * band;
            const long long rows = std::min<long long>(band, m - begin);
            kernel.band(out + static_cast<std::size_t>(begin) * ld + j0, ld,
                        a + static_cast<std::size_t>(begin) * lda, lda, slab_buffer,
                        static_cast<int>(rows), n, columns, a_panels);
            done[half_of_buffer].fetch_add(1, std::memory_order_acq_rel);
        }
    }
    give_back(buffer);
    return true;
}

}  // namespace kernels
}  // namespace Norvalin

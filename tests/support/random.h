// SPDX-License-Identifier: MIT
// Test support: the random generator of the property suite and the bits program.
#ifndef NORVALIN_TESTS_SUPPORT_RANDOM_H
#define NORVALIN_TESTS_SUPPORT_RANDOM_H

#include <cstddef>
#include <cstdint>

namespace norvalin_test {

/// splitmix64: the same sequence on every platform, from integer arithmetic only, so a
/// seed names one run everywhere.
class SplitMix64 {
  public:
    explicit SplitMix64(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    /// 0 .. n - 1 (n > 0).
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    /// lo .. hi, both included.
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    /// True with the given chance in percent.
    bool chance(int percent) { return below(100) < percent; }
    template <typename T, std::size_t N>
    T pick(const T (&items)[N]) {
        return items[below(static_cast<int>(N))];
    }

  private:
    std::uint64_t state_;
};

}  // namespace norvalin_test

#endif  // NORVALIN_TESTS_SUPPORT_RANDOM_H

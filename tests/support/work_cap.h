// SPDX-License-Identifier: MIT
// Test support: the product's work cap lowered for a scope, so that small products form
// real teams. The cap decides only how rows are shared among threads, never a bit.
#ifndef NORVALIN_TESTS_SUPPORT_WORK_CAP_H
#define NORVALIN_TESTS_SUPPORT_WORK_CAP_H

#include <detail/team.h>

namespace norvalin_test {

/// While alive, every thread of a product's team needs only one flop of work; restored on
/// leaving the scope, also by an exception.
class LowWorkCap {
  public:
    LowWorkCap() { Norvalin::kernels::set_min_flops_per_thread_for_testing(1); }
    ~LowWorkCap() { Norvalin::kernels::set_min_flops_per_thread_for_testing(0); }
    LowWorkCap(const LowWorkCap&) = delete;
    LowWorkCap& operator=(const LowWorkCap&) = delete;
};

}  // namespace norvalin_test

#endif  // NORVALIN_TESTS_SUPPORT_WORK_CAP_H

// SPDX-License-Identifier: MIT
// A parallel copy of 201 elements, the smallest that starts a thread team; exits 0 when
// every element arrived. The tests run it under an address-space limit (see CMakeLists).
#include <NMatrix.h>

#include <cstdio>

int main() {
    constexpr int kCount = 201;
    Norvalin::NMatrix source(1, kCount, nullptr);
    Norvalin::NMatrix target(1, kCount, nullptr);
    for (int i = 0; i < kCount; ++i) {
        source.SetElement(0, i, 0.5 * i);
    }
    target.Copy(source);
    for (int i = 0; i < kCount; ++i) {
        if (target.GetElement(0, i) != 0.5 * i) {
            std::fprintf(stderr, "element %d was not copied\n", i);
            return 1;
        }
    }
    std::puts("copied 201 elements");
    return 0;
}

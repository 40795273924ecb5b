// SPDX-License-Identifier: MIT
// libFuzzer harness: decodes arbitrary bytes into a sequence of operations on up to six
// matrices and vectors (shapes, indices, ranges, orientation codes and values taken raw,
// including negative, zero, huge and overflowing ones) and checks after each operation:
// every status is 0 or 1 and is the one the reference model expects; a refusal leaves its
// receiver exactly as it was and writes exactly one three-line report; an accepted
// operation writes none; an element count outside the int range throws
// std::bad_array_new_length; and every result (elements, values, printed text) equals,
// bit for bit, what the reference model (tests/model) computes from snapshots of the
// operands taken before the operation. Crashes and memory faults are left to the sanitizers.
//
// Caller's arrays are heap blocks of exactly the length a matrix wraps (or a part of such a
// block, so that objects share storage), so a read or write just past a wrapped matrix is a
// heap overflow for AddressSanitizer. The kernels run as dispatched for this processor or,
// when an input asks for it, as the generic or the AVX2 variants.
//
// What stays out of the fuzzer's hands, because the caller is responsible for it: element
// indices of the unchecked accessors (kept in range here), wrapped arrays large enough for
// their shape, and whole-buffer copies between buffers that partly overlap (element-wise
// sums into partly overlapping storage run, but their values are not checked). Requests
// for buffers above kMaxElements are skipped: they would only measure memory exhaustion.
#include "fuzz.h"

#include <cstddef>
#include <cstdint>
#include <iostream>

using norvalin_fuzz::NullBuffer;
using norvalin_fuzz::Session;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static NullBuffer null;
    std::cout.rdbuf(&null);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Session(data, size).run();
    return 0;
}

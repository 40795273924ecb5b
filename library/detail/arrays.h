// SPDX-License-Identifier: MIT
// Norvalin internal: what every routine of detail/ shares: the addressing of its
// row-major arrays and the forced inlining of its innermost loops. Not installed, not
// part of the public interface.
//
// Purpose
//   row_of   the first element of row i of a row-major array whose rows are `width`
//            elements apart.
//   overlaps whether two element ranges share at least one element.
//   NORVALIN_ALWAYS_INLINE  inline, and forced so with GCC and clang: a loop body that a
//            variant compiles for its instruction set must be inlined into it.
//   NORVALIN_INLINE_OPTIMISED  NORVALIN_ALWAYS_INLINE in optimised builds, plain inline
//            (a call of its own) in unoptimised ones, for a register tile of one source's
//            anonymous namespace: unoptimised, the compilers give every inlined copy
//            stack slots of its own, and the many copies of a tile in one product loop
//            would make a frame too large for a small worker stack.
//
// Arguments
//   a, i, width   the array, the row (from 0) and the row stride; nothing is checked.
//   x, nx, y, ny  two ranges [x, x + nx) and [y, y + ny); a null pointer or a count of 0
//                 is an empty range.
//
// Refusal
//   None.
//
// Order of operations
//   No arithmetic on elements. Addresses are compared with std::less, which orders any
//   two pointers, also those into different arrays.
#ifndef NORVALIN_DETAIL_ARRAYS_H
#define NORVALIN_DETAIL_ARRAYS_H

#include <cstddef>
#include <functional>

#if defined(__GNUC__) || defined(__clang__)
#define NORVALIN_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define NORVALIN_ALWAYS_INLINE inline
#endif

#if defined(__OPTIMIZE__)
#define NORVALIN_INLINE_OPTIMISED NORVALIN_ALWAYS_INLINE
#else
#define NORVALIN_INLINE_OPTIMISED inline
#endif

namespace Norvalin {
namespace kernels {

inline double* row_of(double* a, int i, int width) {
    return a + static_cast<std::size_t>(i) * static_cast<std::size_t>(width);
}
inline const double* row_of(const double* a, int i, int width) {
    return a + static_cast<std::size_t>(i) * static_cast<std::size_t>(width);
}

inline bool overlaps(const double* x, std::size_t nx, const double* y, std::size_t ny) {
    if (x == nullptr || y == nullptr || nx == 0 || ny == 0) {
        return false;
    }
    const std::less<const double*> before;
    return before(x, y + ny) && before(y, x + nx);
}

}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_ARRAYS_H

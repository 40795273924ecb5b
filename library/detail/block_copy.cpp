// SPDX-License-Identifier: MIT
// Norvalin internal: the block copy (block_copy.h).
#include "block_copy.h"

#include <algorithm>

#include "arrays.h"

namespace Norvalin {
namespace kernels {

void copy_block(double* out, int out_width, const double* a, int a_width, int rows, int columns) {
    if (rows <= 0 || columns <= 0) {
        return;
    }
    for (int i = 0; i < rows; ++i) {
        const double* from = row_of(a, i, a_width);
        std::copy(from, from + columns, row_of(out, i, out_width));
    }
}

}  // namespace kernels
}  // namespace Norvalin

// SPDX-License-Identifier: MIT
// Norvalin internal: the tiled transpose (transpose.h).
#include "transpose.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>

#include "arrays.h"

namespace Norvalin {
namespace kernels {

namespace {

constexpr std::size_t kTile = 128;
constexpr std::size_t kBlock = 8;

/// Calls visit(i0, i1, j0, j1) for the blocks of an n x n index space on and above the
/// diagonal, tile by tile.
template <typename Visit>
void for_each_upper_block(std::size_t n, Visit visit) {
    for (std::size_t ib = 0; ib < n; ib += kTile) {
        const std::size_t iend = std::min(ib + kTile, n);
        for (std::size_t jb = ib; jb < n; jb += kTile) {
            const std::size_t jend = std::min(jb + kTile, n);
            for (std::size_t i0 = ib; i0 < iend; i0 += kBlock) {
                for (std::size_t j0 = jb == ib ? i0 : jb; j0 < jend; j0 += kBlock) {
                    visit(i0, std::min(i0 + kBlock, iend), j0, std::min(j0 + kBlock, jend));
                }
            }
        }
    }
}

/// out (columns x rows) = the transpose of a (rows x columns), both tightly packed and
/// disjoint.
void transpose_blocked(double* __restrict out, const double* __restrict a, int rows, int columns) {
    const std::size_t height = static_cast<std::size_t>(rows);
    const std::size_t width = static_cast<std::size_t>(columns);
    for (std::size_t ib = 0; ib < height; ib += kTile) {
        const std::size_t iend = std::min(ib + kTile, height);
        for (std::size_t jb = 0; jb < width; jb += kTile) {
            const std::size_t jend = std::min(jb + kTile, width);
            for (std::size_t i0 = ib; i0 < iend; i0 += kBlock) {
                const std::size_t i1 = std::min(i0 + kBlock, iend);
                for (std::size_t j0 = jb; j0 < jend; j0 += kBlock) {
                    const std::size_t j1 = std::min(j0 + kBlock, jend);
                    for (std::size_t j = j0; j < j1; ++j) {
                        for (std::size_t i = i0; i < i1; ++i) {
                            out[j * height + i] = a[i * width + j];
                        }
                    }
                }
            }
        }
    }
}

/// Transposes the n x n matrix at a in place, swapping each block above the diagonal with
/// its mirror below it.
void transpose_square_in_place(double* a, int n) {
    const std::size_t size = static_cast<std::size_t>(n);
    for_each_upper_block(size, [=](std::size_t i0, std::size_t i1, std::size_t j0, std::size_t j1) {
        for (std::size_t j = j0; j < j1; ++j) {
            for (std::size_t i = i0; i < i1 && i < j; ++i) {
                std::swap(a[i * size + j], a[j * size + i]);
            }
        }
    });
}

}  // namespace

void transpose(double* out, const double* a, int rows, int columns) {
    if (rows <= 0 || columns <= 0) {
        return;
    }
    if (out == a && rows == columns) {
        transpose_square_in_place(out, rows);
        return;
    }
    const std::size_t count = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
    if (overlaps(out, count, a, count)) {
        std::unique_ptr<double[]> aside(new double[count]);
        transpose_blocked(aside.get(), a, rows, columns);
        std::copy_n(aside.get(), count, out);
        return;
    }
    transpose_blocked(out, a, rows, columns);
}

}  // namespace kernels
}  // namespace Norvalin

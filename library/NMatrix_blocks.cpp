// SPDX-License-Identifier: MIT
// NMatrix: blocks: views of a range of whole rows, and copies of sub-blocks in and out.
#include <cstddef>
#include <vector>

#include "NMatrix.h"
#include "detail/block_copy.h"
#include "internal.h"
#include "reports.h"

namespace Norvalin {

using internal::share_storage;

namespace {

/// Whether the block of block_rows x block_columns at (row, column) lies within m, in
/// 64-bit arithmetic so that no sum wraps.
bool block_fits(const NMatrix& m, int row, int column, int block_rows, int block_columns) {
    return row >= 0 && column >= 0 && block_rows >= 0 && block_columns >= 0 &&
           static_cast<long long>(row) + block_rows <= m.rows &&
           static_cast<long long>(column) + block_columns <= m.columns;
}

/// The address of element (row, column) of m; null without a buffer.
const double* element_at(const NMatrix& m, int row, int column) {
    return m.data == nullptr ? nullptr
                             : m.data + static_cast<std::size_t>(row) * m.columns + column;
}

/// The block_rows x block_columns elements of m at (row, column), row by row.
std::vector<double> read_block(const NMatrix& m, int row, int column, int block_rows,
                               int block_columns) {
    std::vector<double> values(static_cast<std::size_t>(block_rows) *
                               static_cast<std::size_t>(block_columns));
    kernels::copy_block(values.data(), block_columns, element_at(m, row, column), m.columns,
                        block_rows, block_columns);
    return values;
}

}  // namespace

int NMatrix::View_Rows(int first, int count, NMatrix& view) {
    if (first < 0 || count < 0 || static_cast<long long>(first) + count > rows || columns < 0) {
        reports::write(*this, reports::kViewRows);
        return 1;
    }
    // Releasing the receiver's own buffer must not release the elements it is to view.
    if (view.owns_data && view.data != nullptr &&
        (view.data == data || share_storage(view, *this))) {
        reports::write(*this, reports::kViewOwner);
        return 1;
    }
    double* start = data == nullptr ? nullptr : data + static_cast<std::size_t>(first) * columns;
    const int width = columns;
    if (view.owns_data) {
        delete[] view.data;
    }
    view.data = start;
    view.owns_data = false;
    view.rows = count;
    view.columns = width;
    return 0;
}

int NMatrix::Get_Block(int row, int column, int block_rows, int block_columns, NMatrix& out) const {
    if (!block_fits(*this, row, column, block_rows, block_columns)) {
        reports::write(*this, reports::kGetBlock);
        return 1;
    }
    if (out.rows == block_rows && out.columns == block_columns) {
        if (share_storage(out, *this)) {
            const std::vector<double> values =
                read_block(*this, row, column, block_rows, block_columns);
            kernels::copy_block(out.data, block_columns, values.data(), block_columns, block_rows,
                                block_columns);
        } else {
            kernels::copy_block(out.data, block_columns, element_at(*this, row, column), columns,
                                block_rows, block_columns);
        }
        return 0;
    }
    internal::take_new_buffer(out, block_rows, block_columns, [&](double* fresh) {
        kernels::copy_block(fresh, block_columns, element_at(*this, row, column), columns,
                            block_rows, block_columns);
    });
    return 0;
}

int NMatrix::Set_Block(int row, int column, const NMatrix& block) {
    if (!block_fits(*this, row, column, block.rows, block.columns)) {
        reports::write(*this, reports::kSetBlock);
        return 1;
    }
    double* to =
        data == nullptr ? nullptr : data + static_cast<std::size_t>(row) * columns + column;
    if (share_storage(block, *this)) {
        const std::vector<double> values = read_block(block, 0, 0, block.rows, block.columns);
        kernels::copy_block(to, columns, values.data(), block.columns, block.rows, block.columns);
        return 0;
    }
    kernels::copy_block(to, columns, block.data, block.columns, block.rows, block.columns);
    return 0;
}

}  // namespace Norvalin

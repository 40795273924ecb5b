// SPDX-License-Identifier: MIT
// Reference model: views of whole rows, and block copies in and out.
#include <string>
#include <vector>

#include "operations.h"
#include "texts.h"

namespace norvalin_model {

namespace {

// An empty range is inside even at the very end: with 5 rows, first 5 and count 0 pass, while
// first 3 and count 3 give 6 and are outside.
bool outside(const Matrix& m, long long first, long long count) {
    return first < 0 || count < 0 || first + count > m.rows || m.columns < 0;
}

/// A receiver that owns the viewed elements would release them.
bool owns_viewed(const Matrix& m, const Matrix& view) {
    const bool same_start = view.block && view.block == m.block && view.offset == m.offset;
    return view.owns && view.block && (same_start || overlap(view, m));
}

}  // namespace

bool refuses_view_rows(const Matrix& m, long long first, long long count, const Matrix& view) {
    return outside(m, first, count) || owns_viewed(m, view);
}

// Both refusals are tested before view is written, so a refused call changes nothing but err. When
// both hold, the range text is the one reported.
int view_rows(const Matrix& m, long long first, long long count, Matrix& view, std::string& err) {
    if (refuses_view_rows(m, first, count, view)) {
        err += report(location(m.class_name, "View_Rows"),
                      outside(m, first, count) ? kBlockRange : kViewOwner);
        return 1;
    }
    view.block = m.block;
    // The offset counts elements, not rows: with m.offset 2, 4 columns and first 3 it becomes 2 +
    // 12 = 14. Without a block it is 0.
    view.offset = m.block ? m.offset + static_cast<std::size_t>(first * m.columns) : 0;
    view.owns = false;
    view.rows = count;
    view.columns = m.columns;
    return 0;
}

// Zero rows or columns are accepted, also when row equals m.rows or column equals m.columns.
bool refuses_block(const Matrix& m, long long row, long long column, long long rows,
                   long long columns) {
    return row < 0 || column < 0 || rows < 0 || columns < 0 || row + rows > m.rows ||
           column + columns > m.columns;
}

int get_block(Matrix m, long long row, long long column, long long rows, long long columns,
              Matrix& out, std::string& err) {
    if (refuses_block(m, row, column, rows, columns)) {
        err += report(location(m.class_name, "Get_Block"), kBlockRange);
        return 1;
    }
    // All elements are gathered before out is reshaped, so the result stays right even when out
    // shares storage with m.
    std::vector<double> values;
    for (long long i = 0; i < rows; ++i) {
        for (long long j = 0; j < columns; ++j) {
            values.push_back(m.get((row + i) * m.columns + column + j));
        }
    }
    reshape_owned(out, rows, columns);
    for (std::size_t k = 0; k < values.size(); ++k) {
        out.set(static_cast<long long>(k), values[k]);
    }
    return 0;
}

int set_block(Matrix& m, long long row, long long column, Matrix block, std::string& err) {
    if (refuses_block(m, row, column, block.rows, block.columns)) {
        err += report(location(m.class_name, "Set_Block"), kBlockRange);
        return 1;
    }
    // The block's elements are read in full before the first write to m, so a block that overlaps
    // its target is still copied with its old values.
    const std::vector<double> values = block.elements(block.visited());
    for (long long i = 0; i < block.rows; ++i) {
        for (long long j = 0; j < block.columns; ++j) {
            m.set((row + i) * m.columns + column + j,
                  values[static_cast<std::size_t>(i * block.columns + j)]);
        }
    }
    return 0;
}

}  // namespace norvalin_model

// SPDX-License-Identifier: MIT
#include "matrix.h"

#include <climits>

#include "texts.h"

namespace norvalin_model {

// i counts from the matrix's own first element, and offset turns it into a place in the shared
// block. The block must exist and hold that place.
double Matrix::get(long long i) const {
    const std::size_t k = offset + static_cast<std::size_t>(i);
    if (!block->known[k]) {
        throw ReadsIndeterminate{};
    }
    return block->values[k];
}

void Matrix::set(long long i, double v) {
    const std::size_t k = offset + static_cast<std::size_t>(i);
    block->values[k] = v;
    block->known[k] = 1;
}

std::vector<double> Matrix::elements(long long n) const {
    std::vector<double> values(static_cast<std::size_t>(n > 0 ? n : 0));
    for (std::size_t k = 0; k < values.size(); ++k) {
        values[k] = get(static_cast<long long>(k));
    }
    return values;
}

std::string Matrix::describe() const {
    return description(class_name, object_name, rows, columns);
}

// The elements start as unknown, so get throws on them until set has run, whatever value is
// stored. A 0 x 5 shape still gives a block, just an empty one.
std::shared_ptr<Block> new_owned(long long rows, long long columns) {
    const long long n = rows * columns;
    if (n < 0 || n > INT_MAX) {
        throw BadLength{};
    }
    auto b = std::make_shared<Block>();
    b->values.assign(static_cast<std::size_t>(n), 0.0);
    b->known.assign(static_cast<std::size_t>(n), 0);
    return b;
}

std::shared_ptr<Block> known_block(std::vector<double> values, int array) {
    auto b = std::make_shared<Block>();
    // known is sized before the move below takes the elements away.
    b->known.assign(values.size(), 1);
    b->values = std::move(values);
    b->array = array;
    return b;
}

void zero(Matrix& m) {
    for (long long i = 0; i < m.stored(); ++i) {
        m.set(i, 0.0);
    }
}

void reshape_owned(Matrix& to, long long rows, long long columns) {
    if (to.rows != rows || to.columns != columns) {
        // new_owned may throw BadLength, so it runs before any member changes. Other matrices over
        // the old block keep it.
        to.block = new_owned(rows, columns);
        to.offset = 0;
        to.owns = true;
        to.rows = rows;
        to.columns = columns;
    }
}

bool same_shape(const Matrix& x, const Matrix& y) {
    return x.rows == y.rows && x.columns == y.columns;
}

bool overlap(const Matrix& x, const Matrix& y) {
    if (!x.block || x.block != y.block || x.stored() == 0 || y.stored() == 0) {
        return false;
    }
    const std::size_t xe = x.offset + static_cast<std::size_t>(x.stored());
    const std::size_t ye = y.offset + static_cast<std::size_t>(y.stored());
    // The ranges are half open: 6 elements at offsets 0 and 4 overlap (0 < 10 and 4 < 6), while at
    // offsets 0 and 6 they just touch.
    return x.offset < ye && y.offset < xe;
}

// Buffers that start at the same offset never count as partial, even when their lengths differ.
bool partial_overlap(const Matrix& x, const Matrix& y) {
    return overlap(x, y) && x.offset != y.offset;
}

}  // namespace norvalin_model

// SPDX-License-Identifier: MIT
// Reference model: one plain dense matrix, with the state an operation may change (class,
// names, shape, where its elements live, whether it owns them) and the vector rules.
#ifndef NORVALIN_TESTS_MODEL_MATRIX_H
#define NORVALIN_TESTS_MODEL_MATRIX_H

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace norvalin_model {

// The vector rules, on a shape alone: how many elements a vector of this shape has, which
// stored element its element i is, and whether element writes reach the buffer.

/// A shape with neither one row nor one column: its vector view is its first column.
inline bool general(long long rows, long long columns) {
    return rows != 1 && columns != 1;
}
/// The length of the vector view: 0 without a buffer or without elements, else the
/// number of columns of one row or the number of rows.
inline long long vector_length(bool has_buffer, long long rows, long long columns) {
    if (!has_buffer || rows * columns <= 0) {
        return 0;
    }
    const long long n = rows == 1 ? columns : rows;
    return n > 0 ? n : 0;
}
/// The stored element that element i of the vector view reads.
inline long long vector_index(long long i, long long rows, long long columns) {
    return general(rows, columns) ? i * columns : i;
}
/// Whether element writes of the vector view store anything (a general shape ignores them).
inline bool vector_writes(long long rows, long long columns) {
    return !general(rows, columns);
}

/// The elements of a caller's array or of an owned buffer. `known` is false for elements
/// of a fresh owned buffer that nothing has written yet (their value is indeterminate).
struct Block {
    std::vector<double> values;
    std::vector<char> known;
    int array = -1;  // index of the caller's array, or -1 for an owned buffer
};

/// Thrown by the model where the library must throw std::bad_array_new_length.
struct BadLength {};

/// Thrown when the model would read an indeterminate element: its caller gave it an
/// element that nothing has written.
struct ReadsIndeterminate {};

/// One object: its class, names, shape and where its elements live. Copies share the
/// block, as two matrices over one array do.
struct Matrix {
    bool vector = false;
    std::string class_name = "NMatrix";
    std::string object_name;
    long long rows = 0;
    long long columns = 0;
    std::shared_ptr<Block> block;  // null: no buffer
    std::size_t offset = 0;        // first element within the block
    bool owns = false;

    long long count() const { return rows * columns; }
    /// Elements the buffer holds for whole-buffer loops (Copy): rows * columns when positive.
    long long stored() const { return block && count() > 0 ? count() : 0; }
    /// Elements that element-by-element loops visit: both dimensions must be positive.
    long long visited() const { return rows > 0 && columns > 0 ? count() : 0; }

    double get(long long i) const;
    void set(long long i, double v);
    /// The first n elements, read in order.
    std::vector<double> elements(long long n) const;

    bool general() const { return norvalin_model::general(rows, columns); }
    long long length() const { return vector_length(block != nullptr, rows, columns); }
    double read(long long i) const { return get(vector_index(i, rows, columns)); }
    void write(long long i, double v) {
        if (vector_writes(rows, columns)) {
            set(i, v);
        }
    }

    /// What ToString returns.
    std::string describe() const;
};

/// A fresh owned buffer of rows x columns indeterminate elements; BadLength when the
/// count is negative or beyond the int range.
std::shared_ptr<Block> new_owned(long long rows, long long columns);

/// A block whose elements are all known: a caller's array (index `array`) or, with -1,
/// the copy of an owned buffer.
std::shared_ptr<Block> known_block(std::vector<double> values, int array = -1);

/// Writes 0.0 into every stored element.
void zero(Matrix& m);

/// Gives `to` a fresh owned buffer of rows x columns unless it has that shape already, as
/// Copy and the line reads do with a receiver of another shape.
void reshape_owned(Matrix& to, long long rows, long long columns);

bool same_shape(const Matrix& x, const Matrix& y);

/// True when the buffers of x and y share an element.
bool overlap(const Matrix& x, const Matrix& y);

/// Partial overlap: shared elements at different positions. Whole-buffer copies and the
/// element-wise operations are only defined for buffers that are identical or disjoint.
bool partial_overlap(const Matrix& x, const Matrix& y);

}  // namespace norvalin_model

#endif  // NORVALIN_TESTS_MODEL_MATRIX_H

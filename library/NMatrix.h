// SPDX-License-Identifier: MIT
// Norvalin: dense row-major matrix of doubles.
#ifndef NORVALIN_NMATRIX_H
#define NORVALIN_NMATRIX_H

#include <cassert>
#include <cstddef>
#include <string>

#include "NObject.h"

namespace Norvalin {

/// A dense matrix of doubles stored row by row: element (r, c) is data[c + r * columns].
///
/// Storage is in one of three states:
///  - none:    `data` is null (default construction, or a copy of such a matrix);
///  - wrapped: `data` is an array owned by the caller, who keeps it alive, holding at
///             least rows * columns elements, for as long as the matrix uses it. The
///             matrix never releases or reallocates it; writes land in it;
///  - owned:   `data` was allocated by this matrix (array new) and is released by it.
/// Only Copy(const NMatrix&) with a source of another shape changes the state (to owned).
///
/// Refusals (mismatched shapes, a size-changing Reshape) write one three-line report to
/// standard error and return 1 (or a defined result), never throw. Only memory exhaustion
/// leaves an operation, as std::bad_alloc; an element count that is negative or does not
/// fit in an int is reported that way too (std::bad_array_new_length).
///
/// Element indices are not checked in release builds; builds without NDEBUG assert them.
///
///     double a[] = {1, 2, 3, 4};
///     Norvalin::NMatrix m(2, 2, a);   // wraps a, copies nothing
///     Norvalin::NMatrix p = m * m;    // owns its buffer: (7, 10), (15, 22)
class NORVALIN_EXPORT NMatrix : public NObject {
  public:
    /// A 0 x 0 matrix without a buffer.
    NMatrix();

    /// A rows x columns matrix over `array` (wrapped, not copied), or over a new owned
    /// buffer of rows * columns uninitialised elements when `array` is null.
    /// Dimensions are not validated; a buffer count outside the int range throws
    /// std::bad_array_new_length.
    NMatrix(int rows, int columns, double* array) { allocate_initialize(rows, columns, array); }

    /// A new matrix with the source's shape and its own copy of the source's elements
    /// (no buffer when the source has none). Names are not copied: the class name is
    /// "NMatrix" and the object name is empty.
    NMatrix(const NMatrix& source);

    /// Releases an owned buffer; a wrapped array is left untouched.
    ~NMatrix() override;

    /// Set-up step of NMatrix(int, int, double*). Precondition: the matrix holds no buffer.
    void allocate_initialize(int new_rows, int new_columns, double* array);

    int Row() const { return rows; }        ///< Number of rows.
    int Column() const { return columns; }  ///< Number of columns.

    /// Element (row, column). Unchecked in release builds.
    double GetElement(int row, int column) const {
        assert(in_range(row, column));
        return data[column + row * columns];
    }
    /// Element (row, column), as GetElement(int, int) const.
    double Get(int row, int column) const { return GetElement(row, column); }

    /// Stores `value` at (row, column). Unchecked in release builds.
    void SetElement(int row, int column, double value) {
        assert(in_range(row, column));
        data[column + row * columns] = value;
    }
    /// Stores `value` at (row, column), as SetElement(int, int, double).
    void Set(int row, int column, double value) { SetElement(row, column, value); }

    /// "Class Name: ..\nObject Name: ..\nMatrix Size: (rows,columns)\n".
    std::string ToString() override;

    /// Makes this matrix an element-for-element copy of `source`. When the shapes agree
    /// the current buffer (wrapped or owned) receives the elements; otherwise a new owned
    /// buffer of the source's shape replaces it (a wrapped array is left to its owner).
    /// If that allocation throws, this matrix is unchanged. Above 200 elements the copy
    /// runs on an OpenMP thread team. Always returns 0.
    virtual int Copy(const NMatrix& source);

    /// Sets every element to `value`: 0, or 1 (silently, nothing written) without a buffer.
    virtual int Fill(double value) {
        if (data == nullptr) {
            return 1;
        }
        const std::size_t n = element_count();
        for (std::size_t i = 0; i < n; ++i) {
            data[i] = value;
        }
        return 0;
    }

    /// Reinterprets the buffer as rows x columns without moving any element. Refused
    /// (report, 1, matrix unchanged) when rows * columns differs from the element count.
    virtual int Reshape(int new_rows, int new_columns);

    /// Copies the source's elements into this matrix when the shapes agree; otherwise
    /// writes a report and leaves this matrix unchanged. Either way returns a new copy of
    /// this matrix (by value, with its own buffer), not a reference.
    NMatrix operator=(const NMatrix& source);

    /// this = a + b, element-wise. Any of a and b may be this matrix. 0, or 1 (report,
    /// unchanged) unless this, a and b all have the same shape.
    int Add(const NMatrix& a, const NMatrix& b);
    /// this = a - b, element-wise; as Add.
    int Sub(const NMatrix& a, const NMatrix& b);
    /// this = a x b. Each element sums its products in increasing k from 0.0, one rounding
    /// per product and per addition, so results are reproducible bit for bit. Refused
    /// (report, 1, unchanged) unless this is a.rows x b.columns and a.columns == b.rows.
    /// This matrix may be, or share storage with, a or b.
    int Multi(const NMatrix& a, const NMatrix& b);

    /// Multiplies every element by x in place: element times x, one IEEE multiplication
    /// each, in row-major order.
    void Scalar_Product(double x) { scale_elements(data, element_count(), x); }

    /// New matrices, each owning its buffer, named "NMatrix" with an empty object name.
    /// On a shape mismatch they write a report and return a matrix of the shape given
    /// below with every element 0.0.
    NMatrix operator+(const NMatrix& m) const;  ///< this + m; shape of m on refusal
    NMatrix operator-(const NMatrix& m) const;  ///< this - m; shape of m on refusal
    NMatrix operator*(const NMatrix& m) const;  ///< this x m; rows of this, columns of m

    /// Prints a banner, the description and the elements row by row to standard output.
    /// `per_line` other than -1 (and 0) ends the line after every per_line-th value of a
    /// row except its last. `scientific` sets std::ios_base::scientific on std::cout,
    /// which stays set for the rest of the process.
    void Print(int per_line, bool scientific);
    /// Same as Print(-1, false): each row on one line.
    void Print() { Print(-1, false); }

    double* data = nullptr;  ///< Row-major elements; see the storage states above.
    int rows = 0;            ///< Number of rows.
    int columns = 0;         ///< Number of columns; element (r, c) is data[c + r * columns].
    bool owns_data = false;  ///< True when `data` was allocated by this matrix.

  private:
    /// v[i] * x into v[i] for i < count, by the vectorised loop chosen for this processor.
    static void scale_elements(double* v, std::size_t count, double x);

    /// rows * columns when both are positive, else 0.
    std::size_t element_count() const {
        return rows > 0 && columns > 0
                   ? static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns)
                   : 0;
    }
    bool in_range(int row, int column) const {
        return data != nullptr && row >= 0 && row < rows && column >= 0 && column < columns;
    }
};

/// x * every element of m, as a new matrix.
inline NMatrix operator*(double x, const NMatrix& m) {
    NMatrix result(m.rows, m.columns, nullptr);
    result.Copy(m);
    result.Scalar_Product(x);
    return result;
}

/// Every element of m * x, as a new matrix; the same as x * m.
inline NMatrix operator*(const NMatrix& m, double x) {
    return x * m;
}

}  // namespace Norvalin

#endif  // NORVALIN_NMATRIX_H

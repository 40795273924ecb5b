// SPDX-License-Identifier: MIT
// Norvalin: row and column vectors.
#ifndef NORVALIN_NVECTOR_H
#define NORVALIN_NVECTOR_H

#include <cassert>
#include <cstddef>
#include <vector>

#include "NMatrix.h"

namespace Norvalin {

/// A matrix of one row (orientation code 1) or one column (code 0). It adds no storage:
/// ownership follows NMatrix (a caller's array is wrapped, a null array gives an owned
/// buffer).
///
/// Vector operations see a vector through three rules. Length: `columns` for one row,
/// otherwise `rows`. Element i: data[i] for one row or one column; for a vector given a
/// general r x c shape (by Reshape or Copy), the first column is read and writes are
/// dropped. A vector that holds no elements (rows * columns <= 0) has length 0 and its
/// buffer is never touched.
class NORVALIN_EXPORT NVector : public NMatrix {
  public:
    /// A 0 x 0 vector without a buffer, class name "NVector".
    NVector();

    /// A vector of `length` elements over `array` (wrapped), or over a new owned buffer
    /// when `array` is null: 1 x length for code 1, length x 1 for code 0. Any other code
    /// writes a report at "NVector::NVector" and leaves a 1 x length row vector.
    NVector(int length, int orientation, double* array);

    /// A copy with its own buffer (see NMatrix(const NMatrix&)), class name "NVector".
    NVector(const NVector& source);

    /// Takes over the source's buffer, shape and object name, as NMatrix(NMatrix&&); class
    /// name "NVector". The source is left 0 x 0 without a buffer.
    NVector(NVector&& source) noexcept;

    /// Assignment as NMatrix::operator=: copies only between equal shapes, else reports.
    NVector& operator=(const NVector& source) = default;
    using NMatrix::operator=;

    /// Releases an owned buffer, as ~NMatrix.
    ~NVector() override;

    /// Range copy: source elements start..end (both included) to this vector's elements
    /// pos, pos + 1, and so on. Refused (report, 1, this unchanged) unless 0 <= start < source
    /// length, end < source length, pos >= 0, end - start + 1 fits in an int and
    /// pos + (end - start + 1) <= this length. A range with end < start copies nothing and
    /// returns 0. Overlapping source and target ranges copy as if the whole range were
    /// read first.
    virtual int Copy(const NVector& source, int start, int end, int pos);

    /// Whole copy: NMatrix::Copy, taking the source's shape.
    virtual int Copy(const NVector& source) { return NMatrix::Copy(source); }

    using NMatrix::Copy;

    /// Euclidean length; 0.0 for a vector of length 0. Changes nothing, though it is not
    /// a const member (nor are Cross_Product's and Dot_Product's operand references
    /// const): a const vector is measured with NMatrix::Frobenius_Norm, which gives the
    /// same bits for a row or column vector.
    double Norm();

    /// This vector becomes a x b. Both operands must have length 3; a receiver of one row
    /// or one column needs at least 3 elements (elements past the third are kept). On a
    /// refusal a report at "<class of a>::Cross_Product" is written and nothing changes.
    /// A receiver of general shape is left unchanged without a report. The receiver may
    /// be a or b. The operands are only read.
    void Cross_Product(NVector& a, NVector& b);

    /// Sum of first[i] * second[i] in increasing i from 0.0, for a row vector `first` and
    /// a column vector `second` of equal length. Otherwise writes a report at
    /// "<class of first>::Dot_Product" and returns -1.0 (also a possible product). The
    /// operands are only read.
    static double Dot_Product(NVector& first, NVector& second);

    /// \name Element access, construction from values, the const dot product, exchange
    /// Defined in NVector_values.cpp, or inline here. Open.
    ///@{

    /// A vector of `length` elements, all 0.0, over a new owned buffer: 1 x length for
    /// code 1, length x 1 for code 0; any other code is reported as by
    /// NVector(int, int, double*) and leaves a row vector.
    NVector(int length, int orientation);

    /// A vector holding a copy of `values` over a new owned buffer, oriented as
    /// NVector(int, int); more than INT_MAX values throw std::bad_array_new_length.
    NVector(const std::vector<double>& values, int orientation);

    /// A new owned vector holding a copy of the first `length` elements of `values`, which
    /// the caller keeps; oriented as NVector(int, int). A null `values` gives zeros and,
    /// unless the length is 0, a report at "NVector::NVector" ("The number of values does
    /// not match the shape.").
    static NVector Copy_Of(int length, int orientation, const double* values);

    /// Element i by the vector rules (element (i, 0) of a general shape, where writes
    /// through the reference land too), for reading and writing: `v(2) = 1.5`. Unchecked
    /// in release builds; builds without NDEBUG assert 0 <= i < length.
    double& operator()(int i) {
        assert(i >= 0 && i < view_length());
        return data[element_index(i)];
    }
    /// Element i of a const vector; as operator()(int).
    double operator()(int i) const {
        assert(i >= 0 && i < view_length());
        return data[element_index(i)];
    }
    using NMatrix::operator();

    /// The sum of first[i] * second[i] in increasing i from 0.0 (one rounding per product
    /// and per addition), for any two matrices of equal length by the vector rules,
    /// whatever their orientations: `Dot(x.Transpose(), y)` and two column vectors are
    /// accepted. Unequal lengths: a report at "<class of first>::Dot" ("The lengths of
    /// two vectors are not equal.") and NaN. Two vectors of length 0 give 0.0.
    static double Dot(const NMatrix& first, const NMatrix& second);
    ///@}

  private:
    /// The length by the vector rules.
    int view_length() const;
    /// The offset in `data` of element i by the vector rules.
    std::size_t element_index(int i) const {
        const std::size_t k = static_cast<std::size_t>(i);
        return rows != 1 && columns != 1 ? k * static_cast<std::size_t>(columns) : k;
    }
};

/// Exchanges two vectors as swap(NMatrix&, NMatrix&) does (found by argument-dependent
/// lookup before the generic std::swap, which would copy through operator=).
NORVALIN_EXPORT void swap(NVector& a, NVector& b) noexcept;

}  // namespace Norvalin

#endif  // NORVALIN_NVECTOR_H

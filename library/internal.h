// SPDX-License-Identifier: MIT
// Norvalin internal: the helpers that the class sources share, over the public fields of
// NMatrix (and so of NVector, which adds none). Not installed, not part of the public
// interface; no public header includes it.
#ifndef NORVALIN_INTERNAL_H
#define NORVALIN_INTERNAL_H

#include <algorithm>
#include <climits>
#include <cstddef>
#include <new>

#include "NMatrix.h"
#include "detail/arrays.h"

namespace Norvalin {
namespace internal {

/// rows * columns as a buffer length. A negative count, or one beyond the int range that
/// every index of the library is computed in, throws instead of yielding a short buffer.
inline std::size_t checked_count(int rows, int columns) {
    const long long n = static_cast<long long>(rows) * columns;
    if (n < 0 || n > INT_MAX) {
        throw std::bad_array_new_length();
    }
    return static_cast<std::size_t>(n);
}

/// rows * columns of a matrix whose buffer holds that many elements, or 0.
inline std::size_t stored_count(const NMatrix& m) {
    const long long n = static_cast<long long>(m.rows) * m.columns;
    return m.data != nullptr && n > 0 ? static_cast<std::size_t>(n) : 0;
}

inline bool same_shape(const NMatrix& x, const NMatrix& y) {
    return x.rows == y.rows && x.columns == y.columns;
}

/// True when the element buffers of x and y share at least one element.
inline bool share_storage(const NMatrix& x, const NMatrix& y) {
    return kernels::overlaps(x.data, stored_count(x), y.data, stored_count(y));
}

/// Every element of m set to 0.0, for results whose computation was refused.
inline void zero(NMatrix& m) {
    std::fill_n(m.data, stored_count(m), 0.0);
}

/// Gives m a new owned buffer of new_rows x new_columns, releasing an owned old one.
/// `fill` writes the new buffer before the old one is released, so it may still read
/// the old elements. Allocates first: if that throws, m is unchanged.
template <typename Fill>
void take_new_buffer(NMatrix& m, int new_rows, int new_columns, Fill fill) {
    double* fresh = new double[checked_count(new_rows, new_columns)];
    fill(fresh);
    if (m.owns_data) {
        delete[] m.data;
    }
    m.data = fresh;
    m.owns_data = true;
    m.rows = new_rows;
    m.columns = new_columns;
}

/// The vector rules of NVector (NVector.h), over the fields of a matrix. A general shape
/// is neither one row nor one column.
inline bool is_general_shape(const NMatrix& v) {
    return v.rows != 1 && v.columns != 1;
}

/// Length: `columns` for one row, otherwise `rows`; 0 without elements or buffer.
inline int vector_length(const NMatrix& v) {
    if (v.data == nullptr || static_cast<long long>(v.rows) * v.columns <= 0) {
        return 0;
    }
    const int n = v.rows == 1 ? v.columns : v.rows;
    return n > 0 ? n : 0;
}

/// Element i: data[i] for one row or one column, element (i, 0) of a general shape.
inline double vector_read(const NMatrix& v, int i) {
    return is_general_shape(v) ? v.data[static_cast<std::size_t>(i) * v.columns] : v.data[i];
}

/// Stores value as element i; dropped for a general shape.
inline void vector_write(NMatrix& v, int i, double value) {
    if (!is_general_shape(v)) {
        v.data[i] = value;
    }
}

}  // namespace internal
}  // namespace Norvalin

#endif  // NORVALIN_INTERNAL_H

// SPDX-License-Identifier: MIT
// Norvalin internal: what the file parsers and writers of library/detail/ return. Not
// installed, not part of the public interface.
//
// A parser reads a whole file held in memory (text, size bytes), never past its end, and
// calls `receive` once, after the declared or counted shape has passed its checks, for a
// buffer of rows x columns doubles (rows * columns <= max_elements), which it then fills.
// It returns the first fault it finds and where: a line (1-based) of a text format or a
// byte offset (0-based) of a binary one. A fault found after receive leaves the buffer
// partly written: the caller discards it.
#ifndef NORVALIN_DETAIL_FILE_STATUS_H
#define NORVALIN_DETAIL_FILE_STATUS_H

#include <cstddef>

namespace Norvalin {
namespace kernels {

/// Every way a file can be refused; the messages are in reports.h, in this order.
enum class File_Fault {
    None,
    Open,             // the file cannot be opened for reading
    Read,             // the stream failed while it was read
    Write,            // the output could not be written
    Not_Writable,     // a negative dimension, or elements without a buffer
    Banner,           // Matrix Market: no "%%MatrixMarket matrix" banner
    Banner_Kind,      // Matrix Market: an unsupported format, field or symmetry
    Size_Line,        // Matrix Market: the size line is missing or malformed
    Too_Large,        // the declared shape exceeds the element limit
    Not_Square,       // Matrix Market: a symmetric matrix that is not square
    Too_Short,        // Matrix Market array: fewer bytes than the declared values need
    Number,           // a value that is not a number of the accepted form
    Out_Of_Range,     // a value beyond the double range
    Fields,           // a line without the expected number of fields
    Index,            // Matrix Market coordinate: a row or column outside the shape
    Upper_Entry,      // Matrix Market symmetric: an entry above the diagonal
    Missing_Entries,  // the file ends before the declared entries
    Extra_Entries,    // entries past the declared ones
    Ragged,           // CSV: a row whose count of values differs from the first row's
    Npy_Magic,        // .npy: no magic string
    Npy_Version,      // .npy: a version other than 1.0, 2.0 and 3.0
    Npy_Header,       // .npy: a header that is cut short or is not the expected dictionary
    Npy_Descr,        // .npy: a type other than 8-byte floats
    Npy_Shape,        // .npy: a shape of other than one or two dimensions
    Npy_Truncated,    // .npy: fewer data bytes than the shape declares
    Npy_Trailing      // .npy: more data bytes than the shape declares
};

/// Where a fault was found: nowhere in particular, a line, or a byte offset.
enum class File_Where { None, Line, Byte };

struct File_Status {
    File_Fault fault = File_Fault::None;
    File_Where where = File_Where::None;
    long long position = 0;
};

inline File_Status at_line(File_Fault fault, long long line) {
    return {fault, File_Where::Line, line};
}
inline File_Status at_byte(File_Fault fault, long long byte) {
    return {fault, File_Where::Byte, byte};
}

/// The buffer for rows x columns doubles, owned by the caller; never null.
using Receive = double* (*)(void* context, int rows, int columns);

}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_FILE_STATUS_H

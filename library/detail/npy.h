// SPDX-License-Identifier: MIT
// Norvalin internal: NumPy's .npy format for arrays of 8-byte floats. Not installed, not
// part of the public interface.
//
// Purpose
//   parse_npy reads a matrix from the bytes of a .npy file; format_npy writes one.
//
// Accepted bytes
//   The magic "\x93NUMPY"; the version bytes 1 0, 2 0 or 3 0; the header's length, two
//   bytes (version 1) or four (2 and 3), least significant first; the header: a Python
//   dictionary literal with exactly the keys 'descr', 'fortran_order' and 'shape' in any
//   order (quoted with ' or "), an optional comma after the last item, blanks anywhere
//   between tokens, and then blanks and newlines up to the header's end. 'descr' is
//   '<f8' (little-endian) or '>f8' (big-endian), also spelled '<d' or '>d';
//   'fortran_order' is True or False; 'shape' is a tuple of one or two decimal counts:
//   (n,) is read as an n x 1 column, (r, c) as r x c. Then exactly 8 x r x c data bytes,
//   the elements in C order (row by row) or, with fortran_order True, column by column.
//   Each element's 8 bytes are assembled into a 64-bit word by shifts and reinterpreted
//   as an IEEE double, so the bits (NaN payloads included) are the file's on every host.
//
// Arguments
//   text, size     the whole file; never read past text + size.
//   max_elements   the largest rows * columns accepted.
//   receive        called once, after the header has passed every check and the data
//                  has been found to be exactly as long as the shape declares.
//
// Refusal (the byte offset is given)
//   Npy_Magic; Npy_Version; Npy_Header (cut short, or not the dictionary above);
//   Npy_Descr; Npy_Shape (no dimension, or more than two; a dimension above INT_MAX);
//   Too_Large (more than max_elements elements); Npy_Truncated (at the end of the file);
//   Npy_Trailing (at the first byte past the data).
//
// Order of operations
//   format_npy writes version 1.0 with the header
//   "{'descr': '<f8', 'fortran_order': False, 'shape': (r, c), }", padded with spaces and
//   ended by "\n" so that the data starts at a multiple of 64 bytes, then the elements
//   row by row, each as 8 bytes from the least significant.
#ifndef NORVALIN_DETAIL_NPY_H
#define NORVALIN_DETAIL_NPY_H

#include <cstddef>
#include <string>

#include "file_status.h"

namespace Norvalin {
namespace kernels {

File_Status parse_npy(const char* bytes, std::size_t size, long long max_elements,
                      Receive receive, void* context);

/// Appends rows x columns elements (row-major, rows and columns >= 0) as a .npy file.
void format_npy(const double* data, int rows, int columns, std::string& out);

}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_NPY_H

// SPDX-License-Identifier: MIT
// Norvalin internal: the Matrix Market exchange format, real matrices. Not installed, not
// part of the public interface.
//
// Purpose
//   parse_matrix_market reads a matrix from Matrix Market text; format_matrix_market
//   writes one.
//
// Accepted text
//   Line 1, the banner: "%%MatrixMarket matrix <format> <field> <symmetry>", words
//   separated by blanks, compared without regard to case: format "array" or
//   "coordinate"; field "real", "double" or "integer" (each value read as a double), or
//   "pattern" (coordinate only: every entry is 1.0); symmetry "general" or "symmetric".
//   Then any number of comment lines (starting with '%') and blank lines, here and
//   anywhere below. Then the size line: "rows columns" (array) or "rows columns entries"
//   (coordinate), each a decimal count of at most 10 digits, rows and columns at most
//   INT_MAX. Then the entries, one per line:
//     array: one value per line, column by column (column-major); symmetric: the lower
//       triangle only, diagonal included, column by column, mirrored above the diagonal;
//     coordinate: "row column value" ("row column" for pattern), 1-based; the elements
//       not given are 0.0; a position given more than once receives the sum of its values
//       added to 0.0 in file order (so an entry -0.0 reads as 0.0); symmetric: only
//       entries on or below the diagonal, each mirrored.
//   Values are numbers as text_numbers.h accepts them; lines end with "\n" or "\r\n".
//
// Arguments
//   text, size     the whole file; never read past text + size.
//   max_elements   the largest rows * columns accepted.
//   receive        called once, after the size line has passed every check (and, for an
//                  array, after the text has been found long enough to hold the declared
//                  values, two bytes each at least).
//
// Refusal (the line is given)
//   Banner, Banner_Kind (line 1); Size_Line; Too_Large (rows * columns above
//   max_elements); Not_Square (symmetric); Too_Short (array, at the size line); Fields (a
//   line without the expected number of fields); Number, Out_Of_Range; Index (a row or
//   column outside the shape); Upper_Entry;
//   Missing_Entries (at the line past the last); Extra_Entries.
//
// Order of operations
//   format_matrix_market writes "%%MatrixMarket matrix array real general", the line
//   "rows columns", then every element column by column, each on its own line with
//   append_double's 17 significant digits.
#ifndef NORVALIN_DETAIL_MATRIX_MARKET_H
#define NORVALIN_DETAIL_MATRIX_MARKET_H

#include <cstddef>
#include <string>

#include "file_status.h"

namespace Norvalin {
namespace kernels {

File_Status parse_matrix_market(const char* text, std::size_t size, long long max_elements,
                                Receive receive, void* context);

/// Appends rows x columns elements (row-major, rows and columns >= 0) in the array format.
void format_matrix_market(const double* data, int rows, int columns, std::string& out);

}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_MATRIX_MARKET_H

// SPDX-License-Identifier: MIT
// Norvalin internal: comma-separated values. Not installed, not part of the public
// interface.
//
// Purpose
//   parse_csv reads a matrix from CSV text; format_csv writes one.
//
// Accepted text
//   One row per line; lines end with "\n" or "\r\n", and the last line's end is optional
//   (a text ending in "\n" has no empty row after it). A line holds its values separated
//   by commas, each value a number as text_numbers.h accepts it, with optional spaces and
//   tabs around it. An empty line is a row of no values. Every row must hold as many
//   values as the first; an empty text is 0 x 0. No header line, no quoting.
//
// Arguments
//   text, size     the whole file; never read past text + size.
//   max_elements   the largest rows * columns accepted.
//   receive        called once with the counted shape, after the whole text has been
//                  checked: nothing is allocated for a text that is refused.
//
// Refusal (the line is given)
//   Number, Out_Of_Range: a field that is not an accepted number; Ragged: a row whose count
//   of values differs from the first row's; Too_Large (no line): more than INT_MAX rows or
//   columns, or more than max_elements elements.
//
// Order of operations
//   The text is read twice: once to check it and count its shape, once to store each value
//   at its row-major place. format_csv writes each row's values (append_double) joined by
//   ",", each row ended by "\n"; a matrix of 0 rows is the empty text.
#ifndef NORVALIN_DETAIL_CSV_H
#define NORVALIN_DETAIL_CSV_H

#include <cstddef>
#include <string>

#include "file_status.h"

namespace Norvalin {
namespace kernels {

File_Status parse_csv(const char* text, std::size_t size, long long max_elements,
                      Receive receive, void* context);

/// Appends rows x columns elements (row-major, rows and columns >= 0) as CSV to out.
void format_csv(const double* data, int rows, int columns, std::string& out);

}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_CSV_H

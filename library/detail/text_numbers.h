// SPDX-License-Identifier: MIT
// Norvalin internal: doubles to and from text for the text file formats, independent of
// the locale. Not installed, not part of the public interface.
//
// Purpose
//   parse_double reads one field; append_double writes one value.
//
// Accepted numbers
//   An optional sign, then decimal digits with an optional '.', and an optional exponent
//   (e or E, optional sign, digits); or "inf", "infinity", "nan" (any case), "nan(...)"
//   with an optional sign. Nothing else: no hexadecimal, no leading or trailing blanks,
//   no thousands separators, no decimal comma. The value is the correctly rounded double
//   (std::from_chars); a NaN reads as the quiet NaN of its sign, its payload dropped.
//
// Written numbers
//   17 significant digits as "%.17g" writes them in the C locale (std::to_chars), so every
//   finite double reads back as itself, -0.0 included; infinities as "inf" and "-inf";
//   a NaN as "nan" or "-nan" by its sign.
//
// Refusal
//   parse_double returns Number for a field that is not of the accepted form and
//   Out_Of_Range for one whose value lies beyond the largest double or is a non-zero
//   number below the smallest subnormal.
#ifndef NORVALIN_DETAIL_TEXT_NUMBERS_H
#define NORVALIN_DETAIL_TEXT_NUMBERS_H

#include <string>

#include "file_status.h"

namespace Norvalin {
namespace kernels {

/// Reads the double spelled by [first, last) into value; None on success.
File_Fault parse_double(const char* first, const char* last, double& value);

/// Appends x with 17 significant digits to out.
void append_double(std::string& out, double x);

/// Reads a non-negative decimal integer of at most 10 digits spelled by [first, last).
bool parse_count(const char* first, const char* last, long long& value);

/// True for a space, a tab, a carriage return, a vertical tab or a form feed.
inline bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_TEXT_NUMBERS_H

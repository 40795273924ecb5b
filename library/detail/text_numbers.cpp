// SPDX-License-Identifier: MIT
// Norvalin internal: doubles to and from text, independent of the locale (std::from_chars
// and std::to_chars); the accepted forms are in text_numbers.h.
#include "text_numbers.h"

#include <charconv>
#include <system_error>

namespace Norvalin {
namespace kernels {

// Turns character ranges into doubles or counts and doubles back into text. Both readers judge the
// whole range and assign value only on success, so a refused field leaves the caller's variable as
// it was. The functions share no state.
File_Fault parse_double(const char* first, const char* last, double& value) {
    const char* start = first;
    if (start != last && *start == '+') {
        ++start;  // std::from_chars takes '-' only
        // Without this test "+-5" would be accepted, because from_chars would read the "-5" after
        // the plus.
        if (start != last && *start == '-') {
            return File_Fault::Number;
        }
    }
    if (start == last) {
        return File_Fault::Number;
    }
    double parsed = 0.0;
    const std::from_chars_result r = std::from_chars(start, last, parsed);
    // "1e999" is out of range, but "1e999x" stops before last and falls through to Number.
    if (r.ec == std::errc::result_out_of_range && r.ptr == last) {
        return File_Fault::Out_Of_Range;
    }
    if (r.ec != std::errc() || r.ptr != last) {
        return File_Fault::Number;
    }
    value = parsed;
    return File_Fault::None;
}

void append_double(std::string& out, double x) {
    // The longest text is 24 characters: sign, 17 digits, point and "e-308".
    char text[40];
    const std::to_chars_result r =
        std::to_chars(text, text + sizeof text, x, std::chars_format::general, 17);
    out.append(text, r.ptr);
}

bool parse_count(const char* first, const char* last, long long& value) {
    // Ten digits reach at most 9999999999, so n cannot overflow below.
    if (first == last || last - first > 10) {
        return false;
    }
    long long n = 0;
    for (const char* p = first; p != last; ++p) {
        if (*p < '0' || *p > '9') {
            return false;
        }
        n = n * 10 + (*p - '0');
    }
    value = n;
    return true;
}

}  // namespace kernels
}  // namespace Norvalin

// SPDX-License-Identifier: MIT
// Norvalin internal: comma-separated values, as csv.h specifies them.
#include "csv.h"

#include <climits>

#include "text_numbers.h"

namespace Norvalin {
namespace kernels {

namespace {

/// Reads the line [first, last) without its "\r": its values are parsed and, when out is not
/// null, stored from out. Returns the count of values, or -1 with the fault in `fault`.
long long read_line(const char* first, const char* last, double* out, File_Fault& fault) {
    // The test for an empty line must come first, because last[-1] would otherwise lie before the
    // line.
    if (first != last && last[-1] == '\r') {
        --last;
    }
    // A line of blanks alone does not stop here: it goes on as one field that is empty after
    // trimming.
    if (first == last) {
        return 0;
    }
    long long count = 0;
    const char* field = first;
    // The exit test comes after the field is parsed, so a trailing comma yields one more, empty
    // field: "1,2," has three.
    for (;;) {
        const char* end = field;
        while (end != last && *end != ',') {
            ++end;
        }
        const char* a = field;
        const char* b = end;
        // Neither end passes the other, so a field of blanks shrinks to an empty range.
        while (a != b && (*a == ' ' || *a == '\t')) {
            ++a;
        }
        while (b != a && (b[-1] == ' ' || b[-1] == '\t')) {
            --b;
        }
        double value = 0.0;
        fault = parse_double(a, b, value);
        if (fault != File_Fault::None) {
            return -1;
        }
        if (out != nullptr) {
            out[count] = value;
        }
        ++count;
        if (end == last) {
            return count;
        }
        field = end + 1;
    }
}

/// Calls line(first, last, number) for each line of the text, in order, until it
/// returns false.
template <typename Line>
void each_line(const char* text, std::size_t size, Line line) {
    const char* p = text;
    const char* end = text + size;
    long long number = 1;
    while (p != end) {
        const char* stop = p;
        while (stop != end && *stop != '\n') {
            ++stop;
        }
        if (!line(p, stop, number)) {
            return;
        }
        ++number;
        // The newline is stepped over only when there is one, so p lands exactly on end. "a\n\nb"
        // gives the lines "a", "" and "b"; "a\n" gives just "a".
        p = stop == end ? end : stop + 1;
    }
}

}  // namespace

File_Status parse_csv(const char* text, std::size_t size, long long max_elements,
                      Receive receive, void* context) {
    File_Status status;
    long long rows = 0;
    long long columns = 0;
    each_line(text, size, [&](const char* first, const char* last, long long number) {
        File_Fault fault = File_Fault::None;
        const long long count = read_line(first, last, nullptr, fault);
        if (count < 0) {
            status = at_line(fault, number);
            return false;
        }
        // The first line sets the width for all later ones, even when it is empty and the width is
        // 0.
        if (rows == 0) {
            columns = count;
        } else if (count != columns) {
            status = at_line(File_Fault::Ragged, number);
            return false;
        }
        ++rows;
        return true;
    });
    if (status.fault != File_Fault::None) {
        return status;
    }
    // The order of the tests matters: once both counts are at most INT_MAX, their product fits in
    // a long long.
    if (rows > INT_MAX || columns > INT_MAX || rows * columns > max_elements) {
        return {File_Fault::Too_Large, File_Where::None, 0};
    }
    double* out = receive(context, static_cast<int>(rows), static_cast<int>(columns));
    long long row = 0;
    each_line(text, size, [&](const char* first, const char* last, long long) {
        File_Fault fault = File_Fault::None;
        // Fault and count are ignored because the first pass has already accepted this same text;
        // row * columns is the row's place in the row-major result.
        read_line(first, last, out + row * columns, fault);
        ++row;
        return true;
    });
    return status;
}

void format_csv(const double* data, int rows, int columns, std::string& out) {
    // The long long indices keep i * columns + j from overflowing an int on large matrices.
    for (long long i = 0; i < rows; ++i) {
        for (long long j = 0; j < columns; ++j) {
            // With no columns a row is just its newline, which parse_csv reads back as a row of no
            // values.
            if (j != 0) {
                out += ',';
            }
            append_double(out, data[i * columns + j]);
        }
        out += '\n';
    }
}

}  // namespace kernels
}  // namespace Norvalin

// SPDX-License-Identifier: MIT
// Norvalin internal: the Matrix Market format, as matrix_market.h specifies it.
#include "matrix_market.h"

#include <climits>
#include <cstring>

#include "text_numbers.h"

namespace Norvalin {
namespace kernels {

namespace {

/// The blank-separated fields of one line: the first kMax of them, and their count.
struct Fields {
    // The banner is the longest line the parser accepts, with five words; size lines and entries
    // need at most three.
    static constexpr int kMax = 5;
    const char* first[kMax];
    const char* last[kMax];
    // May exceed kMax: a line of seven fields gives 7 with five stored. Callers therefore compare
    // it with the exact number they expect before they use first and last.
    int count = 0;
};

/// Hands out the lines of the text one by one, with their numbers (from 1).
class Lines {
  public:
    Lines(const char* text, std::size_t size) : p_(text), end_(text + size) {}

    /// The fields of the next line; false at the end of the text.
    bool next(Fields& f) {
        // Text that ends in a newline yields no extra empty line after it: "a\n" is one line.
        if (p_ == end_) {
            return false;
        }
        // Not reached at the end of the text, so number() then still names the last line, and
        // callers add 1 to report a missing one.
        ++number_;
        f.count = 0;
        const char* q = p_;
        while (q != end_ && *q != '\n') {
            while (q != end_ && *q != '\n' && is_blank(*q)) {
                ++q;
            }
            if (q == end_ || *q == '\n') {
                break;
            }
            const char* start = q;
            while (q != end_ && *q != '\n' && !is_blank(*q)) {
                ++q;
            }
            if (f.count < Fields::kMax) {
                f.first[f.count] = start;
                f.last[f.count] = q;
            }
            ++f.count;
        }
        // Steps over the newline, but a last line without one leaves p_ at end_, never past it.
        p_ = q == end_ ? end_ : q + 1;
        return true;
    }

    /// The next line that is neither blank nor a comment; false at the end of the text.
    bool next_entry(Fields& f) {
        while (next(f)) {
            // The count is tested first because a blank line leaves first[0] unset.
            if (f.count != 0 && *f.first[0] != '%') {
                return true;
            }
        }
        return false;
    }

    long long number() const { return number_; }
    std::size_t left() const { return static_cast<std::size_t>(end_ - p_); }

  private:
    const char* p_;
    const char* end_;
    long long number_ = 0;
};

// Only the text is folded to lower case, so word must be given in lower case. Comparing lengths
// first keeps the loop inside the field.
bool same_word(const char* first, const char* last, const char* word) {
    const std::size_t n = std::strlen(word);
    if (static_cast<std::size_t>(last - first) != n) {
        return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const char c = first[i] >= 'A' && first[i] <= 'Z' ? static_cast<char>(first[i] + 32)
                                                            : first[i];
        if (c != word[i]) {
            return false;
        }
    }
    return true;
}

bool field_is(const Fields& f, int i, const char* word) {
    return same_word(f.first[i], f.last[i], word);
}

struct Banner {
    bool coordinate = false;
    bool pattern = false;
    bool symmetric = false;
};

// The flags in b are set before the words are checked, so they mean something only when None is
// returned.
File_Fault read_banner(const Fields& f, Banner& b) {
    if (f.count < 2 || !field_is(f, 0, "%%matrixmarket") || !field_is(f, 1, "matrix")) {
        return File_Fault::Banner;
    }
    if (f.count != 5) {
        return File_Fault::Banner_Kind;
    }
    b.coordinate = field_is(f, 2, "coordinate");
    b.pattern = field_is(f, 3, "pattern");
    b.symmetric = field_is(f, 4, "symmetric");
    const bool format = b.coordinate || field_is(f, 2, "array");
    const bool field = b.pattern || field_is(f, 3, "real") || field_is(f, 3, "double") ||
                       field_is(f, 3, "integer");
    const bool symmetry = b.symmetric || field_is(f, 4, "general");
    // An array lists nothing but values and a pattern has none, so the two together are refused.
    if (!format || !field || !symmetry || (b.pattern && !b.coordinate)) {
        return File_Fault::Banner_Kind;
    }
    return File_Fault::None;
}

/// Reads a 1-based index of at most `limit` from field i.
bool read_index(const Fields& f, int i, long long limit, long long& index) {
    return parse_count(f.first[i], f.last[i], index) && index >= 1 && index <= limit;
}

File_Status read_array(Lines& lines, const Banner& b, long long rows, long long columns,
                       double* out) {
    Fields f;
    // Without this, a size line such as "0 2000000000" would step through every empty column.
    const long long used_columns = rows > 0 ? columns : 0;  // 0 x n: no column is visited
    for (long long j = 0; j < used_columns; ++j) {
        for (long long i = b.symmetric ? j : 0; i < rows; ++i) {
            if (!lines.next_entry(f)) {
                return at_line(File_Fault::Missing_Entries, lines.number() + 1);
            }
            if (f.count != 1) {
                return at_line(File_Fault::Fields, lines.number());
            }
            double v = 0.0;
            const File_Fault fault = parse_double(f.first[0], f.last[0], v);
            if (fault != File_Fault::None) {
                return at_line(fault, lines.number());
            }
            // The file runs down the columns while out is row-major: in a 2 x 3 matrix the third
            // value has i = 0, j = 1 and lands in out[1].
            out[i * columns + j] = v;
            if (b.symmetric) {
                out[j * columns + i] = v;
            }
        }
    }
    return {};
}

File_Status read_coordinate(Lines& lines, const Banner& b, long long rows, long long columns,
                            long long entries, double* out) {
    // Entries are added, not assigned, so every element must start from zero.
    for (long long k = 0; k < rows * columns; ++k) {
        out[k] = 0.0;
    }
    Fields f;
    const int expected = b.pattern ? 2 : 3;
    for (long long k = 0; k < entries; ++k) {
        if (!lines.next_entry(f)) {
            return at_line(File_Fault::Missing_Entries, lines.number() + 1);
        }
        if (f.count != expected) {
            return at_line(File_Fault::Fields, lines.number());
        }
        long long i = 0;
        long long j = 0;
        // Past this check 1 <= i <= rows and 1 <= j <= columns, which keeps the writes below
        // inside out. With no rows or no columns every entry fails here.
        if (!read_index(f, 0, rows, i) || !read_index(f, 1, columns, j)) {
            return at_line(File_Fault::Index, lines.number());
        }
        // If both triangles were accepted, a file listing (2,1) and (1,2) would add both values to
        // each of the two elements.
        if (b.symmetric && j > i) {
            return at_line(File_Fault::Upper_Entry, lines.number());
        }
        double v = 1.0;
        if (!b.pattern) {
            const File_Fault fault = parse_double(f.first[2], f.last[2], v);
            if (fault != File_Fault::None) {
                return at_line(fault, lines.number());
            }
        }
        // With four columns, entry "2 3" goes to 1 * 4 + 2 = 6.
        out[(i - 1) * columns + (j - 1)] += v;
        // A diagonal entry is its own mirror and would be added twice.
        if (b.symmetric && i != j) {
            out[(j - 1) * columns + (i - 1)] += v;
        }
    }
    return {};
}

}  // namespace

// Faults in the size line return before receive is called; faults in the entries come after it,
// when out may already be partly filled.
File_Status parse_matrix_market(const char* text, std::size_t size, long long max_elements,
                                Receive receive, void* context) {
    Lines lines(text, size);
    Fields f;
    Banner b;
    // Uses next, since next_entry would skip the banner as a comment: it too starts with '%'.
    if (!lines.next(f)) {
        return at_line(File_Fault::Banner, 1);
    }
    const File_Fault banner = read_banner(f, b);
    if (banner != File_Fault::None) {
        return at_line(banner, 1);
    }
    if (!lines.next_entry(f)) {
        return at_line(File_Fault::Size_Line, lines.number() + 1);
    }
    const long long size_line = lines.number();
    long long sizes[3] = {0, 0, 0};
    const int expected = b.coordinate ? 3 : 2;
    bool ok = f.count == expected;
    for (int k = 0; ok && k < expected; ++k) {
        ok = parse_count(f.first[k], f.last[k], sizes[k]);
    }
    // Bounding both sizes here keeps their product below 2^62, so it cannot overflow, and makes
    // the casts to int exact. The entry count has no such bound; its loop stops when the lines run
    // out.
    if (!ok || sizes[0] > INT_MAX || sizes[1] > INT_MAX) {
        return at_line(File_Fault::Size_Line, size_line);
    }
    const long long rows = sizes[0];
    const long long columns = sizes[1];
    if (rows * columns > max_elements) {
        return at_line(File_Fault::Too_Large, size_line);
    }
    if (b.symmetric && rows != columns) {
        return at_line(File_Fault::Not_Square, size_line);
    }
    if (!b.coordinate) {
        const long long values = b.symmetric ? rows * (rows + 1) / 2 : rows * columns;
        // One character and a newline per value, the last newline optional: a symmetric 3 x 3
        // array has 6 values and needs 11 bytes. The test for values > 0 keeps -1 from turning
        // into a huge unsigned number.
        if (values > 0 && static_cast<unsigned long long>(lines.left()) <
                              static_cast<unsigned long long>(2 * values - 1)) {
            return at_line(File_Fault::Too_Short, size_line);
        }
    }
    double* out = receive(context, static_cast<int>(rows), static_cast<int>(columns));
    File_Status status = b.coordinate ? read_coordinate(lines, b, rows, columns, sizes[2], out)
                                      : read_array(lines, b, rows, columns, out);
    // Looked for only after success, so an earlier fault keeps its own line; trailing blank and
    // comment lines pass.
    if (status.fault == File_Fault::None && lines.next_entry(f)) {
        status = at_line(File_Fault::Extra_Entries, lines.number());
    }
    return status;
}

void format_matrix_market(const double* data, int rows, int columns, std::string& out) {
    out += "%%MatrixMarket matrix array real general\n";
    out += std::to_string(rows);
    out += ' ';
    out += std::to_string(columns);
    out += '\n';
    // Testing rows avoids idling through the columns of an empty matrix. The long long counters
    // keep i * columns + j out of int arithmetic.
    for (long long j = 0; rows > 0 && j < columns; ++j) {
        for (long long i = 0; i < rows; ++i) {
            append_double(out, data[i * columns + j]);
            out += '\n';
        }
    }
}

}  // namespace kernels
}  // namespace Norvalin

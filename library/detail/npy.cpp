// SPDX-License-Identifier: MIT
// Norvalin internal: the .npy format, as npy.h specifies it.
#include "npy.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "text_numbers.h"

namespace Norvalin {
namespace kernels {

namespace {

/// The header dictionary's values.
struct Header {
    bool big_endian = false;
    bool fortran = false;
    // A one-dimensional shape fills dims[0] alone; parse_npy then chooses the column count by
    // rank.
    long long dims[2] = {0, 1};
    int rank = 0;
};

/// A cursor over the header's text that never passes its end; `base` is the header's
/// offset in the file, for the byte offsets of faults.
class Cursor {
  public:
    Cursor(const char* first, const char* last, long long base)
        : p_(first), first_(first), last_(last), base_(base) {}

    void blanks() {
        while (p_ != last_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) {
            ++p_;
        }
    }
    /// Takes `c` after blanks.
    bool take(char c) {
        // Blanks stay consumed even when the character does not match, so a following offset()
        // names the offending token rather than the gap before it.
        blanks();
        if (p_ != last_ && *p_ == c) {
            ++p_;
            return true;
        }
        return false;
    }
    bool peek(char c) {
        blanks();
        return p_ != last_ && *p_ == c;
    }
    /// A quoted string, after blanks, into [s, e).
    bool string(const char*& s, const char*& e) {
        // Backslashes have no special meaning: the string ends at the next quote of the kind that
        // opened it. If that quote is missing, the cursor is left at the end of the header.
        blanks();
        if (p_ == last_ || (*p_ != '\'' && *p_ != '"')) {
            return false;
        }
        const char quote = *p_++;
        s = p_;
        while (p_ != last_ && *p_ != quote) {
            ++p_;
        }
        if (p_ == last_) {
            return false;
        }
        e = p_++;
        return true;
    }
    /// A bare word of letters, after blanks.
    bool word(const char* w) {
        blanks();
        const std::size_t n = std::strlen(w);
        // The length test comes first so that memcmp stays inside the header. Only a prefix is
        // compared: "Truest" matches "True" here, and read_header then refuses the "s" because
        // neither a comma nor a brace follows.
        if (static_cast<std::size_t>(last_ - p_) < n || std::memcmp(p_, w, n) != 0) {
            return false;
        }
        p_ += n;
        return true;
    }
    /// A decimal count, after blanks.
    bool count(long long& v) {
        blanks();
        const char* s = p_;
        while (p_ != last_ && *p_ >= '0' && *p_ <= '9') {
            ++p_;
        }
        // A sign or letter ends the run, so parse_count is handed nothing but digits, possibly
        // none.
        return parse_count(s, p_, v);
    }
    bool at_end() {
        blanks();
        return p_ == last_;
    }
    long long offset() const { return base_ + (p_ - first_); }

  private:
    const char* p_;
    const char* first_;
    const char* last_;
    long long base_;
};

bool is(const char* s, const char* e, const char* text) {
    const std::size_t n = std::strlen(text);
    return static_cast<std::size_t>(e - s) == n && std::memcmp(s, text, n) == 0;
}

/// The shape tuple, after its "(": counts separated by commas, an optional last comma.
File_Status read_shape(Cursor& c, Header& h) {
    c.blanks();
    const long long start = c.offset();
    h.rank = 0;
    // In "(5,)" the comma after 5 is taken below and this test then finds the parenthesis, which
    // is how the optional last comma is accepted.
    while (!c.take(')')) {
        long long v = 0;
        if (!c.count(v)) {
            return at_byte(File_Fault::Npy_Header, c.offset());
        }
        // The rank test must precede the store, since dims has two places. The INT_MAX bound lets
        // parse_npy cast both dimensions to int and keeps their product below 2^62, within long
        // long.
        if (h.rank == 2 || v > INT_MAX) {
            return at_byte(File_Fault::Npy_Shape, start);
        }
        h.dims[h.rank++] = v;
        // peek leaves the closing parenthesis for the loop condition to take; two counts without a
        // comma between them are refused.
        if (!c.take(',') && !c.peek(')')) {
            return at_byte(File_Fault::Npy_Header, c.offset());
        }
    }
    if (h.rank == 0) {
        return at_byte(File_Fault::Npy_Shape, start);
    }
    return {};
}

File_Status read_header(Cursor& c, Header& h) {
    if (!c.take('{')) {
        return at_byte(File_Fault::Npy_Header, c.offset());
    }
    bool seen[3] = {false, false, false};
    while (!c.take('}')) {
        const char* s = nullptr;
        const char* e = nullptr;
        c.blanks();
        // Offsets are noted after the blanks and before the token is read, so a fault found later
        // still points at the token's first byte.
        const long long key_at = c.offset();
        if (!c.string(s, e) || !c.take(':')) {
            return at_byte(File_Fault::Npy_Header, c.offset());
        }
        const int key = is(s, e, "descr") ? 0 : is(s, e, "fortran_order") ? 1 : is(s, e, "shape") ? 2 : -1;
        // The test for an unknown key comes first, because -1 must not index seen. A repeated key
        // is refused rather than overriding the earlier value.
        if (key < 0 || seen[key]) {
            return at_byte(File_Fault::Npy_Header, key_at);
        }
        seen[key] = true;
        c.blanks();
        const long long value_at = c.offset();
        if (key == 0) {
            if (!c.string(s, e)) {
                return at_byte(File_Fault::Npy_Header, value_at);
            }
            if (!is(s, e, "<f8") && !is(s, e, ">f8") && !is(s, e, "<d") && !is(s, e, ">d")) {
                return at_byte(File_Fault::Npy_Descr, value_at);
            }
            // The check above admits only strings that begin with '<' or '>', so the first
            // character decides the byte order.
            h.big_endian = *s == '>';
        } else if (key == 1) {
            if (c.word("True")) {
                h.fortran = true;
            } else if (!c.word("False")) {
                return at_byte(File_Fault::Npy_Header, value_at);
            }
        } else {
            if (!c.take('(')) {
                return at_byte(File_Fault::Npy_Header, value_at);
            }
            const File_Status shape = read_shape(c, h);
            if (shape.fault != File_Fault::None) {
                return shape;
            }
        }
        if (!c.take(',') && !c.peek('}')) {
            return at_byte(File_Fault::Npy_Header, c.offset());
        }
    }
    // at_end skips the padding blanks and the newline, so text after the closing brace is a fault.
    if (!seen[0] || !seen[1] || !seen[2] || !c.at_end()) {
        return at_byte(File_Fault::Npy_Header, c.offset());
    }
    return {};
}

std::uint64_t byte_at(const char* p, int k) {
    // Going through unsigned char avoids sign extension: where char is signed, a byte 0xF0 would
    // otherwise widen to a word with its upper 56 bits set and spoil the OR in the callers.
    return static_cast<std::uint64_t>(static_cast<unsigned char>(p[k]));
}

double decode(const char* p, bool big_endian) {
    std::uint64_t w = 0;
    for (int k = 0; k < 8; ++k) {
        // For 1.0, whose word is 0x3FF0000000000000, a big-endian file begins 3F F0: byte 0 is
        // shifted by 56 and byte 1 by 48. In a little-endian file the same two bytes come last, as
        // k = 7 and k = 6, and get the same shifts.
        w |= byte_at(p, k) << (8 * (big_endian ? 7 - k : k));
    }
    double x;
    std::memcpy(&x, &w, sizeof x);  // an integer's value into a double's bits: host order alike
    return x;
}

void encode(double x, std::string& out) {
    std::uint64_t w;
    std::memcpy(&w, &x, sizeof w);
    for (int k = 0; k < 8; ++k) {
        out += static_cast<char>((w >> (8 * k)) & 0xFF);
    }
}

}  // namespace

File_Status parse_npy(const char* bytes, std::size_t size, long long max_elements,
                      Receive receive, void* context) {
    static const char kMagic[] = "\x93NUMPY";
    for (std::size_t k = 0; k < 6; ++k) {
        // A file shorter than the magic is reported at the first missing byte, and the size test
        // keeps that byte from being read.
        if (k >= size || bytes[k] != kMagic[k]) {
            return at_byte(File_Fault::Npy_Magic, static_cast<long long>(k));
        }
    }
    if (size < 8 || (bytes[6] != 1 && bytes[6] != 2 && bytes[6] != 3) || bytes[7] != 0) {
        return at_byte(File_Fault::Npy_Version, 6);
    }
    const std::size_t length_bytes = bytes[6] == 1 ? 2 : 4;
    if (size < 8 + length_bytes) {
        return at_byte(File_Fault::Npy_Header, 8);
    }
    std::uint64_t header_length = 0;
    for (std::size_t k = 0; k < length_bytes; ++k) {
        header_length |= byte_at(bytes + 8, static_cast<int>(k)) << (8 * k);
    }
    const std::size_t header_start = 8 + length_bytes;
    // The size check above keeps this subtraction from wrapping. Passing this test puts data_start
    // at or before size, which the cursor's end and the data length below rely on.
    if (header_length > size - header_start) {
        return at_byte(File_Fault::Npy_Header, 8);
    }
    const std::size_t data_start = header_start + static_cast<std::size_t>(header_length);
    Cursor c(bytes + header_start, bytes + data_start, static_cast<long long>(header_start));
    Header h;
    const File_Status header = read_header(c, h);
    if (header.fault != File_Fault::None) {
        return header;
    }
    const long long rows = h.dims[0];
    const long long columns = h.rank == 2 ? h.dims[1] : 1;
    const long long count = rows * columns;
    if (count > max_elements) {
        return at_byte(File_Fault::Too_Large, static_cast<long long>(header_start));
    }
    const std::size_t data = size - data_start;
    const unsigned long long needed = static_cast<unsigned long long>(count) * 8;
    if (data < needed) {
        return at_byte(File_Fault::Npy_Truncated, static_cast<long long>(size));
    }
    if (data > needed) {
        return at_byte(File_Fault::Npy_Trailing, static_cast<long long>(data_start + needed));
    }
    // Nothing is handed to the receiver until the header, the element limit and the exact data
    // length have passed. A shape such as (0, 3) still reaches this call, but no element is
    // written.
    double* out = receive(context, static_cast<int>(rows), static_cast<int>(columns));
    const char* p = bytes + data_start;
    for (long long k = 0; k < count; ++k, p += 8) {
        // Column-by-column data is transposed into rows on the way: with 2 rows and 3 columns, k =
        // 3 is row 1, column 1 and goes to 1 * 3 + 1 = 4. A zero row count cannot reach the
        // division, because count is then 0.
        const long long target = h.fortran ? (k % rows) * columns + k / rows : k;
        out[target] = decode(p, h.big_endian);
    }
    return {};
}

void format_npy(const double* data, int rows, int columns, std::string& out) {
    std::string header = "{'descr': '<f8', 'fortran_order': False, 'shape': (" +
                         std::to_string(rows) + ", " + std::to_string(columns) + "), }";
    // The 10 covers magic, version and length bytes, the 1 the newline added below. A 3 x 4 matrix
    // has 59 characters of dictionary, making 70, so 58 spaces bring the total to 128.
    while ((10 + header.size() + 1) % 64 != 0) {
        header += ' ';
    }
    header += '\n';
    out += "\x93NUMPY";
    out += '\x01';
    // The zero byte is appended as a char, since a C string would end at it and add nothing.
    out += '\x00';
    // The length is taken after padding and newline, low byte first: 118 in the 3 x 4 case, stored
    // as 0x76 0x00.
    out += static_cast<char>(header.size() & 0xFF);
    out += static_cast<char>((header.size() >> 8) & 0xFF);
    out += header;
    // Widening before the multiplication keeps the element count from overflowing int.
    const long long n = static_cast<long long>(rows) * columns;
    for (long long k = 0; k < n; ++k) {
        encode(data[k], out);
    }
}

}  // namespace kernels
}  // namespace Norvalin

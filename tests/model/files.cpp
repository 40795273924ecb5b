// SPDX-License-Identifier: MIT
// Reference model: the bytes that the file writers write, and the readers' reports.
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "operations.h"
#include "texts.h"

namespace norvalin_model {

namespace {

/// "%.17g" of x, with the C library's decimal point forced to '.'.
std::string digits(double x) {
    // 17 significant digits are enough to read the same double back. The longest results, such as
    // -2.2250738585072014e-308, have 24 characters and fit easily.
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", x);
    std::string s = text;
    const char* point = std::localeconv()->decimal_point;
    if (std::strcmp(point, ".") != 0) {
        // The locale's point may be longer than one byte, so its own length is replaced. With a
        // comma, 0.5 prints as "0,5" and becomes "0.5"; 3 has no point and stays as it is.
        const std::size_t at = s.find(point);
        if (at != std::string::npos) {
            s.replace(at, std::strlen(point), ".");
        }
    }
    return s;
}

// Elements are in row order: with 3 columns, row 1 and column 2 is element 1 * 3 + 2 = 5.
double at(const std::vector<double>& e, long long columns, long long i, long long j) {
    return e[static_cast<std::size_t>(i * columns + j)];
}

}  // namespace

// The comma goes before each value but the first, so no line ends in one. A row without columns
// still gives its newline: 2 x 0 is two empty lines.
std::string csv_text(long long rows, long long columns, const std::vector<double>& elements) {
    std::string s;
    for (long long i = 0; i < rows; ++i) {
        for (long long j = 0; j < columns; ++j) {
            s += (j == 0 ? "" : ",") + digits(at(elements, columns, i, j));
        }
        s += "\n";
    }
    return s;
}

std::string matrix_market_text(long long rows, long long columns,
                               const std::vector<double>& elements) {
    std::string s = "%%MatrixMarket matrix array real general\n" + std::to_string(rows) + " " +
                    std::to_string(columns) + "\n";
    // The format lists an array column by column, while elements is in row order: 1 2 3 4 as 2 x 2
    // comes out as 1, 3, 2, 4.
    for (long long j = 0; rows > 0 && j < columns; ++j) {
        for (long long i = 0; i < rows; ++i) {
            s += digits(at(elements, columns, i, j)) + "\n";
        }
    }
    return s;
}

std::string npy_bytes(long long rows, long long columns, const std::vector<double>& elements) {
    std::string header = "{'descr': '<f8', 'fortran_order': False, 'shape': (" +
                         std::to_string(rows) + ", " + std::to_string(columns) + "), }";
    // The data starts at a multiple of 64: 10 bytes before the header, "\n" ending it.
    header.append((64 - (10 + header.size() + 1) % 64) % 64, ' ');
    // For 3 x 4 the dictionary has 59 characters, so 58 spaces and this newline make 118, and the
    // data starts at byte 128.
    header += "\n";
    // The explicit length keeps the final zero byte, which would otherwise end the string.
    std::string s("\x93NUMPY\x01\x00", 8);
    // The header length takes two bytes, low byte first: 118 gives 118 and 0.
    s += static_cast<char>(header.size() % 256);
    s += static_cast<char>(header.size() / 256);
    s += header;
    for (const double x : elements) {
        std::uint64_t w = 0;
        std::memcpy(&w, &x, sizeof w);
        // Dividing the bit pattern gives the low byte first on any host, as '<f8' demands: 1.0
        // becomes six zero bytes, then F0 and 3F.
        for (int k = 0; k < 8; ++k) {
            s += static_cast<char>(static_cast<unsigned char>(w % 256));
            w /= 256;
        }
    }
    return s;
}

std::string file_report(const std::string& class_name, const std::string& operation,
                        const std::string& where, File_Fault fault) {
    static const char* const messages[] = {
        "The file cannot be opened for reading.",
        "The input could not be read.",
        "The output could not be written.",
        "The matrix has a negative dimension or no buffer for its elements.",
        "The first line is not a \"%%MatrixMarket matrix\" banner.",
        "The banner names a format, field or symmetry that is not read.",
        "The size line is missing or malformed.",
        "The declared shape holds more elements than the reader accepts.",
        "A symmetric matrix must be square.",
        "The file is too short for the declared number of values.",
        "A value is not a number.",
        "A value is beyond the range of double.",
        "The line does not hold the expected number of fields.",
        "An entry's row or column is outside the matrix.",
        "A symmetric matrix's entry lies above the diagonal.",
        "The file ends before all declared entries.",
        "The file holds more entries than declared.",
        "The row does not hold as many values as the first row.",
        "The file does not start with the .npy magic string.",
        "The .npy version is not 1.0, 2.0 or 3.0.",
        "The .npy header is cut short or is not the expected dictionary.",
        "The element type is not an 8-byte float ('<f8' or '>f8').",
        "The shape must have one or two dimensions, each at most 2147483647.",
        "The file ends before the data that the shape declares.",
        "The file holds bytes past the data that the shape declares."};
    // The fault's number is the index, so the table must keep the order of File_Fault and gain an
    // entry with each new fault.
    const std::string message = messages[static_cast<int>(fault)];
    return report(location(class_name, operation), where.empty() ? message : where + ": " + message);
}

}  // namespace norvalin_model

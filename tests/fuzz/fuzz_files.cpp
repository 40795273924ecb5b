// SPDX-License-Identifier: MIT
// libFuzzer harness of the file readers: the first byte picks the format (Matrix Market,
// CSV or .npy, by its value modulo 3) and the element limit (one of four, by its value
// divided by 3, modulo 4); the rest of the input is the file, read from memory by the
// stream form. Checks: the status is 0 or 1; a refusal writes exactly one report and
// leaves the receiver (a wrapped caller's array) exactly as it was; an acceptance writes
// none, gives a shape within the limit, and writes back, in the same format, the bytes
// that the reference model writes for those elements, which read again give the same
// elements (a text format keeps a NaN's sign, not its payload). Memory faults are left to
// the sanitizers: the readers never read outside the input's buffer.
#include <NMatrix.h>

#include "model/operations.h"
#include "model/texts.h"
#include "support/bits.h"
#include "support/capture.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

using Norvalin::NMatrix;
namespace model = norvalin_model;

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "check failed: %s\n", what);
    std::abort();
}
void check(bool ok, const char* what) {
    if (!ok) {
        fail(what);
    }
}

int read(int format, NMatrix& m, const std::string& bytes, int limit) {
    std::istringstream in(bytes);
    return format == 0 ? m.Read_Matrix_Market(in, limit)
                       : format == 1 ? m.Read_CSV(in, limit) : m.Read_Npy(in, limit);
}

std::string write(int format, const NMatrix& m) {
    std::ostringstream out;
    const int status =
        format == 0 ? m.Write_Matrix_Market(out) : format == 1 ? m.Write_CSV(out) : m.Write_Npy(out);
    check(status == 0, "an accepted matrix is written");
    return out.str();
}

std::vector<double> elements(const NMatrix& m) {
    const long long n = static_cast<long long>(m.rows) * m.columns;
    return n > 0 ? std::vector<double>(m.data, m.data + n) : std::vector<double>();
}

bool same(const std::vector<double>& x, const std::vector<double>& y, bool text) {
    if (x.size() != y.size()) {
        return false;
    }
    for (std::size_t k = 0; k < x.size(); ++k) {
        const double a = text && std::isnan(x[k]) ? std::copysign(NAN, x[k]) : x[k];
        if (norvalin_test::bits(a) != norvalin_test::bits(y[k])) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const int format = data[0] % 3;
    const int limits[] = {0, 7, 64, 1 << 12};
    const int limit = limits[(data[0] / 3) % 4];
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const bool text = format != 2;

    double array[] = {1.5, -2.5, 3.5, -4.5};
    NMatrix m(2, 2, array);
    std::string err;
    int status = 0;
    {
        norvalin_test::Capture capture;
        status = read(format, m, bytes, limit);
        err = capture.err();
    }
    check(status == 0 || status == 1, "status is 0 or 1");
    if (status == 1) {
        check(model::reports_in(err) == 1, "a refusal writes one report");
        check(m.data == array && m.rows == 2 && m.columns == 2 && !m.owns_data,
              "a refusal leaves the receiver's shape and buffer");
        check(same(std::vector<double>(array, array + 4), {1.5, -2.5, 3.5, -4.5}, false),
              "a refusal leaves the receiver's elements");
        return 0;
    }
    check(err.empty(), "an acceptance writes no report");
    check(m.rows >= 0 && m.columns >= 0 &&
              static_cast<long long>(m.rows) * m.columns <= limit,
          "an accepted shape is within the limit");
    const std::vector<double> values = elements(m);
    const std::string again = write(format, m);
    const std::string expected = format == 0   ? model::matrix_market_text(m.rows, m.columns, values)
                                 : format == 1 ? model::csv_text(m.rows, m.columns, values)
                                               : model::npy_bytes(m.rows, m.columns, values);
    check(again == expected, "the written bytes are the model's");
    NMatrix back;
    check(read(format, back, again, limit) == 0, "written bytes are read again");
    const bool csv_empty = format == 1 && m.rows == 0;  // 0 x n is the empty CSV text
    check(back.rows == m.rows && (back.columns == m.columns || csv_empty),
          "the shape survives the round trip");
    check(same(values, elements(back), text), "the elements survive the round trip");
    return 0;
}

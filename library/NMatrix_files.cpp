// SPDX-License-Identifier: MIT
// NMatrix: reading and writing files (Matrix Market, CSV, .npy) from paths and streams.
// The formats are parsed and written on bytes in library/detail/; here the input is read
// whole, the result is taken into the receiver only when the whole input was accepted,
// and a file is written beside its target and renamed over it.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <istream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <system_error>

#include "NMatrix.h"
#include "detail/csv.h"
#include "detail/file_status.h"
#include "detail/matrix_market.h"
#include "detail/npy.h"
#include "internal.h"
#include "reports.h"

namespace Norvalin {

namespace {

using kernels::File_Fault;
using kernels::File_Status;
using kernels::File_Where;

using Parser = File_Status (*)(const char*, std::size_t, long long, kernels::Receive, void*);
using Formatter = void (*)(const double*, int, int, std::string&);

void report(const NMatrix& m, const char* operation, const std::string& path,
            const File_Status& s) {
    std::string where = path;
    if (s.where != File_Where::None) {
        where += where.empty() ? "" : ", ";
        where += s.where == File_Where::Line ? "line " : "byte ";
        where += std::to_string(s.position);
    }
    reports::write_file_fault(m, operation, where, static_cast<int>(s.fault));
}

/// The buffer a parser fills, with the shape it was asked for.
struct Fresh {
    std::unique_ptr<double[]> data;
    int rows = 0;
    int columns = 0;
};

double* receive(void* context, int rows, int columns) {
    Fresh& f = *static_cast<Fresh*>(context);
    f.data.reset(new double[internal::checked_count(rows, columns)]);
    f.rows = rows;
    f.columns = columns;
    return f.data.get();
}

/// Parses the bytes and, when they are accepted, gives m the result as Copy would: into
/// its own buffer when the shapes agree, else into the new owned one.
int take(NMatrix& m, const char* operation, const std::string& path, const std::string& bytes,
         int max_elements, Parser parse) {
    Fresh f;
    const File_Status s = parse(bytes.data(), bytes.size(), max_elements, receive, &f);
    if (s.fault != File_Fault::None) {
        report(m, operation, path, s);
        return 1;
    }
    const std::size_t n = internal::checked_count(f.rows, f.columns);
    if (m.rows == f.rows && m.columns == f.columns && (m.data != nullptr || n == 0)) {
        std::copy(f.data.get(), f.data.get() + n, m.data);
        return 0;
    }
    if (m.owns_data) {
        delete[] m.data;
    }
    m.data = f.data.release();
    m.owns_data = true;
    m.rows = f.rows;
    m.columns = f.columns;
    return 0;
}

int read_stream(NMatrix& m, const char* operation, std::istream& in, int max_elements,
                Parser parse) {
    if (!in.good() || in.rdbuf() == nullptr) {
        report(m, operation, "", {File_Fault::Read, File_Where::None, 0});
        return 1;
    }
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        report(m, operation, "", {File_Fault::Read, File_Where::None, 0});
        return 1;
    }
    return take(m, operation, "", bytes, max_elements, parse);
}

int read_path(NMatrix& m, const char* operation, const std::string& path, int max_elements,
              Parser parse) {
    std::error_code ec;
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open() || std::filesystem::is_directory(path, ec)) {  // a directory reads as empty
        report(m, operation, path, {File_Fault::Open, File_Where::None, 0});
        return 1;
    }
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        report(m, operation, path, {File_Fault::Read, File_Where::None, 0});
        return 1;
    }
    return take(m, operation, path, bytes, max_elements, parse);
}

/// The bytes of m in a format; false (nothing formatted) for a negative dimension or
/// elements without a buffer.
bool format(const NMatrix& m, Formatter write, std::string& bytes) {
    const long long n = static_cast<long long>(m.rows) * m.columns;
    if (m.rows < 0 || m.columns < 0 || (n > 0 && m.data == nullptr)) {
        return false;
    }
    write(m.data, m.rows, m.columns, bytes);
    return true;
}

int write_stream(const NMatrix& m, const char* operation, std::ostream& out, Formatter write) {
    std::string bytes;
    if (!format(m, write, bytes)) {
        report(m, operation, "", {File_Fault::Not_Writable, File_Where::None, 0});
        return 1;
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
        report(m, operation, "", {File_Fault::Write, File_Where::None, 0});
        return 1;
    }
    return 0;
}

/// Writes `path` + ".tmp" and renames it over path; on any failure the temporary file is
/// removed and path is as it was.
int write_path(const NMatrix& m, const char* operation, const std::string& path,
               Formatter write) {
    std::string bytes;
    if (!format(m, write, bytes)) {
        report(m, operation, path, {File_Fault::Not_Writable, File_Where::None, 0});
        return 1;
    }
    const std::string temporary = path + ".tmp";
    bool written = false;
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (out.is_open()) {
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            out.close();
            written = !out.fail();
        }
    }
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        report(m, operation, path, {File_Fault::Write, File_Where::None, 0});
        return 1;
    }
    return 0;
}

}  // namespace

int NMatrix::Read_Matrix_Market(const std::string& path, int max_elements) {
    return read_path(*this, reports::kReadMatrixMarket, path, max_elements,
                     kernels::parse_matrix_market);
}
int NMatrix::Read_Matrix_Market(std::istream& in, int max_elements) {
    return read_stream(*this, reports::kReadMatrixMarket, in, max_elements,
                       kernels::parse_matrix_market);
}
int NMatrix::Write_Matrix_Market(const std::string& path) const {
    return write_path(*this, reports::kWriteMatrixMarket, path, kernels::format_matrix_market);
}
int NMatrix::Write_Matrix_Market(std::ostream& out) const {
    return write_stream(*this, reports::kWriteMatrixMarket, out, kernels::format_matrix_market);
}

int NMatrix::Read_CSV(const std::string& path, int max_elements) {
    return read_path(*this, reports::kReadCSV, path, max_elements, kernels::parse_csv);
}
int NMatrix::Read_CSV(std::istream& in, int max_elements) {
    return read_stream(*this, reports::kReadCSV, in, max_elements, kernels::parse_csv);
}
int NMatrix::Write_CSV(const std::string& path) const {
    return write_path(*this, reports::kWriteCSV, path, kernels::format_csv);
}
int NMatrix::Write_CSV(std::ostream& out) const {
    return write_stream(*this, reports::kWriteCSV, out, kernels::format_csv);
}

int NMatrix::Read_Npy(const std::string& path, int max_elements) {
    return read_path(*this, reports::kReadNpy, path, max_elements, kernels::parse_npy);
}
int NMatrix::Read_Npy(std::istream& in, int max_elements) {
    return read_stream(*this, reports::kReadNpy, in, max_elements, kernels::parse_npy);
}
int NMatrix::Write_Npy(const std::string& path) const {
    return write_path(*this, reports::kWriteNpy, path, kernels::format_npy);
}
int NMatrix::Write_Npy(std::ostream& out) const {
    return write_stream(*this, reports::kWriteNpy, out, kernels::format_npy);
}

}  // namespace Norvalin

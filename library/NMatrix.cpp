// SPDX-License-Identifier: MIT
#include "NMatrix.h"

#include <omp.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "NError_Output.h"
#include "NVector.h"
#include "detail/kernels.h"

namespace Norvalin {

namespace {

const char* const kSizesInconsistent = "The sizes of two matrixes are not consistent.";

/// Copies above this many elements run on an OpenMP thread team.
constexpr long long kParallelCopyThreshold = 200;

/// rows * columns as a buffer length. A negative count, or one beyond the int range that
/// every index of the library is computed in, throws instead of yielding a short buffer.
std::size_t checked_count(int rows, int columns) {
    const long long n = static_cast<long long>(rows) * columns;
    if (n < 0 || n > INT_MAX) {
        throw std::bad_array_new_length();
    }
    return static_cast<std::size_t>(n);
}

/// rows * columns of a matrix whose buffer holds that many elements, or 0.
std::size_t stored_count(const NMatrix& m) {
    const long long n = static_cast<long long>(m.rows) * m.columns;
    return m.data != nullptr && n > 0 ? static_cast<std::size_t>(n) : 0;
}

bool same_shape(const NMatrix& x, const NMatrix& y) {
    return x.rows == y.rows && x.columns == y.columns;
}

/// True when the element buffers of x and y share at least one element.
bool share_storage(const NMatrix& x, const NMatrix& y) {
    const std::size_t nx = stored_count(x);
    const std::size_t ny = stored_count(y);
    if (nx == 0 || ny == 0) {
        return false;
    }
    const std::less<const double*> before;
    return before(x.data, y.data + ny) && before(y.data, x.data + nx);
}

/// Shared body of Add and Sub: the same shape test, report and element loop.
int elementwise(NMatrix& out, const NMatrix& a, const NMatrix& b, const char* operation,
                kernels::ElementwiseFn kernel) {
    if (b.rows != a.rows || out.rows != b.rows || b.columns != a.columns ||
        out.columns != b.columns) {
        IO::NError_Output::Puts(out.class_name + operation, kSizesInconsistent);
        return 1;
    }
    // A receiver with 0 or fewer rows or columns has no element to write, also when both
    // dimensions are negative and their product is not.
    const std::size_t n = out.rows > 0 && out.columns > 0 ? stored_count(out) : 0;
    kernel(out.data, a.data, b.data, static_cast<long long>(n));
    return 0;
}

/// Every element of m set to 0.0, for results whose computation was refused.
void zero(NMatrix& m) {
    std::fill_n(m.data, stored_count(m), 0.0);
}

/// Shared body of both Multi forms: out = a x b on at most `threads` threads (1: the
/// calling thread only, no team is started).
int product(NMatrix& out, const NMatrix& a, const NMatrix& b, int threads) {
    if (out.rows != a.rows || out.columns != b.columns || a.columns != b.rows) {
        IO::NError_Output::Puts(out.class_name + "::Multi",
                                "Error of matrix size in calculating Multi!");
        return 1;
    }
    if (out.rows <= 0 || out.columns <= 0) {
        return 0;
    }
    const int inner = a.columns > 0 ? a.columns : 0;
    const int team = kernels::product_team(out.rows, inner, out.columns, threads);
    if (share_storage(out, a) || share_storage(out, b)) {
        // The receiver is overwritten while the product still reads the operands: build
        // the product aside, then store it.
        const std::size_t n = stored_count(out);
        std::unique_ptr<double[]> aside(new double[n]);
        kernels::multiply_parallel(kernels::multiply, aside.get(), a.data, b.data, out.rows, inner,
                                   out.columns, team);
        std::copy_n(aside.get(), n, out.data);
        return 0;
    }
    kernels::multiply_parallel(kernels::multiply, out.data, a.data, b.data, out.rows, inner,
                               out.columns, team);
    return 0;
}

void hadamard_kernel(double* out, const double* a, const double* b, long long count) {
    for (long long i = 0; i < count; ++i) {
        out[i] = a[i] * b[i];
    }
}

/// Gives m a new owned buffer of new_rows x new_columns, releasing an owned old one.
/// `fill` writes the new buffer before the old one is released, so it may still read
/// the old elements. Allocates first: if that throws, m is unchanged.
template <typename Fill>
void take_new_buffer(NMatrix& m, int new_rows, int new_columns, Fill fill) {
    double* fresh = new double[checked_count(new_rows, new_columns)];
    fill(fresh);
    if (m.owns_data) {
        delete[] m.data;
    }
    m.data = fresh;
    m.owns_data = true;
    m.rows = new_rows;
    m.columns = new_columns;
}

}  // namespace

NMatrix::NMatrix() {
    class_name = "NMatrix";
}

NMatrix::NMatrix(int new_rows, int new_columns) {
    allocate_initialize(new_rows, new_columns, nullptr);
    std::fill_n(data, checked_count(new_rows, new_columns), 0.0);
}

NMatrix::NMatrix(std::initializer_list<std::initializer_list<double>> literal) {
    class_name = "NMatrix";
    if (literal.size() == 0) {
        return;  // no rows: the default matrix, without a buffer
    }
    std::size_t widest = 0;
    bool ragged = false;
    for (const std::initializer_list<double>& row : literal) {
        ragged = ragged || (row.size() != literal.begin()->size());
        widest = std::max(widest, row.size());
    }
    if (literal.size() > INT_MAX || widest > INT_MAX) {
        throw std::bad_array_new_length();
    }
    const int height = static_cast<int>(literal.size());
    const int width = static_cast<int>(widest);
    // The report's texts are made before the buffer: once it is allocated nothing may
    // throw, as no destructor would release it.
    std::string location, message;
    if (ragged) {
        location = class_name + "::NMatrix";
        message = "Rows of the initializer list are not of one length.";
    }
    allocate_initialize(height, width, nullptr);
    double* out = data;
    for (const std::initializer_list<double>& row : literal) {
        std::fill(std::copy(row.begin(), row.end(), out), out + widest, 0.0);
        out += widest;
    }
    if (ragged) {
        IO::NError_Output::Puts(std::move(location), std::move(message));
    }
}

NMatrix::NMatrix(const NMatrix& source) : NObject(), rows(source.rows), columns(source.columns) {
    class_name = "NMatrix";
    if (source.data != nullptr) {
        const std::size_t n = checked_count(rows, columns);
        data = new double[n];
        owns_data = true;
        std::copy_n(source.data, n, data);
    }
}

NMatrix::NMatrix(NMatrix&& source) noexcept
    : NObject(),
      data(source.data),
      rows(source.rows),
      columns(source.columns),
      owns_data(source.owns_data) {
    class_name = "NMatrix";
    object_name = std::move(source.object_name);
    source.object_name.clear();
    source.data = nullptr;
    source.rows = 0;
    source.columns = 0;
    source.owns_data = false;
}

NMatrix::~NMatrix() {
    if (owns_data) {
        delete[] data;
    }
}

void NMatrix::allocate_initialize(int new_rows, int new_columns, double* array) {
    assert(data == nullptr);
    class_name = "NMatrix";
    if (array == nullptr) {
        array = new double[checked_count(new_rows, new_columns)];
        owns_data = true;
    } else {
        owns_data = false;
    }
    data = array;
    rows = new_rows;
    columns = new_columns;
}

std::string NMatrix::ToString() {
    return NObject::ToString() + "Matrix Size: (" + std::to_string(rows) + "," +
           std::to_string(columns) + ")\n";
}

int NMatrix::Copy(const NMatrix& source) {
    if (!same_shape(*this, source)) {
        take_new_buffer(*this, source.rows, source.columns, [](double*) {});
    }
    const long long n = static_cast<long long>(stored_count(source));
    const double* from = source.data;
    double* to = data;
    if (n == 0 || from == to) {
        return 0;
    }
    if (n <= kParallelCopyThreshold) {
        std::copy_n(from, n, to);
        return 0;
    }
    // One contiguous block per thread, fixed before the copy starts: blocks of
    // ceil(n / T) elements, the calling thread taking the first.
#pragma omp parallel
    {
        const long long threads = omp_get_num_threads();
        const long long block = n / threads + (n % threads != 0 ? 1 : 0);
        const long long begin = omp_get_thread_num() * block;
        const long long end = std::min(begin + block, n);
        if (begin < end) {
            std::copy(from + begin, from + end, to + begin);
        }
    }
    return 0;
}

int NMatrix::Reshape(int new_rows, int new_columns) {
    // Products in 64 bits, so an overflowing request never matches a valid count.
    if (static_cast<long long>(new_rows) * new_columns != static_cast<long long>(rows) * columns) {
        IO::NError_Output::Puts(class_name + "::Reshape",
                                "The size of matrix must not be changed.");
        return 1;
    }
    rows = new_rows;
    columns = new_columns;
    return 0;
}

NMatrix NMatrix::operator=(const NMatrix& source) {
    // The returned copy's buffer is allocated first, so that a failed allocation leaves
    // this matrix as it was; it receives the elements once they are final.
    NMatrix result(*this);
    if (same_shape(*this, source)) {
        Copy(source);
        std::copy_n(data, stored_count(*this), result.data);
    } else {
        IO::NError_Output::Puts(class_name + "::operator=", kSizesInconsistent);
    }
    return result;
}

int NMatrix::Add(const NMatrix& a, const NMatrix& b) {
    return elementwise(*this, a, b, "::Add", kernels::add);
}

int NMatrix::Sub(const NMatrix& a, const NMatrix& b) {
    return elementwise(*this, a, b, "::Sub", kernels::sub);
}

int NMatrix::Multi(const NMatrix& a, const NMatrix& b) {
    return product(*this, a, b, 1);
}

int NMatrix::Multi(const NMatrix& a, const NMatrix& b, int threads) {
    return product(*this, a, b, threads > 0 ? threads : omp_get_max_threads());
}

void NMatrix::scale_elements(double* v, std::size_t count, double x) {
    kernels::scale(v, static_cast<long long>(count), x);
}

NMatrix NMatrix::operator+(const NMatrix& m) {
    NMatrix result(m.rows, m.columns, nullptr);
    if (same_shape(m, *this)) {
        result.Add(*this, m);
    } else {
        IO::NError_Output::Puts(class_name + "::operator+", kSizesInconsistent);
        zero(result);
    }
    return result;
}

NMatrix NMatrix::operator-(const NMatrix& m) {
    NMatrix result(m.rows, m.columns, nullptr);
    if (same_shape(m, *this)) {
        result.Sub(*this, m);
    } else {
        IO::NError_Output::Puts(class_name + "::operator-", kSizesInconsistent);
        zero(result);
    }
    return result;
}

NMatrix NMatrix::operator*(const NMatrix& m) {
    NMatrix result(rows, m.columns, nullptr);
    if (m.rows == columns) {
        result.Multi(*this, m);
    } else {
        IO::NError_Output::Puts(class_name + "::operator*", kSizesInconsistent);
        zero(result);
    }
    return result;
}

namespace {

const char* const kRowRange = "Specified row is out of range.";
const char* const kColumnRange = "Specified column is out of range.";
const char* const kVectorLength = "The length of vector does not match the matrix.";

/// The transpose runs over tiles of kTile x kTile elements, and within a tile over blocks
/// of kBlock x kBlock, each block's target rows written as runs of kBlock contiguous
/// elements. Tiles keep the lines of source and target in cache while they are used;
/// the small blocks keep rows whose stride is a large power of two from evicting each
/// other. Measured best of the sizes tried on x86-64.
constexpr std::size_t kTile = 128;
constexpr std::size_t kBlock = 8;

/// Calls visit(i0, i1, j0, j1) for the blocks of an n x n index space on and above the
/// diagonal, tile by tile.
template <typename Visit>
void for_each_upper_block(std::size_t n, Visit visit) {
    for (std::size_t ib = 0; ib < n; ib += kTile) {
        const std::size_t iend = std::min(ib + kTile, n);
        for (std::size_t jb = ib; jb < n; jb += kTile) {
            const std::size_t jend = std::min(jb + kTile, n);
            for (std::size_t i0 = ib; i0 < iend; i0 += kBlock) {
                for (std::size_t j0 = jb == ib ? i0 : jb; j0 < jend; j0 += kBlock) {
                    visit(i0, std::min(i0 + kBlock, iend), j0, std::min(j0 + kBlock, jend));
                }
            }
        }
    }
}

/// out (columns x rows) = the transpose of a (rows x columns), both tightly packed and
/// disjoint.
void transpose_blocked(double* __restrict out, const double* __restrict a, int rows, int columns) {
    const std::size_t height = static_cast<std::size_t>(rows);
    const std::size_t width = static_cast<std::size_t>(columns);
    for (std::size_t ib = 0; ib < height; ib += kTile) {
        const std::size_t iend = std::min(ib + kTile, height);
        for (std::size_t jb = 0; jb < width; jb += kTile) {
            const std::size_t jend = std::min(jb + kTile, width);
            for (std::size_t i0 = ib; i0 < iend; i0 += kBlock) {
                const std::size_t i1 = std::min(i0 + kBlock, iend);
                for (std::size_t j0 = jb; j0 < jend; j0 += kBlock) {
                    const std::size_t j1 = std::min(j0 + kBlock, jend);
                    for (std::size_t j = j0; j < j1; ++j) {
                        for (std::size_t i = i0; i < i1; ++i) {
                            out[j * height + i] = a[i * width + j];
                        }
                    }
                }
            }
        }
    }
}

/// Transposes the n x n matrix at a in place, swapping each block above the diagonal with
/// its mirror below it.
void transpose_square_in_place(double* a, int n) {
    const std::size_t size = static_cast<std::size_t>(n);
    for_each_upper_block(size, [=](std::size_t i0, std::size_t i1, std::size_t j0, std::size_t j1) {
        for (std::size_t j = j0; j < j1; ++j) {
            for (std::size_t i = i0; i < i1 && i < j; ++i) {
                std::swap(a[i * size + j], a[j * size + i]);
            }
        }
    });
}

/// Writes `count` values, value k being read(k), into m.data + first + k * stride. When
/// the buffers of m and the source meet, all values are read before any is written.
template <typename Read>
void store_line(NMatrix& m, bool shared, std::size_t first, std::size_t stride, int count,
                Read read) {
    const std::size_t n = static_cast<std::size_t>(count);
    if (shared) {
        std::vector<double> line(n);
        for (std::size_t k = 0; k < n; ++k) {
            line[k] = read(k);
        }
        for (std::size_t k = 0; k < n; ++k) {
            m.data[first + k * stride] = line[k];
        }
        return;
    }
    for (std::size_t k = 0; k < n; ++k) {
        m.data[first + k * stride] = read(k);
    }
}

/// `out` becomes a line_rows x line_columns vector holding the `count` elements of m at
/// first, first + stride, ...: into its own buffer when its shape already fits, else into
/// a new owned one, written before the old buffer is let go of.
void take_line(const NMatrix& m, NVector& out, int line_rows, int line_columns, std::size_t first,
               std::size_t stride, int count) {
    const double* from = m.data;
    auto read = [from, first, stride](std::size_t k) { return from[first + k * stride]; };
    if (out.rows == line_rows && out.columns == line_columns) {
        store_line(out, share_storage(out, m), 0, 1, count, read);
        return;
    }
    take_new_buffer(out, line_rows, line_columns, [&](double* fresh) {
        for (std::size_t k = 0; k < static_cast<std::size_t>(count); ++k) {
            fresh[k] = read(k);
        }
    });
}

}  // namespace

NMatrix& NMatrix::operator+=(const NMatrix& m) {
    Add(*this, m);
    return *this;
}

NMatrix& NMatrix::operator-=(const NMatrix& m) {
    Sub(*this, m);
    return *this;
}

NMatrix& NMatrix::operator*=(double x) {
    Scalar_Product(x);
    return *this;
}

NMatrix& NMatrix::operator/=(double x) {
    const std::size_t n = element_count();
    for (std::size_t i = 0; i < n; ++i) {
        data[i] = data[i] / x;
    }
    return *this;
}

NMatrix NMatrix::operator-() const {
    NMatrix result(*this);
    const std::size_t n = stored_count(result);
    for (std::size_t i = 0; i < n; ++i) {
        result.data[i] = -result.data[i];
    }
    return result;
}

bool NMatrix::operator==(const NMatrix& m) const {
    if (!same_shape(*this, m)) {
        return false;
    }
    const std::size_t n = element_count();
    for (std::size_t i = 0; i < n; ++i) {
        if (!(data[i] == m.data[i])) {
            return false;
        }
    }
    return true;
}

int NMatrix::Hadamard(const NMatrix& a, const NMatrix& b) {
    return elementwise(*this, a, b, "::Hadamard", hadamard_kernel);
}

int NMatrix::Transpose(const NMatrix& a) {
    if (rows != a.columns || columns != a.rows) {
        IO::NError_Output::Puts(class_name + "::Transpose", kSizesInconsistent);
        return 1;
    }
    if (rows <= 0 || columns <= 0) {
        return 0;
    }
    if (data == a.data && rows == columns) {
        transpose_square_in_place(data, rows);
        return 0;
    }
    if (share_storage(*this, a)) {
        // The receiver would overwrite elements still to be read: transpose aside first.
        const std::size_t n = stored_count(*this);
        std::unique_ptr<double[]> aside(new double[n]);
        transpose_blocked(aside.get(), a.data, a.rows, a.columns);
        std::copy_n(aside.get(), n, data);
        return 0;
    }
    transpose_blocked(data, a.data, a.rows, a.columns);
    return 0;
}

NMatrix NMatrix::Transpose() const {
    NMatrix result(columns, rows, nullptr);
    if (rows > 0 && columns > 0) {
        transpose_blocked(result.data, data, rows, columns);
    } else {
        zero(result);  // a count from two negative dimensions: defined elements
    }
    return result;
}

int NMatrix::Identity() {
    if (data == nullptr) {
        return 1;
    }
    const std::size_t n = element_count();
    std::fill_n(data, n, 0.0);
    if (n != 0) {
        const std::size_t diagonal = static_cast<std::size_t>(std::min(rows, columns));
        const std::size_t step = static_cast<std::size_t>(columns) + 1;
        for (std::size_t i = 0; i < diagonal; ++i) {
            data[i * step] = 1.0;
        }
    }
    return 0;
}

NMatrix NMatrix::Identity(int new_rows, int new_columns) {
    NMatrix result(new_rows, new_columns);
    result.Identity();
    return result;
}

int NMatrix::Get_Row(int row, NVector& out) const {
    if (row < 0 || row >= rows || columns < 0) {
        IO::NError_Output::Puts(class_name + "::Get_Row", kRowRange);
        return 1;
    }
    take_line(*this, out, 1, columns, static_cast<std::size_t>(row) * columns, 1, columns);
    return 0;
}

int NMatrix::Get_Column(int column, NVector& out) const {
    if (column < 0 || column >= columns || rows < 0) {
        IO::NError_Output::Puts(class_name + "::Get_Column", kColumnRange);
        return 1;
    }
    take_line(*this, out, rows, 1, static_cast<std::size_t>(column),
              static_cast<std::size_t>(columns), rows);
    return 0;
}

int NMatrix::Set_Row(int row, const NVector& v) {
    if (row < 0 || row >= rows || columns < 0) {
        IO::NError_Output::Puts(class_name + "::Set_Row", kRowRange);
        return 1;
    }
    if (v.length() != columns) {
        IO::NError_Output::Puts(class_name + "::Set_Row", kVectorLength);
        return 1;
    }
    store_line(*this, share_storage(*this, v), static_cast<std::size_t>(row) * columns, 1, columns,
               [&v](std::size_t k) { return v.read(static_cast<int>(k)); });
    return 0;
}

int NMatrix::Set_Column(int column, const NVector& v) {
    if (column < 0 || column >= columns || rows < 0) {
        IO::NError_Output::Puts(class_name + "::Set_Column", kColumnRange);
        return 1;
    }
    if (v.length() != rows) {
        IO::NError_Output::Puts(class_name + "::Set_Column", kVectorLength);
        return 1;
    }
    store_line(*this, share_storage(*this, v), static_cast<std::size_t>(column),
               static_cast<std::size_t>(columns), rows,
               [&v](std::size_t k) { return v.read(static_cast<int>(k)); });
    return 0;
}

double NMatrix::Sum() const {
    const std::size_t n = element_count();
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        sum = sum + data[i];
    }
    return sum;
}

double NMatrix::Trace() const {
    if (element_count() == 0) {
        return 0.0;
    }
    const std::size_t diagonal = static_cast<std::size_t>(std::min(rows, columns));
    const std::size_t step = static_cast<std::size_t>(columns) + 1;
    double sum = 0.0;
    for (std::size_t i = 0; i < diagonal; ++i) {
        sum = sum + data[i * step];
    }
    return sum;
}

double NMatrix::Frobenius_Norm() const {
    const std::size_t n = element_count();
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = data[i];
        sum = sum + x * x;
    }
    return std::sqrt(sum);
}

double NMatrix::Max_Abs() const {
    const std::size_t n = element_count();
    double largest = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = std::fabs(data[i]);
        if (std::isnan(x)) {
            return x;
        }
        largest = x > largest ? x : largest;
    }
    return largest;
}

std::ostream& operator<<(std::ostream& os, const NMatrix& m) {
    const std::streamsize width = os.width(0);
    for (int i = 0; i < m.rows; ++i) {
        os << "| ";
        if (m.columns > 0) {
            const double* row = m.data + static_cast<std::size_t>(i) * m.columns;
            for (int k = 0; k < m.columns; ++k) {
                os.width(width);
                os << row[k] << (k + 1 < m.columns ? " " : "");
            }
        }
        os << " |\n";
    }
    return os;
}

void NMatrix::Print(int per_line, bool scientific) {
    const std::string description = ToString();
    std::cout << "== Norvalin Info : " << class_name << "::Print()" << std::endl;
    std::cout << " * " << description << std::endl;
    std::cout << std::endl;
    // Only the first scientific print changes the stream's flags; later ones only read
    // them, so they may run alongside other output.
    if (scientific && (std::cout.flags() & std::ios_base::scientific) == 0) {
        std::cout.setf(std::ios_base::scientific);
    }
    // 0 has no meaning as a count and acts as -1: no breaks.
    const bool breaks = per_line != -1 && per_line != 0;
    for (int i = 0; i < rows; ++i) {
        std::cout << "| ";
        if (columns > 0) {
            const double* row = data + static_cast<std::size_t>(i) * columns;
            for (int k = 1; k < columns; ++k) {
                std::cout << row[k - 1] << " ";
                if (breaks && k % per_line == 0) {
                    std::cout << std::endl;
                }
            }
            std::cout << row[columns - 1];
        }
        std::cout << " |\n";
    }
    std::cout << std::endl;
}

}  // namespace Norvalin

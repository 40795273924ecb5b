// SPDX-License-Identifier: MIT
#include "NMatrix.h"

#include <omp.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <iostream>
#include <memory>
#include <new>

#include "NError_Output.h"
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

}  // namespace

NMatrix::NMatrix() {
    class_name = "NMatrix";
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
        // Allocate before releasing, so a failed allocation leaves this matrix intact.
        double* fresh = new double[checked_count(source.rows, source.columns)];
        if (owns_data) {
            delete[] data;
        }
        data = fresh;
        owns_data = true;
        rows = source.rows;
        columns = source.columns;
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
    if (same_shape(*this, source)) {
        Copy(source);
    } else {
        IO::NError_Output::Puts(class_name + "::operator=", kSizesInconsistent);
    }
    return NMatrix(*this);
}

int NMatrix::Add(const NMatrix& a, const NMatrix& b) {
    return elementwise(*this, a, b, "::Add", kernels::add);
}

int NMatrix::Sub(const NMatrix& a, const NMatrix& b) {
    return elementwise(*this, a, b, "::Sub", kernels::sub);
}

int NMatrix::Multi(const NMatrix& a, const NMatrix& b) {
    if (rows != a.rows || columns != b.columns || a.columns != b.rows) {
        IO::NError_Output::Puts(class_name + "::Multi",
                                "Error of matrix size in calculating Multi!");
        return 1;
    }
    if (rows <= 0 || columns <= 0) {
        return 0;
    }
    const int inner = a.columns > 0 ? a.columns : 0;
    if (share_storage(*this, a) || share_storage(*this, b)) {
        // The receiver is overwritten while the product still reads the operands: build
        // the product aside, then store it.
        const std::size_t n = stored_count(*this);
        std::unique_ptr<double[]> product(new double[n]);
        kernels::multiply(product.get(), a.data, b.data, rows, inner, columns);
        std::copy_n(product.get(), n, data);
        return 0;
    }
    kernels::multiply(data, a.data, b.data, rows, inner, columns);
    return 0;
}

void NMatrix::scale_elements(double* v, std::size_t count, double x) {
    kernels::scale(v, static_cast<long long>(count), x);
}

NMatrix NMatrix::operator+(const NMatrix& m) const {
    NMatrix result(m.rows, m.columns, nullptr);
    if (same_shape(m, *this)) {
        result.Add(*this, m);
    } else {
        IO::NError_Output::Puts(class_name + "::operator+", kSizesInconsistent);
        zero(result);
    }
    return result;
}

NMatrix NMatrix::operator-(const NMatrix& m) const {
    NMatrix result(m.rows, m.columns, nullptr);
    if (same_shape(m, *this)) {
        result.Sub(*this, m);
    } else {
        IO::NError_Output::Puts(class_name + "::operator-", kSizesInconsistent);
        zero(result);
    }
    return result;
}

NMatrix NMatrix::operator*(const NMatrix& m) const {
    NMatrix result(rows, m.columns, nullptr);
    if (m.rows == columns) {
        result.Multi(*this, m);
    } else {
        IO::NError_Output::Puts(class_name + "::operator*", kSizesInconsistent);
        zero(result);
    }
    return result;
}

void NMatrix::Print(int per_line, bool scientific) {
    const std::string description = ToString();
    std::cout << "== Norvalin Info : " << class_name << "::Print()" << std::endl;
    std::cout << " * " << description << std::endl;
    std::cout << std::endl;
    if (scientific) {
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

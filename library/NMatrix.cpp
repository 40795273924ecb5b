// SPDX-License-Identifier: MIT
// NMatrix: storage and lifetime, Copy and assignment, and the text forms (description,
// print, streaming).
#include "NMatrix.h"

#include <omp.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <iostream>
#include <new>
#include <utility>

#include "internal.h"
#include "reports.h"

namespace Norvalin {

using internal::checked_count;
using internal::same_shape;
using internal::stored_count;

namespace {

/// Copies above this many elements run on an OpenMP thread team.
constexpr long long kParallelCopyThreshold = 200;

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
        location = class_name + reports::kRagged.operation;
        message = reports::kRagged.message;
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

int NMatrix::Copy(const NMatrix& source) {
    if (!same_shape(*this, source)) {
        internal::take_new_buffer(*this, source.rows, source.columns, [](double*) {});
    }
    const long long n = static_cast<long long>(stored_count(source));
    const double* from = source.data;
    double* to = data;
    if (n == 0 || from == to) {
        return 0;
    }
    const std::size_t count = static_cast<std::size_t>(n);
    if (kernels::overlaps(from, count, to, count)) {
        // A receiver that partly overlaps its source: one copy on this thread, as memmove
        // defines it (the receiver ends equal to the source as it was before the copy).
        // A team would read elements that another thread has already overwritten.
        std::memmove(to, from, count * sizeof(double));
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
        reports::write(*this, reports::kReshape);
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
        reports::write(*this, reports::kAssign);
    }
    return result;
}

std::string NMatrix::ToString() {
    return NObject::ToString() + "Matrix Size: (" + std::to_string(rows) + "," +
           std::to_string(columns) + ")\n";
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

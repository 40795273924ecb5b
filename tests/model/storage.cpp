// SPDX-License-Identifier: MIT
// Reference model: the constructors, Fill, Reshape, Copy, assignment and element access.
#include <string>
#include <utility>
#include <vector>

#include "operations.h"
#include "texts.h"

namespace norvalin_model {

// Builds, copies, reshapes and fills model matrices, which are a shape plus a shared block of
// elements and an offset into it. A matrix either wraps a block passed in by the caller or gets a
// new one with owns set. Elements are addressed by one row-major index, so reshape changes only
// the shape, while copy and assign transfer values one at a time. Failures append text to err or
// return 1.
Matrix wrapped(long long rows, long long columns, std::shared_ptr<Block> array,
               std::size_t offset) {
    Matrix r;
    r.rows = rows;
    r.columns = columns;
    r.block = std::move(array);
    r.offset = offset;
    return r;
}

Matrix owned(long long rows, long long columns) {
    Matrix r;
    r.rows = rows;
    r.columns = columns;
    r.block = new_owned(rows, columns);
    r.owns = true;
    return r;
}

Matrix zeros(long long rows, long long columns) {
    Matrix r = owned(rows, columns);
    zero(r);
    return r;
}

Matrix empty(bool vector) {
    Matrix r;
    r.vector = vector;
    r.class_name = vector ? "NVector" : "NMatrix";
    return r;
}

// Code 0 gives an n x 1 column and code 1 a 1 x n row. Another code is reported, yet the 1 x n
// vector is still returned. A null array means a new block is allocated and offset is ignored.
Matrix new_vector(long long n, int code, std::shared_ptr<Block> array, std::size_t offset,
                  std::string& err) {
    Matrix r = array ? wrapped(1, n, std::move(array), offset) : owned(1, n);
    r.vector = true;
    r.class_name = "NVector";
    if (code == 0) {
        r.rows = n;
        r.columns = 1;
    } else if (code != 1) {
        err += report("NVector::NVector", kVectorType);
    }
    return r;
}

Matrix copy_constructed(const Matrix& source, const char* class_name) {
    Matrix r;
    r.class_name = class_name;
    r.vector = r.class_name == "NVector";
    r.rows = source.rows;
    r.columns = source.columns;
    // A source without a block passes on its shape but no storage. Otherwise the elements go into
    // a new block, so the copy is independent even of a source that wraps shared storage.
    if (source.block) {
        r.block = new_owned(source.rows, source.columns);
        r.owns = true;
        for (long long i = 0; i < r.count(); ++i) {
            r.set(i, source.get(i));
        }
    }
    return r;
}

Matrix moved(Matrix& source) {
    // r takes its reference to the block before the source drops its own, so the elements survive.
    // The result is an NMatrix even when the source was a vector, and the source ends as 0 x 0.
    Matrix r = source;
    r.vector = false;
    r.class_name = "NMatrix";
    source.rows = source.columns = 0;
    source.block.reset();
    source.offset = 0;
    source.owns = false;
    source.object_name.clear();
    return r;
}

int fill(Matrix& m, double x) {
    if (!m.block) {
        return 1;
    }
    for (long long k = 0; k < m.visited(); ++k) {
        m.set(k, x);
    }
    return 0;
}

bool refuses_reshape(const Matrix& m, long long rows, long long columns) {
    // A 2 x 6 matrix may become 3 x 4, as both hold 12 elements. Element (1, 0), at index 6, is
    // then read as (1, 2).
    return rows * columns != m.count();
}

int reshape(Matrix& m, long long rows, long long columns, std::string& err) {
    if (refuses_reshape(m, rows, columns)) {
        err += report(location(m.class_name, "Reshape"), kReshape);
        return 1;
    }
    m.rows = rows;
    m.columns = columns;
    return 0;
}

// from is taken by value, so it keeps its own shape and its reference to the block while to is
// reshaped, even when both name the same matrix.
int copy(Matrix& to, Matrix from) {
    reshape_owned(to, from.rows, from.columns);
    // Reading all values before the first write keeps overlapping storage from feeding new values
    // into later reads.
    const std::vector<double> values = from.elements(from.stored());
    for (std::size_t i = 0; i < values.size(); ++i) {
        to.set(static_cast<long long>(i), values[i]);
    }
    return 0;
}

Matrix assign(Matrix& to, Matrix from, std::string& err) {
    // The returned copy comes first: when it cannot be allocated, nothing has changed.
    Matrix result = copy_constructed(to, "NMatrix");
    if (same_shape(to, from)) {
        copy(to, from);
        // The result was copied before the assignment, so it has to be refreshed with the new
        // elements. On a size mismatch it keeps the old ones.
        for (long long i = 0; i < result.count(); ++i) {
            result.set(i, to.get(i));
        }
    } else {
        err += report(location(to.class_name, "operator="), kSizes);
    }
    return result;
}

double get(const Matrix& m, long long r, long long c) {
    return m.get(r * m.columns + c);
}

void set(Matrix& m, long long r, long long c, double x) {
    m.set(r * m.columns + c, x);
}

}  // namespace norvalin_model

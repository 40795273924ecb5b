// SPDX-License-Identifier: MIT
// Reference model: the state of a library object that an operation may change, taken as
// plain values, and the model matrix of the same state.
#ifndef NORVALIN_TESTS_MODEL_SNAPSHOT_H
#define NORVALIN_TESTS_MODEL_SNAPSHOT_H

#include <NMatrix.h>

#include <string>
#include <vector>

#include "matrix.h"

namespace norvalin_model {

/// Everything an operation may change in one object but its elements.
struct State {
    std::string class_name;
    std::string object_name;
    long long rows = 0;
    long long columns = 0;
    bool owns = false;
    bool has_buffer = false;

    bool operator==(const State& other) const;
    bool operator!=(const State& other) const { return !(*this == other); }
    /// "NMatrix \"name\" 2x3 owns 1 data 1", for mismatch messages.
    std::string show() const;
};

State state_of(const Norvalin::NMatrix& m);
State state_of(const Matrix& m);

/// One object's state and its stored elements (rows x columns when positive) as plain
/// values, taken before an operation to compare with afterwards.
struct Snapshot {
    explicit Snapshot(const Norvalin::NMatrix& m);
    /// Same state, the same buffer and the same element bits as m.
    bool same_as(const Norvalin::NMatrix& m) const;
    /// Same state, the same buffer and the same element bits as the other snapshot.
    bool operator==(const Snapshot& other) const;

    bool general() const { return norvalin_model::general(rows, columns); }
    int length() const { return static_cast<int>(vector_length(data != nullptr, rows, columns)); }
    /// True when the element loops visit the elements (both dimensions positive).
    bool visited() const { return rows > 0 && columns > 0; }
    double read(int i) const {
        return elements[static_cast<std::size_t>(vector_index(i, rows, columns))];
    }
    /// The model matrix of this state, over a copy of the elements.
    Matrix model() const;

    int rows;
    int columns;
    const double* data;
    bool owns;
    std::string class_name;
    std::string object_name;
    std::vector<double> elements;
};

}  // namespace norvalin_model

#endif  // NORVALIN_TESTS_MODEL_SNAPSHOT_H

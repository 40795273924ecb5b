// SPDX-License-Identifier: MIT
#include "snapshot.h"

#include <cstring>
#include <sstream>

namespace norvalin_model {

// Captures objects as plain values in two depths. State leaves out the elements and the buffer
// address, and both state_of overloads produce it, so a library object and its model can be
// compared directly. Snapshot also keeps the address and a copy of the elements, which lets it
// detect a later change to the object and build the model matrix that starts from the same state.
bool State::operator==(const State& other) const {
    return class_name == other.class_name && object_name == other.object_name &&
           rows == other.rows && columns == other.columns && owns == other.owns &&
           has_buffer == other.has_buffer;
}

std::string State::show() const {
    std::ostringstream os;
    os << class_name << " \"" << object_name << "\" " << rows << "x" << columns << " owns " << owns
       << " data " << has_buffer;
    return os.str();
}

State state_of(const Norvalin::NMatrix& m) {
    return State{m.class_name, m.object_name, m.rows, m.columns, m.owns_data, m.data != nullptr};
}

State state_of(const Matrix& m) {
    return State{m.class_name, m.object_name, m.rows, m.columns, m.owns, m.block != nullptr};
}

namespace {

// One factor is widened before multiplying, so the count cannot overflow int. A null buffer counts
// as 0 elements whatever the dimensions say.
long long stored_of(const Norvalin::NMatrix& m) {
    const long long n = static_cast<long long>(m.rows) * m.columns;
    return m.data != nullptr && n > 0 ? n : 0;
}

}  // namespace

Snapshot::Snapshot(const Norvalin::NMatrix& m)
    : rows(m.rows),
      columns(m.columns),
      data(m.data),
      owns(m.owns_data),
      class_name(m.class_name),
      object_name(m.object_name) {
    if (m.data != nullptr) {
        elements.assign(m.data, m.data + stored_of(m));
    }
}

// The buffer address must match too, so equal values in another buffer count as a change.
// Comparing bytes tells 0.0 from -0.0 and lets a NaN equal itself. Dimensions and address are
// tested before memcmp reads m.data.
bool Snapshot::same_as(const Norvalin::NMatrix& m) const {
    return rows == m.rows && columns == m.columns && data == m.data && owns == m.owns_data &&
           class_name == m.class_name && object_name == m.object_name &&
           (elements.empty() ||
            std::memcmp(elements.data(), m.data, elements.size() * sizeof(double)) == 0);
}

// Compares the two saved copies, so snapshots of one buffer taken before and after a write differ.
// The size test keeps memcmp within both vectors.
bool Snapshot::operator==(const Snapshot& other) const {
    return rows == other.rows && columns == other.columns && data == other.data &&
           owns == other.owns && class_name == other.class_name &&
           object_name == other.object_name && elements.size() == other.elements.size() &&
           (elements.empty() || std::memcmp(elements.data(), other.elements.data(),
                                            elements.size() * sizeof(double)) == 0);
}

Matrix Snapshot::model() const {
    Matrix r;
    r.class_name = class_name;
    r.vector = class_name == "NVector";
    r.object_name = object_name;
    r.rows = rows;
    r.columns = columns;
    r.owns = owns;
    // Depends on the pointer rather than the element count: a non-null buffer with no elements
    // still goes through known_block, while a null one leaves the block unset.
    if (data != nullptr) {
        r.block = known_block(elements);
    }
    return r;
}

}  // namespace norvalin_model

// SPDX-License-Identifier: MIT
// Property suite: comparing the two worlds, every object, array and element of each.
#include <NMatrix.h>
#include <NVector.h>

#include <cstddef>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "model/matrix.h"
#include "model/snapshot.h"
#include "property.h"
#include "support/bits.h"

namespace norvalin_property {

using Norvalin::NMatrix;
using Norvalin::NVector;
using norvalin_model::Block;
using norvalin_test::same_value;

/// The first difference between the library's objects and arrays and the model's, or
/// nothing when they agree in every field and element.
std::optional<std::string> compare(const LibWorld& lib, const ModelWorld& model) {
    std::ostringstream why;
    // The arrays go first because an object that wraps one is later checked by address alone; its
    // elements are covered here. The model's block must hold at least as many values as the real
    // array.
    for (int a = 0; a < kArrays; ++a) {
        const std::vector<double>& real = lib.arrays[static_cast<std::size_t>(a)];
        const Block& ref = *model.arrays[static_cast<std::size_t>(a)];
        for (std::size_t k = 0; k < real.size(); ++k) {
            if (!same_value(real[k], ref.values[k])) {
                why << "caller's array " << a << " element " << k << ": " << real[k] << ", model "
                    << ref.values[k];
                return why.str();
            }
        }
    }
    // Buffers of the owning objects in earlier slots, kept to detect two objects that hold the
    // same one.
    std::vector<const double*> owned;
    for (int s = 0; s < kSlots; ++s) {
        const NMatrix* m = lib.slots[static_cast<std::size_t>(s)].get();
        const std::optional<Matrix>& r = model.slots[static_cast<std::size_t>(s)];
        // The prefix is written before the outcome is known, so each path that goes on to the next
        // slot must clear why, or a later report would start with the slots that agreed.
        why << "slot " << s << ": ";
        if ((m != nullptr) != r.has_value()) {
            why << "object present " << (m != nullptr) << ", model " << r.has_value();
            return why.str();
        }
        if (m == nullptr) {
            why.str("");
            continue;
        }
        const bool is_vector = dynamic_cast<const NVector*>(m) != nullptr;
        const norvalin_model::State got = norvalin_model::state_of(*m);
        const norvalin_model::State want = norvalin_model::state_of(*r);
        if (is_vector != r->vector || got != want) {
            why << "object " << got.show() << " vector " << is_vector << "; model " << want.show()
                << " vector " << r->vector;
            return why.str();
        }
        // An array index of 0 or more means the block is that caller's array; a negative one means
        // the object owns its buffer. With no block at all, the state comparison above is the
        // whole check.
        if (r->block && r->block->array >= 0) {
            const double* expected =
                lib.arrays[static_cast<std::size_t>(r->block->array)].data() + r->offset;
            if (m->data != expected) {
                why << "does not wrap caller's array " << r->block->array << " at " << r->offset;
                return why.str();
            }
        } else if (r->block) {
            for (const std::vector<double>& a : lib.arrays) {
                // The range is half open: a buffer that starts just past an array's last element
                // is not inside it.
                if (m->data >= a.data() && m->data < a.data() + a.size()) {
                    why << "owned buffer lies in a caller's array";
                    return why.str();
                }
            }
            for (const double* p : owned) {
                // Blocks without elements are exempt, since they share nothing and their pointers,
                // if null, would compare equal.
                if (p == m->data && !r->block->values.empty()) {
                    why << "shares its owned buffer with another object";
                    return why.str();
                }
            }
            owned.push_back(m->data);
            const std::vector<double>& v = r->block->values;
            for (std::size_t k = 0; k < v.size(); ++k) {
                // The model marks elements it cannot predict, such as those of a fresh
                // uninitialised buffer, as not known. They are skipped before m->data[k] is read.
                if (r->block->known[k] && !same_value(m->data[k], v[k])) {
                    why << "element " << k << ": " << m->data[k] << ", model " << v[k];
                    return why.str();
                }
            }
        }
        why.str("");
    }
    return std::nullopt;
}

}  // namespace norvalin_property

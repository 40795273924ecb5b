// SPDX-License-Identifier: MIT
// The world of objects: the steps of a run, creation, copies, assignment and fresh buffers.
#include "fuzz.h"

#include <climits>
#include <cstring>
#include <new>

namespace norvalin_fuzz {

// The cap of 64 steps bounds the time one input can take, however long it is; a step may also end
// early without changing an object.
void Session::run() {
    for (int step = 0; step < 64 && !in_.done(); ++step) {
        one();
    }
}

// Finds storage for count doubles, either inside an array already held or in a new one. A null
// return means that no storage was granted, and callers then abandon the step. A negative count
// needs no elements and is treated as 0.
double* Session::wrap(long long count) {
    const long long need = count > 0 ? count : 0;
    if ((in_.byte() & 1) != 0 && !w_.arrays.empty()) {
        const std::size_t k = in_.byte() % w_.arrays.size();
        // Reuse is what makes objects share storage. An array of length 10 with a need of 4 leaves
        // room 6, so the offset falls in 0 to 6 and the range ends inside the array. Negative room
        // falls through to a new array.
        const long long room = w_.lengths[k] - need;
        if (room >= 0) {
            const long long low = in_.byte();
            // The low byte is read in a statement of its own, which fixes the order of the two
            // reads. The + 1 keeps the divisor nonzero when the array fits exactly.
            const long long offset = (low | (in_.byte() << 8)) % (room + 1);
            return w_.arrays[k].get() + offset;
        }
    }
    if (need > kMaxWrapped || w_.arrays.size() >= kMaxArrays) {
        return nullptr;
    }
    // A need of 0 still yields a non-null pointer from new, so an empty array is not mistaken for
    // the null that means failure.
    std::unique_ptr<double[]> array(new double[static_cast<std::size_t>(need)]);
    fill(array.get(), need);
    // The two vectors are parallel: lengths[k] must describe arrays[k], since the reuse path
    // computes its room from it.
    w_.arrays.push_back(std::move(array));
    w_.lengths.push_back(need);
    return w_.arrays.back().get();
}

// Shared check for operations that can refuse: the captured text must hold one report if refused
// and none otherwise, and a refused receiver must match the snapshot taken before the call.
void Session::refusal(bool refused, const std::string& err, const Snapshot& before,
                      const NMatrix& after) {
    check(model::reports_in(err) == (refused ? 1 : 0), "one report per refusal, none otherwise");
    if (refused) {
        check(before.same_as(after), "a refusal leaves its receiver unchanged");
    }
}

// Performs one operation. Creation and the choice of kernel need no existing object and are
// handled first; the other operations draw a slot and do nothing if it is empty.
void Session::one() {
    const int op = in_.byte() % 25;
    if (op <= 3) {
        create(op);
        return;
    }
    if (op == 20) {  // the kernel variants from here on: dispatched, generic or AVX2
        const int pick = in_.byte();
        const bool generic = (pick & 1) != 0;
        // Forcing AVX2 where it cannot run changes nothing; on a processor with AVX-512
        // it reaches the variant the dispatch passes over.
        const char* name = generic ? "generic" : (pick & 2) != 0 ? "avx2" : nullptr;
        Norvalin::kernels::force_variant_for_testing(name);
        return;
    }
    const int t = slot();
    NMatrix* m = object(t);
    if (m == nullptr) {
        return;
    }
    switch (op) {
        case 4:
            copy_construct(t, *m);
            return;
        case 5:
            // Only the object goes. Arrays from wrap belong to w_.arrays, so other objects over
            // the same storage remain valid.
            w_.slots[t].reset();
            return;
        case 6: {
            const double x = in_.real();
            const Snapshot before(*m);
            int status = 0;
            const std::string err = captured([&] { status = m->Fill(x); });
            check(err.empty(), "Fill reports nothing");
            // Fill signals a missing buffer by status 1 alone, with no report, so the shared
            // refusal check would not fit here.
            check(status == (m->data == nullptr ? 1 : 0), "Fill status");
            check_elements(*m, modelled(before, [&](model::Matrix& t) { model::fill(t, x); }),
                           "Fill values");
            return;
        }
        case 7: {
            const int p = in_.integer(), q = in_.integer();
            const Snapshot before(*m);
            int status = 0;
            const std::string err = captured([&] { status = m->Reshape(p, q); });
            check(status == (model::refuses_reshape(before.model(), p, q) ? 1 : 0),
                  "Reshape refuses exactly a change of the element count");
            refusal(status == 1, err, before, *m);
            // An accepted Reshape must leave the data pointer as it was: the elements are
            // reinterpreted in place, not copied.
            check(status == 1 || (m->rows == p && m->columns == q && m->data == before.data),
                  "Reshape takes the new shape and keeps the buffer");
            return;
        }
        case 8:
            copy_or_assign(t, *m);
            return;
        case 9:
            in_place(*m);
            return;
        case 10:
            operators(*m);
            return;
        case 11:
            if (m->rows <= kMaxElements && m->columns <= kMaxElements) {  // as for x * m
                const double x = in_.real();
                const Snapshot before(*m);
                m->Scalar_Product(x);
                check_elements(*m, modelled_scaled(before, x), "Scalar_Product");
            }
            return;
        case 12:
            element(*m);
            return;
        case 13:
            names(*m);
            return;
        case 14:
            print(*m);
            return;
        case 21:
            initialize(*m);
            return;
        case 22:
            everyday(t, *m);
            return;
        case 19:
            factorisations(*m);
            return;
        case 23:
            blocks_and_functions(*m);
            return;
        case 24:
            decompositions(*m);
            return;
        default:
            // Operations 15 to 18 arrive here; it is given the slot number, not the object.
            vectors(t);
            return;
    }
}

// Writes a pattern of alternating sign that drifts by a quarter: a first value of 2 gives 2,
// -1.75, 2.5, -1.25. One real is consumed whatever the count, even for an empty array.
void Session::fill(double* x, long long count) {
    const double first = in_.real();
    for (long long i = 0; i < count; ++i) {
        x[static_cast<std::size_t>(i)] = (i % 2 == 0 ? first : -first) + 0.25 * i;
    }
}

// Builds a matrix over a caller's array (0), a matrix with its own buffer (1), a vector of either
// kind (2) or a default object (3). The slot is replaced only by put, so a constructor that throws
// leaves its old object in place.
void Session::create(int op) {
    const int t = slot();
    bool bad_count = false;  // an owned buffer of a count outside the int range
    try {
        if (op == 0 || op == 1) {  // matrix over a caller's array or an owned buffer
            const int r = in_.integer(), c = in_.integer();
            // The product is formed in 64 bits, where two ints cannot overflow, so a count outside
            // the int range can be recognised instead of wrapping round.
            const long long n = static_cast<long long>(r) * c;
            double* array = nullptr;
            if (op == 0) {
                if ((array = wrap(n)) == nullptr) {
                    return;
                }
            } else if (n > kMaxElements && n <= INT_MAX) {
                return;
            }
            // Must be set before the constructor runs, because the handler at the end uses it to
            // decide whether the exception was due.
            bad_count = array == nullptr && (n < 0 || n > INT_MAX);
            NMatrix* m = new NMatrix(r, c, array);
            check(!bad_count, "owned buffer of a bad count");
            // The signs are tested rather than n, since two negative dimensions give a positive
            // product: -2 by -3 gives 6.
            if (array == nullptr && r > 0 && c > 0) {
                fill(m->data, n);
            }
            check(m->rows == r && m->columns == c && m->owns_data == (array == nullptr) &&
                      (array == nullptr || m->data == array) && m->class_name == "NMatrix",
                  "constructed shape and ownership");
            put(t, m, false);
        } else if (op == 2) {  // vector
            const int n = in_.integer(), code = in_.integer();
            double* array = nullptr;
            if (in_.byte() & 1) {
                if ((array = wrap(n)) == nullptr) {
                    return;
                }
            } else if (n > kMaxElements) {
                return;
            }
            // A vector's length is itself an int, so only a negative one can be a bad count.
            bad_count = array == nullptr && n < 0;
            NVector* v = nullptr;
            const std::string err = captured([&] { v = new NVector(n, code, array); });
            // Holds the vector through the checks until release hands it to put.
            std::unique_ptr<NVector> owner(v);
            check(!bad_count, "owned vector of a negative length");
            check(err == (code == 0 || code == 1
                              ? std::string()
                              : model::report("NVector::NVector", model::kVectorType)),
                  "vector code report");
            // The model's own report is dropped, as the library's text has already been compared
            // with the expected one above.
            std::string ignored;
            const model::Matrix expected = model::new_vector(
                n, code, array != nullptr ? model::known_block({}) : nullptr, 0, ignored);
            check(v->rows == expected.rows && v->columns == expected.columns, "vector shape");
            check(model::state_of(*v) == model::state_of(expected) &&
                      (array == nullptr || v->data == array),
                  "vector ownership");
            put(t, owner.release(), true);
        } else {
            const bool as_vector = in_.byte() & 1;
            NMatrix* m = as_vector ? new NVector() : new NMatrix();
            check(m->data == nullptr && m->rows == 0 && m->columns == 0 &&
                      m->class_name == (as_vector ? "NVector" : "NMatrix"),
                  "default construction");
            put(t, m, as_vector);
        }
    } catch (const std::bad_array_new_length&) {
        check(bad_count, "construction threw needlessly");
    }
}

// Copies the object in slot t into a drawn slot and checks that the copy has its own buffer with
// the same bits, but no object name. A missing buffer stays missing in the copy.
void Session::copy_construct(int t, NMatrix& m) {
    const long long n = count_of(m);
    if (m.data != nullptr && n > kMaxElements) {
        return;
    }
    const int to = slot();
    // Only a vector can be copied as a vector. The extra byte is read just in that case; otherwise
    // the copy is a plain NMatrix, even of a vector.
    const bool as_vector = w_.vector[t] && (in_.byte() & 1);
    try {
        NMatrix* copy = as_vector ? new NVector(*vector(t)) : new NMatrix(m);
        check(m.data == nullptr || (n >= 0 && n <= INT_MAX), "copy of a bad count");
        check(copy->rows == m.rows && copy->columns == m.columns, "copy shape");
        check((copy->data == nullptr) == (m.data == nullptr) &&
                  (copy->data == nullptr || (copy->owns_data && copy->data != m.data)),
              "copy has a buffer of its own");
        check(copy->object_name.empty() && copy->class_name == (as_vector ? "NVector" : "NMatrix"),
              "copy names");
        // Comparing bytes lets equal NaNs match and tells 0.0 from -0.0, neither of which == would
        // do. The first test keeps memcmp away from a null or empty buffer.
        check(stored_of(m) == 0 ||
                  std::memcmp(copy->data, m.data,
                              static_cast<std::size_t>(stored_of(m)) * sizeof(double)) == 0,
              "copy copies every element");
        // Comes last because the target may be slot t itself, and m would then be replaced while
        // the checks still need it.
        put(to, copy, as_vector);
    } catch (const std::bad_array_new_length&) {
        check(m.data != nullptr && (n < 0 || n > INT_MAX), "copy threw needlessly");
    }
}

// Runs Copy or an assignment between two slots. An assignment refuses a different shape, while
// Copy takes it over with a new buffer, so the checks at the end split on same and assign.
void Session::copy_or_assign(int t, NMatrix& m) {
    const int s = slot();
    NMatrix* source = object(s);
    // Equal buffers are let through, but partly overlapping ones are left out, because the result
    // of a whole-buffer copy between them is not defined here.
    if (source == nullptr || partly_overlap(m, *source) || stored_of(*source) > kMaxElements) {
        return;
    }
    const int mode = in_.byte() % 4;  // 0 Copy, 1 operator=, 2 vector Copy, 3 vector =
    // The vector forms need vectors in both slots. Without them modes 2 and 3 both fall back to
    // the plain Copy.
    const bool vectors = w_.vector[t] && w_.vector[s];
    const bool assign = mode == 1 || (mode == 3 && vectors);
    const int to = slot();  // where the copy that NMatrix::operator= returns goes
    const Snapshot before(m);
    const Snapshot from(*source);
    // Decided before the operation, since a successful Copy gives m the source's shape and the two
    // would then look equal in every case.
    const bool same = m.rows == source->rows && m.columns == source->columns;
    std::unique_ptr<NMatrix> result;
    try {
        if (mode == 3 && vectors) {
            NVector& v = *vector(t);
            const std::string err = captured([&] { check(&(v = *vector(s)) == &v, "NVector ="); });
            refusal(!same, err, before, m);
            check(same || err == model::report(before.class_name + "::operator=", model::kSizes),
                  "NVector assignment report");
        } else if (assign) {
            // This assignment yields a matrix by value, unlike the vector form above, whose
            // reference is checked by address. The returned object is kept so that it can be
            // checked and later stored in a slot.
            const std::string err = captured([&] { result.reset(new NMatrix(m = *source)); });
            refusal(!same, err, before, m);
            check(same || err == model::report(before.class_name + "::operator=", model::kSizes),
                  "assignment report");
            check(result->rows == m.rows && result->columns == m.columns &&
                      result->class_name == "NMatrix" && result->object_name.empty() &&
                      (m.data == nullptr ? result->data == nullptr : result->owns_data),
                  "assignment returns a copy of its receiver");
            check(stored_of(m) == 0 ||
                      std::memcmp(result->data, m.data,
                                  static_cast<std::size_t>(stored_of(m)) * sizeof(double)) == 0,
                  "assignment returns the receiver's elements");
        } else if (mode == 2 && vectors) {
            check(vector(t)->Copy(*vector(s)) == 0, "NVector::Copy returns 0");
        } else {
            check(m.Copy(*source) == 0, "Copy returns 0");
        }
    } catch (const std::bad_array_new_length&) {
        check(before.same_as(m), "an operation that throws leaves its receiver unchanged");
        // The two cases blame different counts: an assignment may throw only over the receiver's
        // negative count, a Copy only over the source's count and only when the shapes differ.
        if (assign) {
            check(count_of(m) < 0 && m.data != nullptr,
                  "assignment threw needlessly");  // its returned copy
        } else {
            const long long n = count_of(*source);
            check(!same && (n < 0 || n > INT_MAX), "Copy threw needlessly");
        }
        return;
    }
    // A refused assignment is excluded, as refusal has already checked that its receiver did not
    // change.
    if (same || !assign) {
        check(m.rows == source->rows && m.columns == source->columns, "Copy takes the shape");
        check(same || (m.owns_data && m.data != before.data),
              "a Copy of another shape owns a new buffer");
        // The old pointer is read only if m did not own it: a wrapped array is still held by
        // w_.arrays, whereas an owned buffer may have been released by the Copy.
        check(same || before.owns || before.data == nullptr || before.elements.empty() ||
                  std::memcmp(before.data, before.elements.data(),
                              before.elements.size() * sizeof(double)) == 0,
              "a Copy of another shape leaves the wrapped array alone");
        // Compared with the snapshot rather than the live source, which may be m itself or share
        // its storage.
        check_elements(m, from.elements, "Copy copies every element");
    }
    if (result) {
        put(to, result.release(), false);  // may replace m or the source: checks are done
    }
}

// Gives a buffer to an object that has none; one that already holds data is left alone. The class
// name must read NMatrix afterwards even if the object is a default-constructed vector.
void Session::initialize(NMatrix& m) {
    if (m.data != nullptr) {
        return;
    }
    const int r = in_.integer(), c = in_.integer();
    const long long n = static_cast<long long>(r) * c;
    double* array = nullptr;
    if (in_.byte() & 1) {
        if ((array = wrap(n)) == nullptr) {
            return;
        }
    } else if (n > kMaxElements && n <= INT_MAX) {
        return;
    }
    const Snapshot before(m);
    try {
        m.allocate_initialize(r, c, array);
        // Reached only when nothing was thrown, so an owned buffer with a count outside the int
        // range fails here.
        check(array != nullptr || (n >= 0 && n <= INT_MAX), "allocate_initialize count");
        check(m.rows == r && m.columns == c && m.owns_data == (array == nullptr) &&
                  (array == nullptr || m.data == array) && m.class_name == "NMatrix",
              "allocate_initialize shape and ownership");
    } catch (const std::bad_array_new_length&) {
        check(array == nullptr && (n < 0 || n > INT_MAX), "allocate_initialize threw");
        check(m.data == nullptr && m.rows == before.rows && m.columns == before.columns,
              "a failed allocate_initialize keeps the empty object");
    }
}

}  // namespace norvalin_fuzz

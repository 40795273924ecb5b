// SPDX-License-Identifier: MIT
// libFuzzer harness: decodes arbitrary bytes into a sequence of operations on up to six
// matrices and vectors (shapes, indices, ranges, orientation codes and values taken raw,
// including negative, zero, huge and overflowing ones) and checks after each operation:
// every status is 0 or 1; a refusal leaves its receiver exactly as it was and writes exactly
// one three-line report; an accepted operation writes none; an element count outside the
// int range throws std::bad_array_new_length. Crashes and memory faults are left to the
// sanitizers.
//
// What stays out of the fuzzer's hands, because the caller is responsible for it: element
// indices of the unchecked accessors (kept in range here), wrapped arrays large enough for
// their shape, and whole-buffer copies between buffers that partly overlap. Requests for
// buffers above kMaxElements are skipped: they would only measure memory exhaustion.
#include <NMatrix.h>
#include <NObject.h>
#include <NVector.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <new>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace {

using Norvalin::NMatrix;
using Norvalin::NVector;

// The small number makes slot bytes repeat often, so a receiver is regularly also its own operand
// and aliasing is tried without a special case.
constexpr int kSlots = 6;
constexpr std::size_t kArrayLength = 1024;
constexpr long long kMaxElements = 1 << 16;
// Bound on rows x columns x inner: three dimensions of 101 give 1030301 and run, three of 102 give
// 1061208 and are skipped.
constexpr long long kMaxProductWork = 1 << 20;

// Writes through C stdio, so the message still appears while captured() has std::cerr redirected;
// the abort is what makes libFuzzer record the input as a crash.
[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "norvalin_fuzz: check failed: %s\n", what);
    std::abort();
}

void check(bool ok, const char* what) {
    if (!ok) {
        fail(what);
    }
}

/// Reads the input front to back; an exhausted input reads as zeros.
class Reader {
  public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool done() const { return pos_ >= size_; }
    std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    std::uint32_t word() {
        // The first byte read is the lowest one whatever the host's byte order: 01 02 00 00 gives
        // 513.
        std::uint32_t w = 0;
        for (int i = 0; i < 4; ++i) {
            w |= static_cast<std::uint32_t>(byte()) << (8 * i);
        }
        return w;
    }
    /// An int in one of four encodings: a signed byte, a raw 32-bit word, a value from a
    /// table of boundaries, or an unsigned byte.
    int integer() {
        // Several entries matter in pairs: 46341 squared is 2147488281, just above INT_MAX, and
        // 65536 squared is 2^32, which wraps to 0 in 32-bit arithmetic.
        static const int kBoundaries[] = {
            0,       1,       2,      3,       -1,         -2,          4,
            199,     200,     201,    202,     1000,       65536,       46341,
            INT_MAX, INT_MIN, -65536, 1 << 30, -(1 << 30), INT_MAX - 1, INT_MIN + 1};
        switch (byte() & 3) {
            case 0:
                return static_cast<std::int8_t>(byte());
            case 1: {
                const std::uint32_t w = word();
                int v;
                // Copying the bits reaches negative values without a narrowing conversion: ff ff
                // ff ff becomes -1.
                std::memcpy(&v, &w, sizeof v);
                return v;
            }
            case 2:
                // The table has 21 entries, so byte 35 selects entry 14, INT_MAX.
                return kBoundaries[byte() % (sizeof kBoundaries / sizeof kBoundaries[0])];
            default:
                return byte();
        }
    }
    double real() {
        switch (byte() & 3) {
            case 0:
                return static_cast<std::int8_t>(byte());
            case 1: {
                // Two statements fix the order of the reads: the first word is the low half, the
                // second the high half.
                std::uint64_t b = word();
                b |= static_cast<std::uint64_t>(word()) << 32;
                double v;
                std::memcpy(&v, &b, sizeof v);
                return v;  // any bit pattern: NaN, infinities, subnormals
            }
            default:
                // The integer division keeps the exponent within -32 to 31, so these values stay
                // moderate: 3 with exponent byte 8 is 3 x 2^2 = 12.
                return std::ldexp(static_cast<double>(static_cast<std::int8_t>(byte())),
                                  static_cast<std::int8_t>(byte()) / 4);
        }
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

/// Discards everything; standard output of the prints goes here.
class NullBuffer : public std::streambuf {
  protected:
    // Returning eof would mean failure and set the stream's badbit, after which later prints would
    // be dropped early; so an eof argument is answered with 0.
    int overflow(int c) override { return c == traits_type::eof() ? 0 : c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

/// True when a product of these dimensions is too much work for one input.
bool work(double rows, double columns, double inner) {
    // Computed in double because the product of three ints can pass even 64 bits. A negative inner
    // dimension counts as no work.
    return rows * columns * (inner > 0 ? inner : 0) > static_cast<double>(kMaxProductWork);
}

// Widened before multiplying, so 65536 x 65536 counts 4294967296. The sign is kept, and two
// negative dimensions give a positive count: -2 x -3 counts 6.
long long count_of(const NMatrix& m) {
    return static_cast<long long>(m.rows) * m.columns;
}
// The number of elements that may be read through m.data: 0 without a buffer or for a negative
// count, so it can serve directly as a length.
long long stored_of(const NMatrix& m) {
    return m.data != nullptr && count_of(m) > 0 ? count_of(m) : 0;
}

/// Everything an operation may change in one object.
struct Snapshot {
    explicit Snapshot(const NMatrix& m)
        : rows(m.rows), columns(m.columns), data(m.data), owns(m.owns_data) {
        if (m.data != nullptr) {
            elements.assign(m.data, m.data + stored_of(m));
        }
    }
    // Shape and address are compared first, so memcmp runs only when the buffer still has the
    // recorded size. Comparing bits lets an unchanged NaN match itself and tells -0.0 from 0.0.
    // The address test also catches a refusal that reallocated the buffer with equal contents.
    bool same_as(const NMatrix& m) const {
        return rows == m.rows && columns == m.columns && data == m.data && owns == m.owns_data &&
               (elements.empty() ||
                std::memcmp(elements.data(), m.data, elements.size() * sizeof(double)) == 0);
    }
    int rows;
    int columns;
    // Kept as an address to compare; the values to compare against are in elements.
    const double* data;
    bool owns;
    std::vector<double> elements;
};

/// The number of well-formed reports in `err`, or -1 when it holds anything else.
int reports_in(const std::string& err) {
    // A report is a line that starts with this text, a line that starts with " * " and an empty
    // line. Two of them back to back give 2; one stray character before, between or after them
    // gives -1.
    static const std::string kOpen = "== Norvalin Error Info : ";
    int n = 0;
    std::size_t pos = 0;
    while (pos < err.size()) {
        if (err.compare(pos, kOpen.size(), kOpen) != 0) {
            return -1;
        }
        const std::size_t first = err.find('\n', pos);
        // first + 1 is at most err.size(), a position compare still accepts, so a report cut off
        // after its first line gives -1 and not an exception.
        if (first == std::string::npos || err.compare(first + 1, 3, " * ") != 0) {
            return -1;
        }
        const std::size_t second = err.find('\n', first + 1);
        if (second == std::string::npos || second + 1 >= err.size() || err[second + 1] != '\n') {
            return -1;
        }
        // second ends the " * " line and second + 1 is the empty line's newline, so the next
        // report starts two characters on.
        pos = second + 2;
        ++n;
    }
    return n;
}

/// True when the two buffers share elements at different positions.
bool partly_overlap(const NMatrix& x, const NMatrix& y) {
    const long long nx = stored_of(x), ny = stored_of(y);
    // Buffers with the same start are let through on purpose: that is plain aliasing, which the
    // operations are expected to handle.
    if (nx == 0 || ny == 0 || x.data == y.data) {
        return false;
    }
    // std::less orders pointers into unrelated arrays consistently, which the built-in < does not
    // promise.
    const std::less<const double*> before;
    // Two half-open ranges meet when each starts before the other ends: elements 0 to 5 and 4 to 9
    // do, since 0 < 10 and 4 < 6.
    return before(x.data, y.data + ny) && before(y.data, x.data + nx);
}

// The state one input builds up. Members are destroyed in reverse order, so the matrices in slots
// go before the arrays they may point into; keep arrays declared first.
struct World {
    std::vector<double> arrays[2] = {std::vector<double>(kArrayLength, 1.0),
                                     std::vector<double>(kArrayLength, -2.0)};
    std::unique_ptr<NMatrix> slots[kSlots];
    // Tells whether the slot was filled with an NVector; vector() relies on it for its downcast,
    // so slots are filled through put().
    bool vector[kSlots] = {};
};

// Decodes one input and runs it: run() repeats one(), which picks an operation and a target slot
// and hands over to the method that performs and checks it. Objects created by one step stay in
// their slots as operands for later ones.
class Session {
  public:
    Session(const std::uint8_t* data, std::size_t size) : in_(data, size) {}

    void run() {
        // The cap bounds the time per input. The end of the input is tested between steps, so a
        // step already begun finishes on zero bytes.
        for (int step = 0; step < 64 && !in_.done(); ++step) {
            one();
        }
    }

  private:
    int slot() { return in_.byte() % kSlots; }
    NMatrix* object(int s) { return w_.slots[s].get(); }
    // Destroying a slot's object leaves the flag set, which does no harm here: casting the null
    // pointer gives null again.
    NVector* vector(int s) {
        return w_.vector[s] ? static_cast<NVector*>(w_.slots[s].get()) : nullptr;
    }

    // Takes ownership of m and deletes what the slot held. That may be an object the caller still
    // has a reference to, so callers do this last.
    void put(int s, NMatrix* m, bool is_vector) {
        w_.slots[s].reset(m);
        w_.vector[s] = is_vector;
    }

    /// A pointer into one of the caller's arrays with room for `count` elements, or null
    /// when the arrays are too small for it.
    double* wrap(long long count) {
        const int which = in_.byte() & 1;
        // A count of 1000 leaves room for offsets 0 to 24; a negative count needs no elements and
        // is treated as 0.
        const long long room = static_cast<long long>(kArrayLength) - (count > 0 ? count : 0);
        if (room < 0) {
            return nullptr;
        }
        // Room is at least 0 here, so the divisor is at least 1. One byte limits the start to the
        // first 256 elements, which makes overlapping wraps frequent.
        const long long offset = in_.byte() % (room + 1);
        return w_.arrays[which].data() + offset;
    }

    /// Runs `op` with standard error captured and returns what it wrote.
    template <typename Op>
    std::string captured(Op op) {
        std::ostringstream err;
        // err is local, so std::cerr must get its old buffer back on both ways out; otherwise it
        // would keep pointing at a destroyed stream. An exception is passed on, because callers
        // check whether a std::bad_array_new_length was justified.
        std::streambuf* old = std::cerr.rdbuf(err.rdbuf());
        try {
            op();
        } catch (...) {
            std::cerr.rdbuf(old);
            throw;
        }
        std::cerr.rdbuf(old);
        return err.str();
    }

    static void status_ok(int status) { check(status == 0 || status == 1, "status is 0 or 1"); }

    /// The receiver of a refused operation is untouched and one report was written; an
    /// accepted one wrote none.
    static void refusal(bool refused, const std::string& err, const Snapshot& before,
                        const NMatrix& after) {
        // Malformed output counts as -1 and therefore fails in both cases.
        check(reports_in(err) == (refused ? 1 : 0), "one report per refusal, none otherwise");
        if (refused) {
            check(before.same_as(after), "a refusal leaves its receiver unchanged");
        }
    }

    // One byte selects the operation: 0 to 3 create objects, 4 to 15 have a case each, and 16 to
    // 19 all go to vectors(), which chooses again. An operation on an empty slot ends the step.
    void one() {
        const int op = in_.byte() % 20;
        if (op <= 3) {
            create(op);
            return;
        }
        const int t = slot();
        NMatrix* m = object(t);
        if (m == nullptr) {
            return;
        }
        switch (op) {
            case 4: {  // copy construction
                const long long n = count_of(*m);
                // A matrix without a buffer passes whatever its shape, as its copy must have no
                // buffer either. With a buffer, the count can leave the int range past this test
                // only by being negative.
                if (m->data != nullptr && n > kMaxElements) {
                    return;
                }
                const int to = slot();
                // A vector is also copied as a plain NMatrix when the bit is clear. The byte is
                // read only if the slot holds a vector.
                const bool as_vector = w_.vector[t] && (in_.byte() & 1);
                try {
                    NMatrix* copy = as_vector ? new NVector(*vector(t)) : new NMatrix(*m);
                    check(m->data == nullptr || (n >= 0 && n <= INT_MAX), "copy of a bad count");
                    check(copy->rows == m->rows && copy->columns == m->columns, "copy shape");
                    check((copy->data == nullptr) == (m->data == nullptr), "copy buffer state");
                    check(copy->object_name.empty(), "copy has no object name");
                    // The target may be the source's own slot, so m may be gone after this call.
                    put(to, copy, as_vector);
                } catch (const std::bad_array_new_length&) {
                    check(m->data != nullptr && (n < 0 || n > INT_MAX), "copy threw needlessly");
                }
                return;
            }
            case 5:
                w_.slots[t].reset();
                return;
            case 6: {
                const double x = in_.real();
                int status = 0;
                const std::string err = captured([&] { status = m->Fill(x); });
                status_ok(status);
                check(err.empty(), "Fill reports nothing");
                // Fill refuses a matrix without a buffer by its status alone, so refusal(), which
                // expects a report, does not fit here.
                check(status == (m->data == nullptr ? 1 : 0), "Fill status");
                return;
            }
            case 7: {
                const int p = in_.integer(), q = in_.integer();
                const Snapshot before(*m);
                int status = 0;
                const std::string err = captured([&] { status = m->Reshape(p, q); });
                status_ok(status);
                refusal(status == 1, err, before, *m);
                check(status == 1 || (m->rows == p && m->columns == q && m->data == before.data),
                      "Reshape takes the new shape and keeps the buffer");
                return;
            }
            case 8:
                copy_or_assign(*m);
                return;
            case 9:
                in_place(*m);
                return;
            case 10:
                operators(*m);
                return;
            case 11:
                // Both sides are bounded separately, since a count of 0 can hide a huge number of
                // rows. No result is checked; this step looks for crashes and memory faults.
                if (m->rows <= kMaxElements && m->columns <= kMaxElements) {  // as for x * m
                    m->Scalar_Product(in_.real());
                }
                return;
            case 12:
                element(*m);
                return;
            case 13: {
                const std::string err =
                    captured([&] { m->Object_Name(std::string(in_.byte() % 4, 'n')); });
                check(err.empty() && m->ToString().find("Matrix Size: (") != std::string::npos,
                      "naming and describing");
                return;
            }
            case 14: {
                const int per_line = in_.integer();
                const bool scientific = in_.byte() & 1;
                // The separate limit on rows stops a matrix of INT_MAX rows and no columns, whose
                // count of 0 passes the first test.
                if (count_of(*m) > (1 << 14) || static_cast<long long>(m->rows) > (1 << 14)) {
                    return;
                }
                const std::string err = captured([&] { m->Print(per_line, scientific); });
                check(err.empty(), "Print reports nothing");
                return;
            }
            case 15:
                everyday(*m);
                return;
            default:
                vectors(t);
                return;
        }
    }

    /// Transpose, Hadamard, Identity, line access, comparison and the reductions: statuses,
    /// one report per refusal, unchanged receivers, and nothing read outside a buffer.
    void everyday(NMatrix& m) {
        NMatrix* a = object(slot());
        const int s = slot();
        if (a == nullptr || stored_of(m) > kMaxElements || stored_of(*a) > kMaxElements) {
            return;
        }
        const Snapshot before(m);
        // Kind 4 goes to the reductions, and so does kind 3 when slot s holds no vector.
        const int which = in_.byte() % 5;
        const int index = in_.integer();
        int status = 0;
        std::string err;
        if (which == 0) {
            err = captured([&] { status = m.Transpose(*a); });
            check(status == 1 || (m.rows == a->columns && m.columns == a->rows), "Transpose");
        } else if (which == 1) {
            // Partly overlapping buffers are left out here, but m may still be the operand itself
            // or share its start.
            if (partly_overlap(m, *a)) {
                return;
            }
            err = captured([&] { status = m.Hadamard(*a, *a); });
        } else if (which == 2) {
            err = captured([&] { status = m.Identity(); });
            check(err.empty() && status == (m.data == nullptr ? 1 : 0), "Identity");
            return;  // its one refusal, without a buffer, is silent
        } else if (which == 3 && vector(s) != nullptr) {
            NVector& v = *vector(s);
            // refusal() at the end watches m, which is not the receiver when a line is read from a
            // into v, so the vector needs a snapshot of its own.
            const Snapshot line(v);
            // Parity picks row or column and half the value is the line: 6 is row 3, 7 is column 3
            // and -3 is column -1. Division truncates toward zero, so -1 is column 0.
            const bool row = index % 2 == 0;
            err = captured([&] {
                status = in_.byte() & 1
                             ? (row ? m.Set_Row(index / 2, v) : m.Set_Column(index / 2, v))
                             : (row ? a->Get_Row(index / 2, v) : a->Get_Column(index / 2, v));
            });
            check(status == 1 || err.empty(), "line access reports only refusals");
            if (status == 1) {
                check(line.same_as(v), "a refused line access leaves the vector unchanged");
            }
        } else {
            // A NaN trace needs a NaN or opposite infinities on the diagonal, which the
            // sum of all elements meets as well.
            const double sum = m.Sum(), trace = m.Trace();
            // Written as "not below zero" so that a NaN result passes. trace == trace is false
            // only for NaN, so the last condition says that a NaN trace needs a NaN sum.
            check(!(m.Frobenius_Norm() < 0.0) && !(m.Max_Abs() < 0.0) &&
                      (trace == trace || sum != sum),
                  "reductions");
            check((m == *a) == !(m != *a), "== and != agree");
            return;
        }
        status_ok(status);
        refusal(status == 1, err, before, m);
    }

    void create(int op) {
        const int t = slot();
        // Set before the constructor runs, so that both outcomes can be judged: returning with it
        // set fails a check, and so does throwing with it clear.
        bool bad_count = false;  // an owned buffer of a count outside the int range
        try {
            if (op == 0 || op == 1) {  // matrix over a caller's array or an owned buffer
                const int r = in_.integer(), c = in_.integer();
                const long long n = static_cast<long long>(r) * c;
                double* array = nullptr;
                if (op == 0) {
                    // The step must end on null, because a null array would ask the constructor
                    // for an owned buffer.
                    if ((array = wrap(n)) == nullptr) {
                        return;
                    }
                } else if (n > kMaxElements && n <= INT_MAX) {
                    // Counts above INT_MAX are not skipped, as they must throw before allocating:
                    // 65536 x 32767 is skipped, 65536 x 65536 goes on.
                    return;
                }
                bad_count = array == nullptr && (n < 0 || n > INT_MAX);
                NMatrix* m = new NMatrix(r, c, array);
                check(!bad_count, "owned buffer of a bad count");
                check(m->rows == r && m->columns == c && m->owns_data == (array == nullptr),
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
                // A vector's count is n itself, an int, so it can leave the valid range only by
                // being negative.
                bad_count = array == nullptr && n < 0;
                NVector* v = nullptr;
                const std::string err = captured([&] { v = new NVector(n, code, array); });
                check(!bad_count, "owned vector of a negative length");
                check(reports_in(err) == (code == 0 || code == 1 ? 0 : 1), "vector code report");
                // An unknown code is reported but still builds a vector, with the row shape:
                // length 5 with code 7 gives 1 x 5.
                check(code == 0 ? v->rows == n && v->columns == 1 : v->rows == 1 && v->columns == n,
                      "vector shape");
                put(t, v, true);
            } else {
                const bool as_vector = in_.byte() & 1;
                put(t, as_vector ? new NVector() : new NMatrix(), as_vector);
            }
        } catch (const std::bad_array_new_length&) {
            check(bad_count, "construction threw needlessly");
        }
    }

    void copy_or_assign(NMatrix& m) {
        NMatrix* source = object(slot());
        if (source == nullptr || partly_overlap(m, *source) || stored_of(*source) > kMaxElements) {
            return;
        }
        const bool assign = in_.byte() & 1;
        const int to = slot();  // where the copy that assignment returns goes
        const Snapshot before(m);
        // Taken before the operation, because Copy gives m the source's shape and the two would
        // then agree.
        const bool same = m.rows == source->rows && m.columns == source->columns;
        std::unique_ptr<NMatrix> result;
        try {
            if (assign) {
                const std::string err = captured([&] { result.reset(new NMatrix(m = *source)); });
                refusal(!same, err, before, m);
                check(result->rows == m.rows && result->columns == m.columns,
                      "assignment returns a copy of its receiver");
            } else {
                check(m.Copy(*source) == 0, "Copy returns 0");
            }
        } catch (const std::bad_array_new_length&) {
            if (assign) {
                // The throw comes from copying the result, when the assignment itself is already
                // decided, so control goes on to the element checks below. A Copy that throws
                // returns instead.
                check(count_of(m) < 0, "assignment threw needlessly");  // its returned copy
            } else {
                const long long n = count_of(*source);
                check(!same && (n < 0 || n > INT_MAX), "Copy threw needlessly");
                check(before.same_as(m), "a Copy that throws leaves its receiver unchanged");
                return;
            }
        }
        // An assignment between different shapes was refused and has nothing to compare; Copy
        // takes over the source's shape, so it is checked in both cases.
        if (same || !assign) {
            check(m.rows == source->rows && m.columns == source->columns, "Copy takes the shape");
            const long long n = stored_of(*source);
            check(n == 0 || std::memcmp(m.data, source->data,
                                        static_cast<std::size_t>(n) * sizeof(double)) == 0,
                  "Copy copies every element");
        }
        if (result) {
            put(to, result.release(), false);  // may replace m or the source: checks are done
        }
    }

    void in_place(NMatrix& m) {
        NMatrix* a = object(slot());
        NMatrix* b = object(slot());
        if (a == nullptr || b == nullptr) {
            return;
        }
        // 0 to 2 are Add, Sub and Multi; 3 to 8 are passed on to solver(), which uses the same
        // numbers.
        const int which = in_.byte() % 9;
        if (which >= 3) {
            solver(m, *a, *b, which);
            return;
        }
        // Positive sides are required first because two negative ones multiply to a positive
        // product: -2000 x -2000 with an inner 1000 would look like 4000000000 units of work and
        // be skipped.
        if (which == 2 && m.rows > 0 && m.columns > 0 && work(m.rows, m.columns, a->columns)) {
            return;
        }
        const Snapshot before(m);
        int status = 0;
        const std::string err = captured([&] {
            status = which == 0 ? m.Add(*a, *b) : which == 1 ? m.Sub(*a, *b) : m.Multi(*a, *b);
        });
        status_ok(status);
        refusal(status == 1, err, before, m);
        check(m.data == before.data && m.rows == before.rows && m.columns == before.columns,
              "in-place operations keep shape and buffer");
    }

    /// Solve, Inverse, Cholesky, Cholesky_Solve, Least_Squares (into m) and Determinant
    /// (of a). A shape that does not fit is refused with the size report, and only then;
    /// a fitting one may still be refused for its values, with that report.
    void solver(NMatrix& m, const NMatrix& a, const NMatrix& b, int which) {
        if (which == 8) {
            if (work(a.rows, a.columns, a.columns)) {
                return;
            }
            double d = 0.0;
            const std::string err = captured([&] { d = a.Determinant(); });
            // 0 x 0 counts as square; equal negative sides do not and must be reported.
            const bool square = a.rows >= 0 && a.rows == a.columns;
            check(reports_in(err) == (square ? 0 : 1), "Determinant reports a non-square matrix");
            check(square || std::isnan(d), "Determinant of a non-square matrix is NaN");
            return;
        }
        // Bounds the factorisation and the right-hand sides separately: a 2 x 2 matrix is cheap,
        // yet with 300000 columns in b the second product is 1200000 and the step is skipped.
        if (work(a.rows, a.columns, a.columns) || work(a.rows, b.columns, a.columns)) {
            return;
        }
        const bool one_operand = which == 4 || which == 5;
        // Inverse and Cholesky have no right-hand side. Using a in its place makes the shape rule
        // below demand a receiver of a's own shape.
        const NMatrix& rhs = one_operand ? a : b;
        // Least_Squares takes a 5 x 3 matrix with a 5 x 2 right-hand side into a 3 x 2 receiver;
        // the others need a square matrix, for example 3 x 3 with 3 x 2 into 3 x 2.
        const bool fits =
            which == 7 ? a.columns >= 0 && a.rows >= a.columns && b.rows == a.rows &&
                             b.columns >= 0 && m.rows == a.columns && m.columns == b.columns
                       : a.rows >= 0 && a.columns == a.rows && rhs.rows == a.rows &&
                             rhs.columns >= 0 && m.rows == rhs.rows && m.columns == rhs.columns;
        const Snapshot before(m);
        int status = 0;
        const std::string err = captured([&] {
            switch (which) {
                case 3:
                    status = m.Solve(a, b);
                    break;
                case 4:
                    status = m.Inverse(a);
                    break;
                case 5:
                    status = m.Cholesky(a);
                    break;
                case 6:
                    status = m.Cholesky_Solve(a, b);
                    break;
                default:
                    status = m.Least_Squares(a, b);
                    break;
            }
        });
        status_ok(status);
        refusal(status == 1, err, before, m);
        check(fits || status == 1, "a solver refuses shapes that do not fit");
        check((err.find("Error of matrix size") != std::string::npos) == !fits,
              "the size report names exactly the shapes that do not fit");
        check(m.data == before.data && m.rows == before.rows && m.columns == before.columns,
              "solvers keep the receiver's shape and buffer");
    }

    void operators(NMatrix& l) {
        NMatrix* r = object(slot());
        if (r == nullptr) {
            return;
        }
        const int which = in_.byte() % 4;
        // The result has l's rows and r's columns for a product and r's shape for the other three,
        // so n is the count the operator has to allocate.
        const long long rows = which == 2 ? l.rows : r->rows;
        const long long n = rows * r->columns;
        if ((n > kMaxElements && n <= INT_MAX) ||
            (which == 2 && l.rows > 0 && r->columns > 0 && work(l.rows, r->columns, l.columns)) ||
            (which == 3 && (r->rows > kMaxElements || r->columns > kMaxElements))) {
            // Scalar_Product visits every row even when there is no column.
            return;
        }
        const int to = slot();
        try {
            std::unique_ptr<NMatrix> result;
            const std::string err = captured([&] {
                if (which == 0) {
                    result.reset(new NMatrix(l + *r));
                } else if (which == 1) {
                    result.reset(new NMatrix(l - *r));
                } else if (which == 2) {
                    result.reset(new NMatrix(l * *r));
                } else {
                    result.reset(new NMatrix(in_.real() * *r));
                }
            });
            check(n >= 0 && n <= INT_MAX, "result of a bad count");
            // A product needs matching inner dimensions, a sum or difference equal shapes, and
            // scaling has nothing to refuse.
            const bool refused = which == 2   ? r->rows != l.columns
                                 : which == 3 ? false
                                              : r->rows != l.rows || r->columns != l.columns;
            check(reports_in(err) == (refused ? 1 : 0), "one report per refused operator");
            // Holds for vector operands too: the result must not carry over their class name or
            // object name.
            check(
                result->class_name == "NMatrix" && result->object_name.empty() && result->owns_data,
                "operator results are plain owned matrices");
            if (refused) {
                for (long long i = 0; i < stored_of(*result); ++i) {
                    check(result->data[i] == 0.0, "a refused operator gives zeros");
                }
            }
            // The target slot may hold l or r, so nothing may use the operands after this.
            put(to, result.release(), false);
        } catch (const std::bad_array_new_length&) {
            check(n < 0 || n > INT_MAX, "operator threw needlessly");
        }
    }

    void element(NMatrix& m) {
        // Each side is tested, not the count, which is positive for -2 x -3 as well; the
        // remainders below need positive divisors.
        if (m.data == nullptr || m.rows <= 0 || m.columns <= 0) {
            return;
        }
        // Unsigned arithmetic keeps the index within 0 to rows - 1: a word of 4294967295 with 10
        // rows gives 5.
        const int i = static_cast<int>(in_.word() % static_cast<std::uint32_t>(m.rows));
        const int j = static_cast<int>(in_.word() % static_cast<std::uint32_t>(m.columns));
        const double x = in_.real();
        m.Set(i, j, x);
        const double y = m.Get(i, j);
        // Compared as bits, so a NaN has to come back unchanged too.
        check(std::memcmp(&x, &y, sizeof x) == 0, "Get reads what Set wrote");
    }

    void vectors(int t) {
        NVector* v = vector(t);
        NVector* a = vector(slot());
        NVector* b = vector(slot());
        // A slot that is empty or holds a plain matrix gives null, and the step ends. The three
        // may be the same vector.
        if (v == nullptr || a == nullptr || b == nullptr) {
            return;
        }
        const Snapshot before(*v);
        switch (in_.byte() % 4) {
            case 0: {
                double norm = 0.0;
                const std::string err = captured([&] { norm = v->Norm(); });
                check(err.empty() && !(norm < 0.0), "Norm");
                return;
            }
            case 1: {
                double dot = 0.0;
                const std::string err = captured([&] { dot = NVector::Dot_Product(*a, *b); });
                const int reports = reports_in(err);
                // The report marks the refusal, not the value: -1.0 is also the ordinary product
                // of (1) and (-1).
                check(reports == 0 || (reports == 1 && dot == -1.0), "Dot_Product refusal");
                check(before.same_as(*v), "Dot_Product writes nothing");
                return;
            }
            case 2: {
                const std::string err = captured([&] { v->Cross_Product(*a, *b); });
                // The number of reports stands in for a status here and decides whether v must be
                // unchanged.
                const int reports = reports_in(err);
                check(reports == 0 || reports == 1, "Cross_Product reports once at most");
                refusal(reports == 1, err, before, *v);
                return;
            }
            default: {
                const int start = in_.integer(), end = in_.integer(), pos = in_.integer();
                int status = 0;
                // There is no overlap test, unlike for whole copies: ranges within one vector or
                // one shared array are tried as they come.
                const std::string err = captured([&] { status = v->Copy(*a, start, end, pos); });
                status_ok(status);
                refusal(status == 1, err, before, *v);
                check(status == 1 || (start >= 0 && pos >= 0),
                      "range Copy accepted a negative index");
                return;
            }
        }
    }

    Reader in_;
    World w_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Static because std::cout keeps the pointer after this function returns. Standard error is
    // left alone; captured() redirects it per operation.
    static NullBuffer null;
    std::cout.rdbuf(&null);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The temporary Session owns all objects and arrays and is destroyed with this statement, so
    // no state passes from one input to the next and a failing input reproduces alone.
    Session(data, size).run();
    return 0;
}

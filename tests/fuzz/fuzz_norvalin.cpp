// SPDX-License-Identifier: MIT
// libFuzzer harness: decodes arbitrary bytes into a sequence of operations on up to six
// matrices and vectors (shapes, indices, ranges, orientation codes and values taken raw,
// including negative, zero, huge and overflowing ones) and checks after each operation:
// every status is 0 or 1 and is the one the reference model expects; a refusal leaves its
// receiver exactly as it was and writes exactly one three-line report; an accepted
// operation writes none; an element count outside the int range throws
// std::bad_array_new_length; and every result (elements, values, printed text) equals,
// bit for bit, what the reference model (tests/model) computes from snapshots of the
// operands taken before the operation. Crashes and memory faults are left to the sanitizers.
//
// Caller's arrays are heap blocks of exactly the length a matrix wraps (or a part of such a
// block, so that objects share storage), so a read or write just past a wrapped matrix is a
// heap overflow for AddressSanitizer. The kernels run as dispatched for this processor or,
// when an input asks for it, as the generic variants.
//
// What stays out of the fuzzer's hands, because the caller is responsible for it: element
// indices of the unchecked accessors (kept in range here), wrapped arrays large enough for
// their shape, and whole-buffer copies between buffers that partly overlap (element-wise
// sums into partly overlapping storage run, but their values are not checked). Requests
// for buffers above kMaxElements are skipped: they would only measure memory exhaustion.
#include <NError_Output.h>
#include <NMatrix.h>
#include <NObject.h>
#include <NVector.h>
#include <detail/variants.h>

#include "model/operations.h"
#include "model/product.h"
#include "model/snapshot.h"
#include "model/texts.h"
#include "support/bits.h"
#include "support/capture.h"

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
using norvalin_model::Snapshot;
using norvalin_test::same_value;
namespace model = norvalin_model;

// The element checks and the calls into the model (itself compiled without coverage) are
// kept out of the coverage feedback: their branches say nothing about the library, and
// tracing every comparison of every element would cost most of the time of a run.
#define NORVALIN_FUZZ_NO_COVERAGE __attribute__((no_sanitize("coverage")))

constexpr int kSlots = 6;
constexpr std::size_t kMaxArrays = 8;
constexpr long long kMaxElements = 1 << 12;
constexpr long long kMaxWrapped = 1 << 12;  // elements of one caller's array
constexpr long long kMaxProductWork = 1 << 20;
constexpr double kMaxReferenceWork = 1 << 18;  // multiplications of a reference solve
constexpr long long kMaxPrinted = 1 << 12;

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
        std::uint32_t w = 0;
        for (int i = 0; i < 4; ++i) {
            w |= static_cast<std::uint32_t>(byte()) << (8 * i);
        }
        return w;
    }
    /// An int in one of four encodings: a signed byte, a raw 32-bit word, a value from a
    /// table of boundaries, or an unsigned byte.
    int integer() {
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
                std::memcpy(&v, &w, sizeof v);
                return v;
            }
            case 2:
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
                std::uint64_t b = word();
                b |= static_cast<std::uint64_t>(word()) << 32;
                double v;
                std::memcpy(&v, &b, sizeof v);
                return v;  // any bit pattern: NaN, infinities, subnormals
            }
            default:
                return std::ldexp(static_cast<double>(static_cast<std::int8_t>(byte())),
                                  static_cast<std::int8_t>(byte()) / 4);
        }
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

/// Discards everything; standard output outside the checked prints goes here.
class NullBuffer : public std::streambuf {
  protected:
    int overflow(int c) override { return c == traits_type::eof() ? 0 : c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

/// True when a product of these dimensions is too much work for one input.
bool work(double rows, double columns, double inner) {
    return rows * columns * (inner > 0 ? inner : 0) > static_cast<double>(kMaxProductWork);
}

long long count_of(const NMatrix& m) {
    return static_cast<long long>(m.rows) * m.columns;
}
long long stored_of(const NMatrix& m) {
    return m.data != nullptr && count_of(m) > 0 ? count_of(m) : 0;
}

/// Every stored element of m equals `expected`, of which there are as many.
NORVALIN_FUZZ_NO_COVERAGE void check_elements(const NMatrix& m, const std::vector<double>& expected,
                                              const char* what) {
    check(static_cast<std::size_t>(stored_of(m)) == expected.size(), what);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        check(same_value(m.data[i], expected[i]), what);
    }
}

/// The model's elements of a op b (Add, Sub, Hadamard) for operands of one shape with
/// both dimensions positive.
NORVALIN_FUZZ_NO_COVERAGE std::vector<double> modelled_elementwise(const Snapshot& a,
                                                                   const Snapshot& b,
                                                                   model::Elementwise op) {
    model::Matrix out = model::owned(a.rows, a.columns);
    std::string err;
    model::elementwise(out, a.model(), b.model(), op, err);
    return out.elements(out.stored());
}

/// The model's elements of m after Scalar_Product(x).
NORVALIN_FUZZ_NO_COVERAGE std::vector<double> modelled_scaled(const Snapshot& m, double x) {
    model::Matrix t = m.model();
    model::scale(t, x);
    return t.elements(t.stored());
}

std::string modelled_description(const Snapshot& m) {
    return model::description(m.class_name, m.object_name, m.rows, m.columns);
}

/// What Print writes, formatted with the flags that std::cout has after the print.
NORVALIN_FUZZ_NO_COVERAGE std::string modelled_print(const Snapshot& m, int per_line,
                                                     std::ios_base::fmtflags flags,
                                                     std::streamsize precision) {
    return model::print(m.class_name, modelled_description(m), m.rows, m.columns, m.elements,
                        per_line, flags, precision);
}

/// The stored elements of the model of m after `op` ran on it.
template <typename Op>
NORVALIN_FUZZ_NO_COVERAGE std::vector<double> modelled(const Snapshot& m, Op op) {
    model::Matrix t = m.model();
    op(t);
    return t.elements(t.stored());
}

/// The solver of the fuzzer's operation code 3 to 7.
model::Solver solver_of(int which) {
    static const model::Solver kSolvers[] = {model::Solver::Solve, model::Solver::Inverse,
                                             model::Solver::Cholesky, model::Solver::CholeskySolve,
                                             model::Solver::LeastSquares};
    return kSolvers[which - 3];
}

/// True when the two buffers share elements at different positions.
bool partly_overlap(const NMatrix& x, const NMatrix& y) {
    const long long nx = stored_of(x), ny = stored_of(y);
    if (nx == 0 || ny == 0 || x.data == y.data) {
        return false;
    }
    const std::less<const double*> before;
    return before(x.data, y.data + ny) && before(y.data, x.data + nx);
}

struct World {
    // Declared before the slots, so the objects go first and never outlive their arrays.
    std::vector<std::unique_ptr<double[]>> arrays;
    std::vector<long long> lengths;
    std::unique_ptr<NMatrix> slots[kSlots];
    bool vector[kSlots] = {};
};

class Session {
  public:
    Session(const std::uint8_t* data, std::size_t size) : in_(data, size) {
        Norvalin::kernels::force_variant_for_testing(nullptr);
    }
    ~Session() { Norvalin::kernels::force_variant_for_testing(nullptr); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void run() {
        for (int step = 0; step < 64 && !in_.done(); ++step) {
            one();
        }
    }

  private:
    int slot() { return in_.byte() % kSlots; }
    NMatrix* object(int s) { return w_.slots[s].get(); }
    NVector* vector(int s) {
        return w_.vector[s] ? static_cast<NVector*>(w_.slots[s].get()) : nullptr;
    }

    void put(int s, NMatrix* m, bool is_vector) {
        w_.slots[s].reset(m);
        w_.vector[s] = is_vector;
    }

    /// A caller's array for `count` elements: part of an array made before (so objects
    /// share storage), or a new heap block of exactly max(count, 0) elements. Null when
    /// neither is possible.
    double* wrap(long long count) {
        const long long need = count > 0 ? count : 0;
        if ((in_.byte() & 1) != 0 && !w_.arrays.empty()) {
            const std::size_t k = in_.byte() % w_.arrays.size();
            const long long room = w_.lengths[k] - need;
            if (room >= 0) {
                const long long low = in_.byte();
                const long long offset = (low | (in_.byte() << 8)) % (room + 1);
                return w_.arrays[k].get() + offset;
            }
        }
        if (need > kMaxWrapped || w_.arrays.size() >= kMaxArrays) {
            return nullptr;
        }
        std::unique_ptr<double[]> array(new double[static_cast<std::size_t>(need)]);
        const double first = in_.real();
        for (long long i = 0; i < need; ++i) {
            array[static_cast<std::size_t>(i)] = (i % 2 == 0 ? first : -first) + 0.25 * i;
        }
        w_.arrays.push_back(std::move(array));
        w_.lengths.push_back(need);
        return w_.arrays.back().get();
    }

    /// Runs `op` with standard error captured and returns what it wrote.
    template <typename Op>
    static std::string captured(Op op) {
        return norvalin_test::captured(std::cerr, op);
    }

    static void status_ok(int status) { check(status == 0 || status == 1, "status is 0 or 1"); }

    /// The receiver of a refused operation is untouched and one report was written; an
    /// accepted one wrote none.
    static void refusal(bool refused, const std::string& err, const Snapshot& before,
                        const NMatrix& after) {
        check(model::reports_in(err) == (refused ? 1 : 0),
              "one report per refusal, none otherwise");
        if (refused) {
            check(before.same_as(after), "a refusal leaves its receiver unchanged");
        }
    }

    void one() {
        const int op = in_.byte() % 23;
        if (op <= 3) {
            create(op);
            return;
        }
        if (op == 20) {  // the kernel variants from here on: dispatched or generic
            const bool generic = (in_.byte() & 1) != 0;
            Norvalin::kernels::force_variant_for_testing(generic ? "generic" : nullptr);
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
                w_.slots[t].reset();
                return;
            case 6: {
                const double x = in_.real();
                const Snapshot before(*m);
                int status = 0;
                const std::string err = captured([&] { status = m->Fill(x); });
                check(err.empty(), "Fill reports nothing");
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
            default:
                vectors(t);
                return;
        }
    }

    /// Transpose, Hadamard, Identity, line access, comparison, the reductions, the compound
    /// operators, negation and the moving constructor: statuses, one report per refusal,
    /// unchanged receivers, and every value against a plain loop.
    void everyday(int t, NMatrix& m) {
        NMatrix* a = object(slot());
        const int s = slot();
        if (a == nullptr || stored_of(m) > kMaxElements || stored_of(*a) > kMaxElements) {
            return;
        }
        const Snapshot before(m), sa(*a);
        const int which = in_.byte() % 7;
        const int index = in_.integer();
        int status = 0;
        std::string err;
        std::vector<double> expected = before.elements;
        bool refuse = false;
        if (which == 0) {
            refuse = model::refuses_transpose(before.model(), sa.model());
            err = captured([&] { status = m.Transpose(*a); });
            check(status == 1 || (m.rows == a->columns && m.columns == a->rows), "Transpose");
            std::string ignored;
            expected = modelled(
                before, [&](model::Matrix& t) { model::transpose(t, sa.model(), ignored); });
        } else if (which == 1) {
            if (partly_overlap(m, *a)) {
                return;
            }
            refuse = model::refuses_elementwise(before.model(), sa.model(), sa.model());
            err = captured([&] { status = m.Hadamard(*a, *a); });
            std::string ignored;
            expected = modelled(before, [&](model::Matrix& t) {
                model::elementwise(t, sa.model(), sa.model(), model::Elementwise::Hadamard,
                                   ignored);
            });
        } else if (which == 2) {
            err = captured([&] { status = m.Identity(); });
            int modelled_status = 1;
            expected =
                modelled(before, [&](model::Matrix& t) { modelled_status = model::identity(t); });
            check(err.empty() && status == modelled_status, "Identity");
            check_elements(m, expected, "Identity values");
            return;  // its one refusal, without a buffer, is silent
        } else if (which == 3) {
            lines(m, *a, s, index);
            return;
        } else if (which == 4) {
            reductions(m, *a);
            return;
        } else if (which == 5) {
            const int op = in_.byte() % 4;
            const double x = in_.real();
            if (op <= 1 && partly_overlap(m, *a)) {
                return;
            }
            refuse =
                op <= 1 && model::refuses_elementwise(before.model(), before.model(), sa.model());
            NMatrix* returned = nullptr;
            err = captured([&] {
                returned = op == 0   ? &(m += *a)
                           : op == 1 ? &(m -= *a)
                           : op == 2 ? &(m *= x)
                                     : &(m /= x);
            });
            check(returned == &m, "compound operators return their receiver");
            status = refuse ? 1 : 0;
            std::string ignored;
            expected = modelled(before, [&](model::Matrix& t) {
                if (op <= 1) {
                    model::compound_add(t, sa.model(), op == 1, ignored);
                } else {
                    model::compound_scale(t, x, op == 3);
                }
            });
        } else {
            new_objects(t, m, s);
            return;
        }
        status_ok(status);
        check(status == (refuse ? 1 : 0), "status of the everyday operations");
        refusal(status == 1, err, before, m);
        check_elements(m, expected, "values of the everyday operations");
    }

    /// Get_Row, Get_Column (from a into vector s), Set_Row, Set_Column (vector s into m).
    void lines(NMatrix& m, NMatrix& a, int s, int index) {
        NVector* v = vector(s);
        if (v == nullptr) {
            return;
        }
        const Snapshot line(*v), sm(m), sa(a);
        const bool row = index % 2 == 0;
        const int k = index / 2;
        const bool set = in_.byte() & 1;
        int status = 0;
        const std::string err = captured([&] {
            status = set ? (row ? m.Set_Row(k, *v) : m.Set_Column(k, *v))
                         : (row ? a.Get_Row(k, *v) : a.Get_Column(k, *v));
        });
        status_ok(status);
        check(status == 1 || err.empty(), "line access reports only refusals");
        check(status == 0 || model::reports_in(err) == 1, "a refused line access reports once");
        if (status == 1) {
            check(line.same_as(*v) && sm.same_as(m) && sa.same_as(a),
                  "a refused line access changes nothing");
            return;
        }
        std::string ignored;
        int modelled_status = 1;
        if (set) {
            const std::vector<double> expected = modelled(sm, [&](model::Matrix& t) {
                modelled_status = model::set_line(t, row, k, line.model(), ignored);
            });
            check(modelled_status == 0, "Set_Row and Set_Column accept only a fitting line");
            check_elements(m, expected, "Set_Row and Set_Column values");
            return;
        }
        const std::vector<double> expected = modelled(line, [&](model::Matrix& t) {
            modelled_status = model::get_line(sa.model(), row, k, t, ignored);
        });
        const int n = row ? sa.columns : sa.rows;
        check(modelled_status == 0, "Get_Row and Get_Column accept only a line of the matrix");
        check(row ? v->rows == 1 && v->columns == n : v->rows == n && v->columns == 1,
              "Get_Row and Get_Column shape");
        check_elements(*v, expected, "Get_Row and Get_Column values");
    }

    /// Sum, Trace, Frobenius_Norm, Max_Abs and == / != against plain loops.
    static void reductions(NMatrix& m, NMatrix& a) {
        const Snapshot sm(m);
        const model::Matrix mm = sm.model();
        using R = model::Reduction;
        check(same_value(m.Sum(), model::reduce(mm, R::Sum)) &&
                  same_value(m.Trace(), model::reduce(mm, R::Trace)) &&
                  same_value(m.Frobenius_Norm(), model::reduce(mm, R::FrobeniusNorm)),
              "Sum, Trace and Frobenius_Norm");
        // A NaN among the elements gives a NaN with its sign cleared.
        const double max_abs = m.Max_Abs();
        check(same_value(max_abs, model::reduce(mm, R::MaxAbs)) &&
                  !(std::isnan(max_abs) && std::signbit(max_abs)),
              "Max_Abs");
        const Snapshot sa(a);
        const bool equal = model::equal(mm, sa.model());
        check((m == a) == equal && (m != a) == !equal, "== and !=");
        check(sm.same_as(m) && sa.same_as(a), "reductions and comparisons write nothing");
    }

    /// Negation, Transpose(), Identity(rows, columns), the zero-filled constructor and the
    /// moving constructor; each new object goes to slot s.
    void new_objects(int t, NMatrix& m, int s) {
        const Snapshot sm(m);
        const int which = in_.byte() % 5;
        const int r = in_.integer(), c = in_.integer();
        const long long n = static_cast<long long>(r) * c;
        std::unique_ptr<NMatrix> made;
        std::vector<double> expected;
        try {
            switch (which) {
                case 0:
                    if (m.data != nullptr && count_of(m) < 0) {
                        return;  // its copy throws, as every copy of a bad count
                    }
                    made.reset(new NMatrix(-m));
                    check(made->rows == sm.rows && made->columns == sm.columns &&
                              (made->data == nullptr) == (sm.data == nullptr),
                          "negation shape");
                    expected = modelled(sm, [](model::Matrix& t) { t = model::negated(t); });
                    break;
                case 1:
                    if (count_of(m) < 0) {
                        return;  // a negative count throws, as for any new buffer
                    }
                    made.reset(new NMatrix(m.Transpose()));
                    check(made->rows == sm.columns && made->columns == sm.rows && made->owns_data,
                          "Transpose() shape");
                    expected = modelled(sm, [](model::Matrix& t) {
                        std::string ignored;
                        t = model::transposed(t, ignored);
                    });
                    if (!sm.visited()) {  // nothing is read; what the buffer holds is unchecked
                        expected.assign(made->data, made->data + stored_of(*made));
                    }
                    break;
                case 2:
                case 3:
                    if (n > kMaxElements && n <= INT_MAX) {
                        return;
                    }
                    made.reset(which == 2 ? new NMatrix(NMatrix::Identity(r, c))
                                          : new NMatrix(r, c));
                    check(n >= 0 && n <= INT_MAX, "a bad count throws");
                    check(made->rows == r && made->columns == c && made->owns_data,
                          "Identity and zero-filled shape");
                    {
                        model::Matrix e = model::zeros(r, c);
                        if (which == 2) {
                            model::identity(e);
                        }
                        expected = e.elements(e.stored());
                    }
                    break;
                default: {
                    // m's buffer, shape and object name move; m is left empty.
                    made.reset(new NMatrix(std::move(m)));
                    check(made->data == sm.data && made->rows == sm.rows &&
                              made->columns == sm.columns && made->owns_data == sm.owns &&
                              made->object_name == sm.object_name && made->class_name == "NMatrix",
                          "the moving constructor takes everything");
                    check(m.data == nullptr && m.rows == 0 && m.columns == 0 && !m.owns_data &&
                              m.object_name.empty(),
                          "the moving constructor empties its source");
                    expected = sm.elements;
                    if (s == t) {
                        return;  // the emptied source stays in its slot
                    }
                    break;
                }
            }
        } catch (const std::bad_array_new_length&) {
            check(which >= 2 && (n < 0 || n > INT_MAX), "a new object threw needlessly");
            return;
        }
        check(made->class_name == "NMatrix" && (which == 4 || made->object_name.empty()),
              "new objects are plain matrices");
        check_elements(*made, expected, "values of new objects");
        put(s, made.release(), false);
    }

    void create(int op) {
        const int t = slot();
        bool bad_count = false;  // an owned buffer of a count outside the int range
        try {
            if (op == 0 || op == 1) {  // matrix over a caller's array or an owned buffer
                const int r = in_.integer(), c = in_.integer();
                const long long n = static_cast<long long>(r) * c;
                double* array = nullptr;
                if (op == 0) {
                    if ((array = wrap(n)) == nullptr) {
                        return;
                    }
                } else if (n > kMaxElements && n <= INT_MAX) {
                    return;
                }
                bad_count = array == nullptr && (n < 0 || n > INT_MAX);
                NMatrix* m = new NMatrix(r, c, array);
                check(!bad_count, "owned buffer of a bad count");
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
                bad_count = array == nullptr && n < 0;
                NVector* v = nullptr;
                const std::string err = captured([&] { v = new NVector(n, code, array); });
                std::unique_ptr<NVector> owner(v);
                check(!bad_count, "owned vector of a negative length");
                check(err == (code == 0 || code == 1
                                  ? std::string()
                                  : model::report("NVector::NVector", model::kVectorType)),
                      "vector code report");
                std::string ignored;
                const model::Matrix expected = model::new_vector(
                    n, code, array != nullptr ? model::known_block({}) : nullptr, 0, ignored);
                check(v->rows == expected.rows && v->columns == expected.columns,
                      "vector shape");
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

    void copy_construct(int t, NMatrix& m) {
        const long long n = count_of(m);
        if (m.data != nullptr && n > kMaxElements) {
            return;
        }
        const int to = slot();
        const bool as_vector = w_.vector[t] && (in_.byte() & 1);
        try {
            NMatrix* copy = as_vector ? new NVector(*vector(t)) : new NMatrix(m);
            check(m.data == nullptr || (n >= 0 && n <= INT_MAX), "copy of a bad count");
            check(copy->rows == m.rows && copy->columns == m.columns, "copy shape");
            check((copy->data == nullptr) == (m.data == nullptr) &&
                      (copy->data == nullptr || (copy->owns_data && copy->data != m.data)),
                  "copy has a buffer of its own");
            check(copy->object_name.empty() &&
                      copy->class_name == (as_vector ? "NVector" : "NMatrix"),
                  "copy names");
            check(stored_of(m) == 0 ||
                      std::memcmp(copy->data, m.data,
                                  static_cast<std::size_t>(stored_of(m)) * sizeof(double)) == 0,
                  "copy copies every element");
            put(to, copy, as_vector);
        } catch (const std::bad_array_new_length&) {
            check(m.data != nullptr && (n < 0 || n > INT_MAX), "copy threw needlessly");
        }
    }

    /// Copy (as NMatrix, or as NVector between vectors), operator= of NMatrix (its returned
    /// copy kept in a slot) or of NVector.
    void copy_or_assign(int t, NMatrix& m) {
        const int s = slot();
        NMatrix* source = object(s);
        if (source == nullptr || partly_overlap(m, *source) || stored_of(*source) > kMaxElements) {
            return;
        }
        const int mode = in_.byte() % 4;  // 0 Copy, 1 operator=, 2 vector Copy, 3 vector =
        const bool vectors = w_.vector[t] && w_.vector[s];
        const bool assign = mode == 1 || (mode == 3 && vectors);
        const int to = slot();  // where the copy that NMatrix::operator= returns goes
        const Snapshot before(m);
        const Snapshot from(*source);
        const bool same = m.rows == source->rows && m.columns == source->columns;
        std::unique_ptr<NMatrix> result;
        try {
            if (mode == 3 && vectors) {
                NVector& v = *vector(t);
                const std::string err =
                    captured([&] { check(&(v = *vector(s)) == &v, "NVector ="); });
                refusal(!same, err, before, m);
                check(
                    same || err == model::report(before.class_name + "::operator=", model::kSizes),
                    "NVector assignment report");
            } else if (assign) {
                const std::string err = captured([&] { result.reset(new NMatrix(m = *source)); });
                refusal(!same, err, before, m);
                check(
                    same || err == model::report(before.class_name + "::operator=", model::kSizes),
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
            if (assign) {
                check(count_of(m) < 0 && m.data != nullptr,
                      "assignment threw needlessly");  // its returned copy
            } else {
                const long long n = count_of(*source);
                check(!same && (n < 0 || n > INT_MAX), "Copy threw needlessly");
            }
            return;
        }
        if (same || !assign) {
            check(m.rows == source->rows && m.columns == source->columns, "Copy takes the shape");
            check(same || (m.owns_data && m.data != before.data),
                  "a Copy of another shape owns a new buffer");
            check(same || before.owns || before.data == nullptr || before.elements.empty() ||
                      std::memcmp(before.data, before.elements.data(),
                                  before.elements.size() * sizeof(double)) == 0,
                  "a Copy of another shape leaves the wrapped array alone");
            check_elements(m, from.elements, "Copy copies every element");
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
        const int which = in_.byte() % 9;
        if (which >= 3) {
            solver(m, *a, *b, which);
            return;
        }
        if (which == 2 && m.rows > 0 && m.columns > 0 && work(m.rows, m.columns, a->columns)) {
            return;
        }
        const Snapshot before(m), sa(*a), sb(*b);
        const bool refuse =
            which == 2 ? model::refuses_multi(before.model(), sa.model(), sb.model())
                       : model::refuses_elementwise(before.model(), sa.model(), sb.model());
        int status = 0;
        const std::string err = captured([&] {
            status = which == 0 ? m.Add(*a, *b) : which == 1 ? m.Sub(*a, *b) : m.Multi(*a, *b);
        });
        status_ok(status);
        check(status == (refuse ? 1 : 0), "in-place status");
        refusal(refuse, err, before, m);
        check(m.data == before.data && m.rows == before.rows && m.columns == before.columns,
              "in-place operations keep shape and buffer");
        if (refuse || m.rows <= 0 || m.columns <= 0) {
            check(before.same_as(m), "an empty result changes nothing");
            return;
        }
        if (which == 2) {
            const int inner = a->columns > 0 ? a->columns : 0;
            check_elements(m, model::product(sa.elements, sb.elements, m.rows, inner, m.columns),
                           "Multi values");
        } else if (!partly_overlap(m, *a) && !partly_overlap(m, *b)) {
            check_elements(
                m,
                modelled_elementwise(
                    sa, sb, which == 0 ? model::Elementwise::Add : model::Elementwise::Sub),
                "Add and Sub values");
        }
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
            const bool square = a.rows >= 0 && a.rows == a.columns;
            check(model::reports_in(err) == (square ? 0 : 1),
                  "Determinant reports a non-square matrix");
            check(square || std::isnan(d), "Determinant of a non-square matrix is NaN");
            std::string ignored;
            check(!square || same_value(d, model::determinant(Snapshot(a).model(), ignored)),
                  "Determinant value");
            return;
        }
        if (work(a.rows, a.columns, a.columns) || work(a.rows, b.columns, a.columns)) {
            return;
        }
        const Snapshot before(m), sa(a), sb(b);
        const bool fits =
            !model::refuses_solver_shape(solver_of(which), before.model(), sa.model(), sb.model());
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
        const double columns = sb.columns > sa.columns ? sb.columns : sa.columns;
        const double rows = sa.rows + 1.0;  // + 1: a loop over columns alone costs too
        if (status != 0 || rows * rows * (columns + 1.0) > kMaxReferenceWork) {
            return;  // the reference is unblocked and slow: only the smaller solves are redone
        }
        // An accepted solve has exactly the bits of the plain reference, computed from the
        // operands as they were (the receiver may share their storage).
        int solved = 1;
        std::string ignored;
        const std::vector<double> expected = modelled(before, [&](model::Matrix& t) {
            solved = model::solve(solver_of(which), t, sa.model(), sb.model(), ignored);
        });
        check(solved == 0, "an accepted solve is one the reference can do");
        check_elements(m, expected, "solver values");
    }

    void operators(NMatrix& l) {
        NMatrix* r = object(slot());
        if (r == nullptr) {
            return;
        }
        const int which = in_.byte() % 5;  // + - * x*r r*x
        const bool scalar = which >= 3;
        const long long rows = which == 2 ? l.rows : r->rows;
        const long long n = rows * r->columns;
        if ((n > kMaxElements && n <= INT_MAX) ||
            (which == 2 && l.rows > 0 && r->columns > 0 && work(l.rows, r->columns, l.columns)) ||
            (scalar && (r->rows > kMaxElements || r->columns > kMaxElements))) {
            // Scalar_Product visits every row even when there is no column.
            return;
        }
        const int to = slot();
        const Snapshot sl(l), sr(*r);
        const double x = scalar ? in_.real() : 0.0;
        try {
            std::unique_ptr<NMatrix> result;
            const std::string err = captured([&] {
                switch (which) {
                    case 0:
                        result.reset(new NMatrix(l + *r));
                        break;
                    case 1:
                        result.reset(new NMatrix(l - *r));
                        break;
                    case 2:
                        result.reset(new NMatrix(l * *r));
                        break;
                    case 3:
                        result.reset(new NMatrix(x * *r));
                        break;
                    default:
                        result.reset(new NMatrix(*r * x));
                        break;
                }
            });
            check(n >= 0 && n <= INT_MAX, "result of a bad count");
            const bool refused = which == 2 ? r->rows != l.columns
                                 : scalar   ? false
                                            : !model::same_shape(sl.model(), sr.model());
            static const char* const kNames[] = {"::operator+", "::operator-", "::operator*"};
            check(err == (refused ? model::report(sl.class_name + kNames[which], model::kSizes)
                                  : std::string()),
                  "one report per refused operator");
            check(result->class_name == "NMatrix" && result->object_name.empty() &&
                      result->owns_data && result->rows == rows && result->columns == r->columns,
                  "operator results are plain owned matrices");
            check(sl.same_as(l) && sr.same_as(*r), "operators leave their operands alone");
            // A result with a dimension of 0 or less holds elements that nothing wrote,
            // except that x * r copies r's first.
            const std::size_t count = static_cast<std::size_t>(stored_of(*result));
            const bool written = rows > 0 && r->columns > 0;
            if (refused) {
                check_elements(*result, std::vector<double>(count, 0.0), "refused operator zeros");
            } else if (scalar) {
                check_elements(*result, modelled_scaled(sr, x), "scalar product values");
            } else if (written && which == 2) {
                const int inner = l.columns > 0 ? l.columns : 0;
                check_elements(*result,
                               model::product(sl.elements, sr.elements, l.rows, inner, r->columns),
                               "operator* values");
            } else if (written) {
                check_elements(
                    *result,
                    modelled_elementwise(
                        sl, sr, which == 0 ? model::Elementwise::Add : model::Elementwise::Sub),
                    "operator+ and operator- values");
            }
            put(to, result.release(), false);
        } catch (const std::bad_array_new_length&) {
            check(n < 0 || n > INT_MAX, "operator threw needlessly");
        }
    }

    void element(NMatrix& m) {
        if (m.data == nullptr || m.rows <= 0 || m.columns <= 0) {
            return;
        }
        check(m.Row() == m.rows && m.Column() == m.columns, "Row and Column");
        const int i = static_cast<int>(in_.word() % static_cast<std::uint32_t>(m.rows));
        const int j = static_cast<int>(in_.word() % static_cast<std::uint32_t>(m.columns));
        const double x = in_.real();
        const int form = in_.byte() % 3;  // Set/Get, SetElement/GetElement, operator()
        const std::vector<double> expected =
            modelled(Snapshot(m), [&](model::Matrix& t) { model::set(t, i, j, x); });
        double y;
        if (form == 0) {
            m.Set(i, j, x);
            y = m.Get(i, j);
        } else if (form == 1) {
            m.SetElement(i, j, x);
            y = m.GetElement(i, j);
        } else {
            m(i, j) = x;
            y = static_cast<const NMatrix&>(m)(i, j);
        }
        check(std::memcmp(&x, &y, sizeof x) == 0, "Get reads what Set wrote");
        check_elements(m, expected, "Set writes one element, row-major");
    }

    void names(NMatrix& m) {
        const std::string name(in_.byte() % 4, 'n');
        Norvalin::NObject& object = m;
        const std::string err = captured([&] { object.Object_Name(name); });
        check(err.empty() && object.Object_Name() == name && m.object_name == name,
              "Object_Name sets the name");
        check(m.ToString() == modelled_description(Snapshot(m)), "ToString");
        if (in_.byte() & 1) {  // the writer of reports on its own
            const std::string message(in_.byte() % 3, 'x');
            const std::string text =
                captured([&] { Norvalin::IO::NError_Output::Puts(m.class_name, message); });
            check(text == model::report(m.class_name, message), "NError_Output::Puts");
        }
    }

    void print(NMatrix& m) {
        const int per_line = in_.integer();
        const int form = in_.byte() % 3;  // Print(), Print(n, false), Print(n, true)
        if (count_of(m) > kMaxPrinted || static_cast<long long>(m.rows) > kMaxPrinted) {
            return;
        }
        const Snapshot before(m);
        const std::ios_base::fmtflags flags =
            std::cout.flags() | (form == 2 ? std::ios_base::scientific : std::ios_base::fmtflags());
        std::string err;
        const std::string out = norvalin_test::captured(std::cout, [&] {
            err = captured([&] {
                if (form == 0) {
                    m.Print();
                } else {
                    m.Print(per_line, form == 2);
                }
            });
        });
        check(err.empty(), "Print reports nothing");
        check(std::cout.flags() == flags, "Print sets only the scientific flag");
        check(before.same_as(m), "Print changes nothing");
        check(
            out == modelled_print(before, form == 0 ? -1 : per_line, flags, std::cout.precision()),
            "Print writes the banner, the description and every element");
        // The same rows through operator<<, with the stream's format of the moment.
        std::ostringstream streamed;
        streamed.flags(std::cout.flags());
        streamed.precision(std::cout.precision());
        streamed << m;
        check(streamed.str() == model::framed_rows(before.rows, before.columns, before.elements,
                                                   streamed.flags(), streamed.precision()),
              "operator<< writes the framed rows");
        check(before.same_as(m), "operator<< changes nothing");
    }

    /// allocate_initialize on an object without a buffer, as the constructors use it.
    void initialize(NMatrix& m) {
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

    void vectors(int t) {
        NVector* v = vector(t);
        NVector* a = vector(slot());
        NVector* b = vector(slot());
        if (v == nullptr || a == nullptr || b == nullptr) {
            return;
        }
        const Snapshot before(*v), sa(*a), sb(*b);
        switch (in_.byte() % 4) {
            case 0: {
                double norm = 0.0;
                const std::string err = captured([&] { norm = v->Norm(); });
                check(err.empty() && same_value(norm, model::norm(before.model())), "Norm");
                check(before.same_as(*v), "Norm writes nothing");
                return;
            }
            case 1: {
                double dot = 0.0;
                const std::string err = captured([&] { dot = NVector::Dot_Product(*a, *b); });
                std::string expected_err;
                const double expected = model::dot(sa.model(), sb.model(), expected_err);
                check(err == expected_err, "Dot_Product report");
                check(same_value(dot, expected), "Dot_Product value");
                check(before.same_as(*v) && sa.same_as(*a) && sb.same_as(*b),
                      "Dot_Product writes nothing");
                return;
            }
            case 2: {
                const std::string err = captured([&] { v->Cross_Product(*a, *b); });
                const bool refuse = model::refuses_cross(before.model(), sa.model(), sb.model());
                std::string expected_err;
                const std::vector<double> expected = modelled(before, [&](model::Matrix& t) {
                    model::cross(t, sa.model(), sb.model(), expected_err);
                });
                check(err == expected_err, "Cross_Product report");
                refusal(refuse, err, before, *v);
                check_elements(*v, expected, "Cross_Product values");
                return;
            }
            default: {
                const int start = in_.integer(), end = in_.integer(), pos = in_.integer();
                int status = 0;
                const std::string err = captured([&] { status = v->Copy(*a, start, end, pos); });
                int expected_status = 1;
                std::string expected_err;
                const std::vector<double> expected = modelled(before, [&](model::Matrix& t) {
                    expected_status =
                        model::range_copy(t, sa.model(), start, end, pos, expected_err);
                });
                const bool refuse = expected_status == 1;
                check(status == expected_status, "range Copy status");
                check(err == expected_err, "range Copy report");
                refusal(refuse, err, before, *v);
                check(v->rows == before.rows && v->columns == before.columns &&
                          v->data == before.data,
                      "range Copy keeps shape and buffer");
                check_elements(*v, expected, "range Copy values");
                return;
            }
        }
    }

    Reader in_;
    World w_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static NullBuffer null;
    std::cout.rdbuf(&null);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Session(data, size).run();
    return 0;
}

// SPDX-License-Identifier: MIT
// Property suite: random sequences of operations run on Norvalin objects and, side by side,
// on the reference model of tests/model (property/: the operations, both runs of each and
// the generator; here: comparing the two worlds and running the sequences).
// After every operation the two must agree: the result or status, the exact text on both
// output streams, the shape, names and buffer state of every object, and every element of
// every buffer and of every caller's array, bit for bit (Norm alone within rounding). The
// solvers' model runs the plain reference versions of model/solver_reference.h.
//
// Seed: NORVALIN_PROPERTY_SEED (default below; CI also runs a fresh one each time); run
// size: NORVALIN_PROPERTY_SEQUENCES and NORVALIN_PROPERTY_OPERATIONS. A mismatch names the
// sequence seed and the operations that led to it, and how to replay the run.
#include <gtest/gtest.h>

#include <NMatrix.h>
#include <NObject.h>
#include <NVector.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "model/matrix.h"
#include "model/snapshot.h"
#include "property/property.h"
#include "support/bits.h"

namespace {

using namespace norvalin_property;
using Norvalin::NMatrix;
using Norvalin::NVector;
using norvalin_model::Block;
using norvalin_model::Matrix;
using norvalin_model::overlap;
using norvalin_model::partial_overlap;
using norvalin_test::same_value;
using norvalin_test::unsigned_nans;

constexpr std::uint64_t kDefaultSeed = 20260105;
constexpr int kDefaultSequences = 250;
constexpr int kDefaultOperations = 80;

// ---------------------------------------------------------------------------------------
// Comparing the two worlds.

/// The first difference between the library's objects and arrays and the model's, or
/// nothing when they agree in every field and element.
std::optional<std::string> compare(const LibWorld& lib, const ModelWorld& model) {
    std::ostringstream why;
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
    std::vector<const double*> owned;
    for (int s = 0; s < kSlots; ++s) {
        const NMatrix* m = lib.slots[static_cast<std::size_t>(s)].get();
        const std::optional<Matrix>& r = model.slots[static_cast<std::size_t>(s)];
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
        if (r->block && r->block->array >= 0) {
            const double* expected =
                lib.arrays[static_cast<std::size_t>(r->block->array)].data() + r->offset;
            if (m->data != expected) {
                why << "does not wrap caller's array " << r->block->array << " at " << r->offset;
                return why.str();
            }
        } else if (r->block) {
            for (const std::vector<double>& a : lib.arrays) {
                if (m->data >= a.data() && m->data < a.data() + a.size()) {
                    why << "owned buffer lies in a caller's array";
                    return why.str();
                }
            }
            for (const double* p : owned) {
                if (p == m->data && !r->block->values.empty()) {
                    why << "shares its owned buffer with another object";
                    return why.str();
                }
            }
            owned.push_back(m->data);
            const std::vector<double>& v = r->block->values;
            for (std::size_t k = 0; k < v.size(); ++k) {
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

// ---------------------------------------------------------------------------------------
// Running sequences.

struct Tally {
    std::array<long long, static_cast<std::size_t>(Kind::kCount)> accepted{};
    std::array<long long, static_cast<std::size_t>(Kind::kCount)> refused{};
    long long aliased_products = 0;  // accepted Multi whose receiver partly overlaps an operand
    long long overlapping_ranges = 0;
    long long aliased_cross = 0;
    long long parallel_copies = 0;  // accepted copies of more than 200 elements
    long long aliased_solvers = 0;  // accepted solvers whose receiver shares an operand's storage
};

/// Gives every element that nothing has written yet (fresh owned buffers) the same value in
/// the library and in the model, so that later reads compare defined values.
void define_fresh_elements(LibWorld& lib, ModelWorld& model, Rng& rng) {
    for (int s = 0; s < kSlots; ++s) {
        std::optional<Matrix>& r = model.slots[static_cast<std::size_t>(s)];
        if (!r || !r->block || r->block->array >= 0) {
            continue;
        }
        double* data = lib.slots[static_cast<std::size_t>(s)]->data;
        Block& b = *r->block;
        for (std::size_t k = 0; k < b.values.size(); ++k) {
            if (!b.known[k]) {
                b.values[k] = random_value(rng);
                b.known[k] = 1;
                data[k] = b.values[k];
            }
        }
    }
}

bool refused(const Outcome& o) {
    return o.result == status(1) || o.result.rfind("throw", 0) == 0 || !o.err.empty() ||
           o.result == value(-1.0);
}

void count(const Op& op, const ModelWorld& before, const Outcome& o, Tally& tally) {
    const std::size_t k = static_cast<std::size_t>(op.kind);
    (refused(o) ? tally.refused : tally.accepted)[k] += 1;
    if (refused(o)) {
        return;
    }
    const auto& slot = before.slots;
    auto ref = [&](int s) -> const Matrix& { return *slot[static_cast<std::size_t>(s)]; };
    if (op.kind == Kind::Multi &&
        (partial_overlap(ref(op.t), ref(op.a)) || partial_overlap(ref(op.t), ref(op.b)))) {
        tally.aliased_products += 1;
    }
    if (op.kind == Kind::RangeCopy && overlap(ref(op.t), ref(op.a)) && op.i[1] > op.i[0]) {
        tally.overlapping_ranges += 1;
    }
    if (op.kind == Kind::Cross &&
        (overlap(ref(op.t), ref(op.a)) || overlap(ref(op.t), ref(op.b)))) {
        tally.aliased_cross += 1;
    }
    if (is_solver(op.kind) && (overlap(ref(op.t), ref(op.a)) || overlap(ref(op.t), ref(op.b)))) {
        tally.aliased_solvers += 1;
    }
    if ((op.kind == Kind::Copy || op.kind == Kind::Assign) && ref(op.a).stored() > 200) {
        tally.parallel_copies += 1;
    }
}

bool same_outcome(const Outcome& lib, const Outcome& model) {
    if (lib.result != model.result || unsigned_nans(lib.out) != unsigned_nans(model.out) ||
        lib.err != model.err) {
        return false;
    }
    if (model.is_norm) {  // within rounding; infinities and NaN must match in kind
        if (std::isnan(model.norm) || std::isinf(model.norm)) {
            return std::isnan(lib.norm) == std::isnan(model.norm) &&
                   (std::isnan(model.norm) || lib.norm == model.norm);
        }
        return std::fabs(lib.norm - model.norm) <= 1e-13 * std::fabs(model.norm);
    }
    return true;
}

std::string show(const Outcome& o) {
    std::ostringstream os;
    os << "result [" << o.result << "]";
    if (o.is_norm) {
        os << " " << std::hexfloat << o.norm << std::defaultfloat;
    }
    os << "\n  stdout [" << o.out << "]\n  stderr [" << o.err << "]";
    return os.str();
}

/// Runs one sequence; returns a description of the first mismatch, if any.
std::optional<std::string> run_sequence(std::uint64_t seed, int operations, Tally& tally) {
    Rng rng(seed);
    LibWorld lib;
    ModelWorld model;
    for (int a = 0; a < kArrays; ++a) {
        auto block = std::make_shared<Block>();
        block->array = a;
        for (int k = 0; k < kArrayLength; ++k) {
            block->values.push_back(random_value(rng));
        }
        block->known.assign(block->values.size(), 1);
        lib.arrays.push_back(block->values);
        model.arrays.push_back(block);
    }
    lib.slots.resize(kSlots);
    model.slots.resize(kSlots);

    const std::ios_base::fmtflags flags = std::cout.flags();
    std::cout.flags(std::ios_base::skipws | std::ios_base::dec);
    std::vector<std::string> history;
    std::optional<std::string> mismatch;
    for (int step = 0; step < operations && !mismatch; ++step) {
        const Op op = next_operation(rng, model);
        history.push_back(describe(op));
        const ModelWorld before = model;
        Outcome expected;
        try {
            expected = run_model(op, model);
        } catch (const norvalin_model::ReadsIndeterminate&) {
            mismatch = "the model read an element that nothing had written";
            break;
        }
        const Outcome got = run_library(op, lib);
        if (!same_outcome(got, expected)) {
            mismatch = "outcome differs\n library: " + show(got) + "\n model:   " + show(expected);
        } else if (std::optional<std::string> diff = compare(lib, model)) {
            mismatch = "state differs: " + *diff;
        } else {
            count(op, before, expected, tally);
            define_fresh_elements(lib, model, rng);
        }
    }
    std::cout.flags(flags);
    if (!mismatch) {
        return std::nullopt;
    }
    std::ostringstream os;
    os << "sequence seed " << seed << ", after operation " << history.size() << ": " << *mismatch
       << "\n operations:";
    const std::size_t first = history.size() > 12 ? history.size() - 12 : 0;
    for (std::size_t k = first; k < history.size(); ++k) {
        os << "\n  " << k + 1 << ". " << history[k];
    }
    return os.str();
}

long long env_number(const char* name, long long fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') {
        return fallback;
    }
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    return end != text && *end == '\0' ? v : fallback;
}

}  // namespace

TEST(PropertyTest, LibraryAgreesWithReferenceModel) {
    const std::uint64_t seed = static_cast<std::uint64_t>(
        env_number("NORVALIN_PROPERTY_SEED", static_cast<long long>(kDefaultSeed)));
    const int sequences =
        static_cast<int>(env_number("NORVALIN_PROPERTY_SEQUENCES", kDefaultSequences));
    const int operations =
        static_cast<int>(env_number("NORVALIN_PROPERTY_OPERATIONS", kDefaultOperations));
    std::cout << "property: seed " << seed << " (set NORVALIN_PROPERTY_SEED to change it)"
              << std::endl;

    Tally tally;
    int mismatches = 0;
    std::string first;
    for (int s = 0; s < sequences; ++s) {
        Rng mix(seed ^ (0x5851f42d4c957f2dULL * static_cast<std::uint64_t>(s + 1)));
        if (std::optional<std::string> m = run_sequence(mix.next(), operations, tally)) {
            if (mismatches++ == 0) {
                first = *m;
            }
        }
    }
    std::cout << sequences << " sequences \u00d7 " << operations << " operations, seed " << seed
              << ", " << mismatches << " mismatches" << std::endl;
    EXPECT_EQ(mismatches, 0) << "first mismatch, " << first
                             << "\nreplay with: NORVALIN_PROPERTY_SEED=" << seed
                             << " norvalin_tests --gtest_filter=PropertyTest.*  (with the same "
                                "NORVALIN_PROPERTY_SEQUENCES and NORVALIN_PROPERTY_OPERATIONS)";

    // The run must have reached every operation on both its paths, and the aliasing and
    // overlap cases, or it proves little.
    std::ostringstream cover;
    for (std::size_t k = 0; k < tally.accepted.size(); ++k) {
        cover << " " << kKindNames[k] << " " << tally.accepted[k] << "/" << tally.refused[k];
    }
    std::cout << "accepted/refused:" << cover.str() << std::endl;
    std::cout << "products into partly overlapping storage " << tally.aliased_products
              << ", overlapping range copies " << tally.overlapping_ranges
              << ", aliased cross products " << tally.aliased_cross << ", parallel copies "
              << tally.parallel_copies << ", solvers into an operand's storage "
              << tally.aliased_solvers << std::endl;
    if (sequences * operations >= 5000) {
        for (std::size_t k = 0; k < tally.accepted.size(); ++k) {
            EXPECT_GT(tally.accepted[k], 0) << kKindNames[k] << " never accepted";
        }
        for (Kind k : {Kind::OwnMatrix,   Kind::MakeVector,    Kind::Fill,          Kind::Reshape,
                       Kind::Assign,      Kind::AssignVector,  Kind::Add,           Kind::Sub,
                       Kind::Multi,       Kind::Plus,          Kind::Minus,         Kind::Times,
                       Kind::Dot,         Kind::Cross,         Kind::RangeCopy,     Kind::Zeros,
                       Kind::CompoundAdd, Kind::Hadamard,      Kind::TransposeInto, Kind::GetLine,
                       Kind::SetLine,     Kind::Solve,         Kind::Determinant,   Kind::Inverse,
                       Kind::Cholesky,    Kind::CholeskySolve, Kind::LeastSquares}) {
            EXPECT_GT(tally.refused[static_cast<std::size_t>(k)], 0)
                << kKindNames[static_cast<int>(k)] << " never refused";
        }
        EXPECT_GT(tally.aliased_products, 0);
        EXPECT_GT(tally.overlapping_ranges, 0);
        EXPECT_GT(tally.aliased_cross, 0);
        EXPECT_GT(tally.parallel_copies, 0);
        EXPECT_GT(tally.aliased_solvers, 0);
    }
}

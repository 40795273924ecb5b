// SPDX-License-Identifier: MIT
// Property suite: running one sequence of operations in both worlds and tallying it.
#include <detail/team.h>

#include <cmath>
#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "model/matrix.h"
#include "model/snapshot.h"
#include "property.h"
#include "support/work_cap.h"
#include "support/bits.h"

namespace norvalin_property {

using norvalin_model::overlap;
using norvalin_model::partial_overlap;
using norvalin_test::unsigned_nans;

namespace {

/// Gives every element that nothing has written yet (fresh owned buffers) the same value in
/// the library and in the model, so that later reads compare defined values.
void define_fresh_elements(LibWorld& lib, ModelWorld& model, Rng& rng) {
    for (int s = 0; s < kSlots; ++s) {
        std::optional<Matrix>& r = model.slots[static_cast<std::size_t>(s)];
        // Skips empty slots, matrices without a block, and blocks over the sequence's arrays,
        // whose elements are all known from the start.
        if (!r || !r->block || r->block->array >= 0) {
            continue;
        }
        double* data = lib.slots[static_cast<std::size_t>(s)]->data;
        Block& b = *r->block;
        for (std::size_t k = 0; k < b.values.size(); ++k) {
            // Written elements are left alone. Marking each one known also means that a block
            // reached through two slots is filled only once.
            if (!b.known[k]) {
                b.values[k] = random_value(rng);
                b.known[k] = 1;
                data[k] = b.values[k];
            }
        }
    }
}

/// The team that Multi(a, b, threads) into t forms with the work cap lowered.
int team_of(const Matrix& t, const Matrix& a, int threads) {
    // Has to be a named local: a temporary would be gone before product_team runs.
    const norvalin_test::LowWorkCap low_cap;
    return Norvalin::kernels::product_team(static_cast<int>(t.rows), static_cast<int>(a.columns),
                                           static_cast<int>(t.columns), threads);
}

// Judges by the text of the outcome alone: status 1, a leading "throw", any error output or the
// value -1. It steers the tallies and has no part in deciding whether the two worlds agree.
bool refused(const Outcome& o) {
    return o.result == status(1) || o.result.rfind("throw", 0) == 0 || !o.err.empty() ||
           o.result == value(-1.0);
}

// Takes the world from before the operation, because op may have replaced the very slots whose
// shapes and overlaps are examined. Refused operations are counted by kind and go no further, so
// the special tallies cover accepted ones only.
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
    if (op.kind == Kind::Multi && op.i[0] >= 2 && team_of(ref(op.t), ref(op.a), op.i[0]) >= 2) {
        tally.team_products += 1;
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

// Result and error text must match exactly; printed output is compared after unsigned_nans has
// been applied to both sides.
bool same_outcome(const Outcome& lib, const Outcome& model) {
    if (lib.result != model.result || unsigned_nans(lib.out) != unsigned_nans(model.out) ||
        lib.err != model.err) {
        return false;
    }
    if (model.is_norm) {  // within rounding; infinities and NaN must match in kind
        // Infinities need their own test, since subtracting two equal ones gives NaN and the
        // tolerance check below would reject them. Equality also demands the same sign.
        if (std::isnan(model.norm) || std::isinf(model.norm)) {
            return std::isnan(lib.norm) == std::isnan(model.norm) &&
                   (std::isnan(model.norm) || lib.norm == model.norm);
        }
        // The tolerance scales with the model's norm: 1000 allows a difference of about 1e-10,
        // while 0 allows none. A NaN from the library fails the comparison.
        return std::fabs(lib.norm - model.norm) <= 1e-13 * std::fabs(model.norm);
    }
    return true;
}

std::string show(const Outcome& o) {
    std::ostringstream os;
    os << "result [" << o.result << "]";
    if (o.is_norm) {
        // Hexadecimal shows the exact bits, so differences too small for the default precision
        // stay visible.
        os << " " << std::hexfloat << o.norm << std::defaultfloat;
    }
    os << "\n  stdout [" << o.out << "]\n  stderr [" << o.err << "]";
    return os.str();
}

}  // namespace

// Returns nothing when both worlds agree throughout, otherwise a report. Arrays, operations and
// fresh elements all draw from one generator, so adding or moving a draw changes what a given seed
// produces.
std::optional<std::string> run_sequence(std::uint64_t seed, int operations, Tally& tally) {
    Rng rng(seed);
    LibWorld lib;
    ModelWorld model;
    for (int a = 0; a < kArrays; ++a) {
        auto block = std::make_shared<Block>();
        // A number of zero or more marks the block as one of the arrays, which
        // define_fresh_elements relies on to skip it.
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

    // The flags of std::cout are shared by the whole process. Each sequence starts from the same
    // setting, and the old one is restored on every path out of the loop, including the break.
    const std::ios_base::fmtflags flags = std::cout.flags();
    std::cout.flags(std::ios_base::skipws | std::ios_base::dec);
    std::vector<std::string> history;
    std::optional<std::string> mismatch;
    for (int step = 0; step < operations && !mismatch; ++step) {
        const Op op = next_operation(rng, model);
        history.push_back(describe(op));
        // Must be copied before run_model, which changes the model in place.
        const ModelWorld before = model;
        Outcome expected;
        try {
            // The model goes first, so an operation that would read an unwritten element ends the
            // sequence before the library executes it.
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
            // Comes after the comparison and before the next operation, so elements of new buffers
            // are defined in both worlds by the time something can read them.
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
    // Shows at most the last 12 operations under their original numbers: with 30 in the history,
    // first is 18 and the list runs from 19 to 30.
    const std::size_t first = history.size() > 12 ? history.size() - 12 : 0;
    for (std::size_t k = first; k < history.size(); ++k) {
        os << "\n  " << k + 1 << ". " << history[k];
    }
    return os.str();
}

}  // namespace norvalin_property

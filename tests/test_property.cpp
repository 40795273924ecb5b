// SPDX-License-Identifier: MIT
// Property suite: random sequences of operations run on Norvalin objects and, side by side,
// on the reference model of tests/model (property/: the operations, both runs of each, the
// generator, the comparison of the two worlds and the sequences; here: the run and what it
// must reach).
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

constexpr std::uint64_t kDefaultSeed = 20260105;
constexpr int kDefaultSequences = 250;
constexpr int kDefaultOperations = 80;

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
              << ", products on teams of 2 to 16 threads " << tally.team_products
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
        EXPECT_GT(tally.team_products, 0);
        EXPECT_GT(tally.overlapping_ranges, 0);
        EXPECT_GT(tally.aliased_cross, 0);
        EXPECT_GT(tally.parallel_copies, 0);
        EXPECT_GT(tally.aliased_solvers, 0);
    }
}

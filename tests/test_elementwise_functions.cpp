// SPDX-License-Identifier: MIT
// Abs, Sqrt, Elementwise_Min, Elementwise_Max, Clamp and Apply.
#include <gtest/gtest.h>

#include <NMatrix.h>
#include <NVector.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "model/operations.h"
#include "model/snapshot.h"
#include "model/texts.h"
#include "support/bits.h"
#include "support/capture.h"
#include "support/elements.h"
#include "test_model_match.h"

using Norvalin::NMatrix;
using norvalin_model::Function;
using norvalin_model::report;
using norvalin_model::Snapshot;
using norvalin_test::bits;
using norvalin_test::Capture;
using norvalin_test::from_bits;
using norvalin_test::Matches;
using norvalin_test::SameBits;

namespace {

const double kInf = std::numeric_limits<double>::infinity();
// The payload makes this NaN recognisable, so a bitwise comparison can tell which operand's NaN
// reached the result.
const double kNaN = from_bits(0x7ff8000000000123);       // a quiet NaN with a payload
const double kOtherNaN = from_bits(0xfff8000000000456);  // another, with its sign set
const double kTiny = std::numeric_limits<double>::denorm_min();

/// 2 x 6 operands whose pairs meet every special case: signed zeros both ways, NaNs on
/// either side and on both, infinities, subnormals, equal values.
NMatrix first() {
    // Elements pair up by position with those of second(): 0.0 meets -0.0, then -0.0 meets 0.0;
    // 1.0 faces a NaN at index 3, and at index 4 two different NaNs meet.
    return NMatrix{{0.0, -0.0, kNaN, 1.0, kNaN, -kInf}, {2.25, -1.5, kTiny, 7.0, 1e308, -3.0}};
}
NMatrix second() {
    return NMatrix{{-0.0, 0.0, 1.0, kNaN, kOtherNaN, kInf}, {-2.25, 1.5, -kTiny, 7.0, -1e308, 4.0}};
}

// Lets the tests loop over the functions with one call shape. Only Min and Max look at b, and only
// Clamp at the bounds; the other arguments are ignored.
int run(NMatrix& out, const NMatrix& a, const NMatrix& b, Function f, double low, double high) {
    switch (f) {
        case Function::Abs:
            return out.Abs(a);
        case Function::Sqrt:
            return out.Sqrt(a);
        case Function::Min:
            return out.Elementwise_Min(a, b);
        case Function::Max:
            return out.Elementwise_Max(a, b);
        case Function::Clamp:
            // Clamp leaves the switch for the final return, so the function returns a value on
            // every path.
            break;
    }
    return out.Clamp(a, low, high);
}

const Function kFunctions[] = {Function::Abs, Function::Sqrt, Function::Min, Function::Max,
                               Function::Clamp};

TEST(ElementwiseFunctions, AsTheModelIntoAReceiverOrAnOperand) {
    for (const Function f : kFunctions) {
        const NMatrix a = first(), b = second();
        std::string err;
        NMatrix out(2, 6);
        // The model starts from the receiver as it is before the call, so both sides begin with
        // the same shape and contents.
        norvalin_model::Matrix out_model = Snapshot(out).model();
        EXPECT_EQ(run(out, a, b, f, -2.0, 2.0), 0) << name_of(f);
        EXPECT_EQ(function(out_model, Snapshot(a).model(), Snapshot(b).model(), f, -2.0, 2.0, err),
                  0);
        EXPECT_TRUE(Matches(out, out_model)) << name_of(f);
        // The receiver as the first operand, then as both.
        NMatrix self = first();
        norvalin_model::Matrix self_model = Snapshot(self).model();
        // Writing into the operand shows whether an element is overwritten before it has been read
        // for the last time.
        EXPECT_EQ(run(self, self, b, f, -2.0, 2.0), 0);
        EXPECT_EQ(function(self_model, self_model, Snapshot(b).model(), f, -2.0, 2.0, err), 0);
        EXPECT_TRUE(Matches(self, self_model)) << name_of(f) << " into its operand";
        // This step continues from the previous result rather than from first(), so self and
        // self_model must already agree when it begins.
        EXPECT_EQ(run(self, self, self, f, -2.0, 2.0), 0);
        EXPECT_EQ(function(self_model, self_model, self_model, f, -2.0, 2.0, err), 0);
        EXPECT_TRUE(Matches(self, self_model)) << name_of(f) << " of itself";
        // All three model calls share this string; it must still be empty once they have finished.
        EXPECT_EQ(err, "");
    }
}

TEST(ElementwiseFunctions, IeeeResultsAtTheEdges) {
    const NMatrix a = first(), b = second();
    NMatrix r(2, 6);
    ASSERT_EQ(r.Abs(a), 0);
    // Only the sign may change: -0.0 becomes 0.0 and -kInf becomes kInf, while the NaNs keep their
    // payload because the comparison is bitwise.
    EXPECT_TRUE(SameBits(r.data, {0.0, 0.0, kNaN, 1.0, kNaN, kInf, 2.25, 1.5, kTiny, 7, 1e308, 3}));
    ASSERT_EQ(r.Sqrt(b), 0);  // -0.0 keeps its sign; a negative number gives NaN
    EXPECT_EQ(bits(r(0, 0)), bits(-0.0));
    // Tested with isnan and not by bits, since the sign and payload of a NaN made by an invalid
    // operation depend on the platform.
    EXPECT_TRUE(std::isnan(r(1, 0)));
    EXPECT_EQ(r(1, 1), std::sqrt(1.5));
    EXPECT_EQ(r(1, 5), 2.0);
    ASSERT_EQ(r.Elementwise_Min(a, b), 0);  // -0.0 below +0.0 either way; a's NaN first
    // At index 4 both operands are NaN and the bits of kNaN, which a holds, must win over
    // kOtherNaN. At index 3 only b is NaN, and it still displaces the 1.0.
    EXPECT_TRUE(SameBits(
        r.data, {-0.0, -0.0, kNaN, kNaN, kNaN, -kInf, -2.25, -1.5, -kTiny, 7, -1e308, -3}));
    ASSERT_EQ(r.Elementwise_Max(a, b), 0);
    EXPECT_TRUE(
        SameBits(r.data, {0.0, 0.0, kNaN, kNaN, kNaN, kInf, 2.25, 1.5, kTiny, 7, 1e308, 4}));
    ASSERT_EQ(r.Clamp(a, -1.0, 2.0), 0);  // NaN stays; zeros keep their signs
    // -kInf and -3.0 rise to -1, 2.25 and 1e308 drop to 2, and kTiny already lies between the
    // bounds, so it passes unchanged.
    EXPECT_TRUE(SameBits(r.data, {0.0, -0.0, kNaN, 1.0, kNaN, -1, 2, -1, kTiny, 2, 2, -1}));
}

TEST(ElementwiseFunctions, Refusals) {
    // Both shapes hold six elements, so comparing element counts alone would not refuse the 3 x 2
    // operand; rows and columns have to agree.
    const NMatrix fits(2, 3), other(3, 2);
    struct Case {
        const char* what;
        const NMatrix& a;
        const NMatrix& b;
        double low, high;
        const char* message;
    };
    const double nan = std::nan("");
    const Case shapes[] = {{"first operand", other, fits, 0, 1, norvalin_model::kSizes},
                           {"second operand", fits, other, 0, 1, norvalin_model::kSizes}};
    // The shapes agree in these rows, so the bounds are the sole reason to refuse. A NaN bound
    // compares false with everything, so a plain test for low > high would let it through.
    const Case bounds[] = {{"bounds reversed", fits, fits, 1, 0, norvalin_model::kClampBounds},
                           {"NaN low", fits, fits, nan, 1, norvalin_model::kClampBounds},
                           {"NaN high", fits, fits, 0, nan, norvalin_model::kClampBounds}};
    for (const Function f : kFunctions) {
        // A wrong first operand applies to every function; the second shape is added for Min and
        // Max, and the bounds for Clamp.
        std::vector<const Case*> cases{&shapes[0]};  // the one-operand functions do not read b
        if (f == Function::Min || f == Function::Max) {
            cases.push_back(&shapes[1]);
        }
        for (const Case& k : bounds) {
            if (f == Function::Clamp) {
                cases.push_back(&k);
            }
        }
        for (const Case* each : cases) {
            const Case& k = *each;
            double array[6] = {1, 2, 3, 4, 5, 6};
            NMatrix out(2, 3, array);
            // A refused call must leave the receiver as it was, so its state is recorded first and
            // compared after the call.
            const Snapshot before(out);
            Capture io;
            EXPECT_EQ(run(out, k.a, k.b, f, k.low, k.high), 1) << name_of(f) << ": " << k.what;
            EXPECT_EQ(io.err(), report(std::string("NMatrix::") + name_of(f), k.message))
                << name_of(f) << ": " << k.what;
            EXPECT_TRUE(before.same_as(out)) << name_of(f) << ": " << k.what;
        }
    }
    // Having no elements is no reason to refuse: 0 x 4 into 0 x 4 returns 0.
    NMatrix empty(0, 4);  // agreeing shapes without elements
    EXPECT_EQ(empty.Sqrt(NMatrix(0, 4)), 0);
}

TEST(Apply, CallsTheFunctionOncePerElementInRowMajorOrder) {
    NMatrix a{{1, 2, 3}, {4, 5, 6}};
    std::vector<double> seen;
    const double factor = 0.5;
    NMatrix out(2, 3);
    ASSERT_EQ(out.Apply(a,
                        [&](double x) {
                            // Recording the arguments exposes a skipped element, a repeated call
                            // or a different order, none of which the output alone would always
                            // show.
                            seen.push_back(x);
                            return x * factor;
                        }),
              0);
    EXPECT_EQ(seen, (std::vector<double>{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(SameBits(out.data, {0.5, 1, 1.5, 2, 2.5, 3}));

    // Into its operand, as the model applies it.
    norvalin_model::Matrix model = Snapshot(a).model();
    std::string err;
    // A lambda without captures converts to a plain function pointer, which can then go to Apply,
    // to the model and into the std::function of a refusal.
    double (*cube)(double) = [](double x) { return x * x * x - 0.1; };
    ASSERT_EQ(a.Apply(a, cube), 0);
    ASSERT_EQ(apply(model, model, cube, true, err), 0);
    EXPECT_TRUE(Matches(a, model));

    // Each row breaks one rule: the first has a valid function and a wrong shape, the second a
    // fitting shape and no function.
    struct Refusal {
        const char* what;
        NMatrix operand;
        std::function<double(double)> f;
        const char* message;
    };
    Refusal refusals[] = {
        {"shape", NMatrix(3, 2), cube, norvalin_model::kSizes},
        {"empty function", NMatrix(2, 3), nullptr, norvalin_model::kNoFunction},
    };
    for (Refusal& r : refusals) {
        const Snapshot before(out);
        Capture io;
        // Calling an empty std::function would throw, so the refusal has to come before the first
        // element is computed.
        EXPECT_EQ(out.Apply(r.operand, r.f), 1) << r.what;
        EXPECT_EQ(io.err(), report("NMatrix::Apply", r.message)) << r.what;
        EXPECT_TRUE(before.same_as(out)) << r.what;
    }
}

}  // namespace

// SPDX-License-Identifier: MIT
// Add, Sub and Multi refuse mismatched shapes with one report, naming the receiver's class.
#include <gtest/gtest.h>

#include <NMatrix.h>
#include <NVector.h>

#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "support/capture.h"
#include "test_arithmetic.h"

using namespace norvalin_arithmetic_test;
using norvalin_test::Capture;

namespace {

// One row of the test table. The label doubles as the GoogleTest name, so it must be unique and
// hold only letters, digits and underscores. A status of 0 expects the operation to be carried
// out, 1 expects a refusal with a report.
struct ShapeCase {
    std::string label;
    Op op;
    Shape receiver, a, b;
    int status;
};

// GoogleTest finds this by argument-dependent lookup and prints the label instead of the raw bytes
// of the struct.
void PrintTo(const ShapeCase& c, std::ostream* os) {
    *os << c.label;
}

// Builds 42 cases: nine elementwise rows run for both Add and Sub, and twelve product rows run
// with and without a thread count.
std::vector<ShapeCase> shape_cases() {
    struct Elementwise {
        const char* label;
        Shape receiver, a, b;
        int status;
    };
    // Each refused case fails one comparison of the shape test and passes the others.
    const Elementwise elementwise[] = {
        {"same_shapes", {2, 3}, {2, 3}, {2, 3}, 0},
        {"b_rows_differ_from_a", {2, 3}, {3, 3}, {2, 3}, 1},
        {"receiver_rows_differ_from_b", {3, 3}, {2, 3}, {2, 3}, 1},
        {"b_columns_differ_from_a", {2, 3}, {2, 4}, {2, 3}, 1},
        {"receiver_columns_differ_from_b", {2, 4}, {2, 3}, {2, 3}, 1},
        {"b_transposed", {2, 3}, {2, 3}, {3, 2}, 1},
        {"zero_rows", {0, 3}, {0, 3}, {0, 3}, 0},
        {"zero_columns", {3, 0}, {3, 0}, {3, 0}, 0},
        {"both_dimensions_negative", {-2, -3}, {-2, -3}, {-2, -3}, 0},
    };
    // The columns are receiver, a, b. Acceptance needs receiver rows equal to a's, receiver
    // columns equal to b's, and a's columns equal to b's rows. With an inner dimension of 0 or -1
    // the operands hold no elements, yet the 2x3 receiver is still compared with the model's
    // product.
    const ShapeCase multi[] = {
        {"multi_accepted", Op::Multi, {2, 4}, {2, 3}, {3, 4}, 0},
        {"multi_receiver_rows_differ_from_a", Op::Multi, {3, 4}, {2, 3}, {3, 4}, 1},
        {"multi_receiver_columns_differ_from_b", Op::Multi, {2, 5}, {2, 3}, {3, 4}, 1},
        {"multi_a_columns_differ_from_b_rows", Op::Multi, {2, 4}, {2, 2}, {3, 4}, 1},
        {"multi_transposed_operands", Op::Multi, {2, 2}, {3, 2}, {3, 2}, 1},
        {"multi_row_by_column", Op::Multi, {1, 1}, {1, 3}, {3, 1}, 0},
        {"multi_column_by_row", Op::Multi, {3, 3}, {3, 1}, {1, 3}, 0},
        {"multi_empty_inner", Op::Multi, {2, 3}, {2, 0}, {0, 3}, 0},
        {"multi_negative_inner", Op::Multi, {2, 3}, {2, -1}, {-1, 3}, 0},
        {"multi_zero_rows", Op::Multi, {0, 3}, {0, 2}, {2, 3}, 0},
        {"multi_zero_columns", Op::Multi, {2, 0}, {2, 2}, {2, 0}, 0},
        {"multi_negative_dimensions", Op::Multi, {-2, -3}, {-2, 2}, {2, -3}, 0},
    };
    std::vector<ShapeCase> cases;
    for (Op op : {Op::Add, Op::Sub}) {
        for (const Elementwise& e : elementwise) {
            // The operation's name in front keeps labels distinct, as in Add_zero_rows and
            // Sub_zero_rows.
            cases.push_back(
                {std::string(name(op)) + "_" + e.label, op, e.receiver, e.a, e.b, e.status});
        }
    }
    cases.insert(cases.end(), std::begin(multi), std::end(multi));
    // The threaded form refuses and accepts exactly the same shapes.
    for (const ShapeCase& c : multi) {
        cases.push_back({c.label + "_threads", Op::MultiThreads, c.receiver, c.a, c.b, c.status});
    }
    return cases;
}

}  // namespace

class ShapeTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ShapeTest, RefusesWithOneReportAndLeavesTheReceiverUnchanged) {
    const ShapeCase& c = GetParam();
    std::mt19937_64 rng(20261222);
    Elements a = random_elements(c.a.rows, c.a.columns, rng);
    Elements b = random_elements(c.b.rows, c.b.columns, rng);
    Elements r = sentinels(c.receiver.rows, c.receiver.columns);
    // The matrices below are built over the vectors' own buffers, so the expected values must come
    // from copies taken first.
    const Elements a0 = a, b0 = b, r0 = r;
    double unused = 0.0;
    // An empty vector's data() may be null, so empty shapes get the address of a dummy double.
    // Shape -2 x -3 is not empty here: its count is 6, so it has six real elements that must stay
    // untouched.
    auto over = [&unused](Elements& e) { return e.values.empty() ? &unused : e.values.data(); };
    NMatrix ma(a.rows, a.columns, over(a));
    NMatrix mb(b.rows, b.columns, over(b));
    NMatrix receiver(r.rows, r.columns, over(r));
    double* const buffer = receiver.data;

    Capture capture;
    EXPECT_EQ(apply(c.op, receiver, ma, mb), c.status);
    if (c.status == 0) {
        EXPECT_EQ(capture.err(), "");
        // On success the helper compares shape and exact bits with the model's result, not with
        // the old contents.
        expect_unchanged(receiver, expected_result(c.op, r0, a0, b0));
    } else {
        // name() gives "Multi" for the threaded form too, so both forms must report the same
        // location.
        EXPECT_EQ(capture.err(), report(std::string("NMatrix::") + name(c.op),
                                        c.op == Op::Add || c.op == Op::Sub ? kSizes : kMultiSize));
        expect_unchanged(receiver, r0);
    }
    EXPECT_EQ(capture.out(), "");
    // The result has to be written in place: the receiver keeps its buffer and still doesn't own
    // it.
    EXPECT_EQ(receiver.data, buffer);
    EXPECT_FALSE(receiver.owns_data);
    expect_unchanged(ma, a0);
    expect_unchanged(mb, b0);
    // Catches a write through the dummy pointer given to empty matrices.
    EXPECT_EQ(unused, 0.0);
}

INSTANTIATE_TEST_SUITE_P(Shapes, ShapeTest, ::testing::ValuesIn(shape_cases()),
                         [](const ::testing::TestParamInfo<ShapeCase>& info) {
                             return info.param.label;
                         });

TEST(ArithmeticReport, LocationNamesTheReceiversClass) {
    double x[3] = {1, 2, 3};
    double y[4] = {1, 2, 3, 4};
    NVector vector(3, 1, x);
    NMatrix square(2, 2, y);
    NVector other(3, 0, x);
    for (Op op : {Op::Add, Op::Sub, Op::Multi, Op::MultiThreads}) {
        const std::string message = op == Op::Add || op == Op::Sub ? kSizes : kMultiSize;
        Capture capture;
        EXPECT_EQ(apply(op, vector, square, square), 1);
        EXPECT_EQ(apply(op, square, vector, other), 1);
        // The reports are joined in call order, the NVector receiver first, then the NMatrix one.
        EXPECT_EQ(capture.err(), report(std::string("NVector::") + name(op), message) +
                                     report(std::string("NMatrix::") + name(op), message));
    }
}

// SPDX-License-Identifier: MIT
// Arithmetic tests' shared helpers: element sets, the operations by name, the expected results.
#ifndef NORVALIN_TESTS_TEST_ARITHMETIC_H
#define NORVALIN_TESTS_TEST_ARITHMETIC_H

#include <gtest/gtest.h>

#include <NMatrix.h>
#include <NVector.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "model/operations.h"
#include "model/product.h"
#include "model/texts.h"
#include "support/elements.h"

namespace norvalin_arithmetic_test {

using Norvalin::NMatrix;
using Norvalin::NVector;
using norvalin_model::kMultiSize;
using norvalin_model::kSizes;
using norvalin_model::report;
using norvalin_test::bits;
using norvalin_test::SameBits;

/// Elements of a rows x columns matrix, with its shape. Matrices under test wrap it.
struct Elements {
    int rows = 0, columns = 0;
    std::vector<double> values;  // row-major; empty for a non-positive element count
    double at(int r, int c) const { return values[static_cast<std::size_t>(c + r * columns)]; }
};

inline std::size_t count(int rows, int columns) {
    const long long n = static_cast<long long>(rows) * columns;
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

/// rows x columns values of mixed sign and magnitude (2^-40 to 2^41), some zeros.
inline Elements random_elements(int rows, int columns, std::mt19937_64& rng) {
    std::uniform_real_distribution<double> mantissa(1.0, 2.0);
    std::uniform_int_distribution<int> exponent(-40, 40);
    std::uniform_int_distribution<int> kind(0, 19);
    Elements e{rows, columns, std::vector<double>(count(rows, columns))};
    for (double& x : e.values) {
        const int k = kind(rng);
        x = k == 0 ? 0.0 : std::ldexp(k % 2 == 0 ? mantissa(rng) : -mantissa(rng), exponent(rng));
    }
    return e;
}

/// The textbook product of the reference model.
inline Elements reference_product(const Elements& a, const Elements& b) {
    return {a.rows, b.columns,
            norvalin_model::product(a.values, b.values, a.rows, a.columns, b.columns)};
}

/// The elements as a matrix of the reference model.
inline norvalin_model::Matrix model_of(const Elements& e) {
    return norvalin_model::wrapped(e.rows, e.columns, norvalin_model::known_block(e.values), 0);
}

inline Elements sentinels(int rows, int columns) {
    Elements e{rows, columns, std::vector<double>(count(rows, columns))};
    for (std::size_t i = 0; i < e.values.size(); ++i) {
        e.values[i] = 1000.0 + static_cast<double>(i);
    }
    return e;
}

inline void expect_unchanged(const NMatrix& m, const Elements& original) {
    EXPECT_EQ(m.rows, original.rows);
    EXPECT_EQ(m.columns, original.columns);
    EXPECT_TRUE(SameBits(m.data, original.values));
}

/// A matrix without a name of its own, as every operator result must be.
inline void expect_plain_result(const NMatrix& r, int rows, int columns) {
    EXPECT_EQ(r.rows, rows);
    EXPECT_EQ(r.columns, columns);
    EXPECT_TRUE(r.owns_data);
    EXPECT_NE(r.data, nullptr);
    EXPECT_EQ(r.class_name, "NMatrix");
    EXPECT_EQ(r.object_name, "");
}

/// MultiThreads is Multi(a, b, threads) with a team of 4 asked for.
enum class Op { Add, Sub, Multi, MultiThreads };

inline const char* name(Op op) {
    switch (op) {
        case Op::Add:
            return "Add";
        case Op::Sub:
            return "Sub";
        case Op::Multi:
        case Op::MultiThreads:
            break;
    }
    return "Multi";
}

inline int apply(Op op, NMatrix& receiver, const NMatrix& a, const NMatrix& b) {
    switch (op) {
        case Op::Add:
            return receiver.Add(a, b);
        case Op::Sub:
            return receiver.Sub(a, b);
        case Op::MultiThreads:
            return receiver.Multi(a, b, 4);
        case Op::Multi:
            break;
    }
    return receiver.Multi(a, b);
}

struct Shape {
    int rows, columns;
};

inline Elements expected_result(Op op, const Elements& receiver, const Elements& a,
                                const Elements& b) {
    if (receiver.rows <= 0 || receiver.columns <= 0) {
        return receiver;  // nothing is written
    }
    if (op == Op::Multi || op == Op::MultiThreads) {
        return reference_product(a, b);
    }
    norvalin_model::Matrix r = model_of(receiver);
    std::string err;
    norvalin_model::elementwise(
        r, model_of(a), model_of(b),
        op == Op::Add ? norvalin_model::Elementwise::Add : norvalin_model::Elementwise::Sub, err);
    return {receiver.rows, receiver.columns, r.elements(r.stored())};
}

struct ProductShape {
    int m, n, p;
};

inline void PrintTo(const ProductShape& s, std::ostream* os) {
    *os << s.m << "x" << s.n << " times " << s.n << "x" << s.p;
}

}  // namespace norvalin_arithmetic_test

#endif  // NORVALIN_TESTS_TEST_ARITHMETIC_H

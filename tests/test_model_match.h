// SPDX-License-Identifier: MIT
// Unit tests: one library object against the reference model's object of the same run.
#ifndef NORVALIN_TESTS_TEST_MODEL_MATCH_H
#define NORVALIN_TESTS_TEST_MODEL_MATCH_H

#include <gtest/gtest.h>

#include <NMatrix.h>

#include "model/matrix.h"
#include "support/bits.h"

namespace norvalin_test {

/// Success when m has the model's shape and ownership and every element it visits has
/// the model's bits; otherwise names the first difference.
inline ::testing::AssertionResult Matches(const Norvalin::NMatrix& m,
                                          const norvalin_model::Matrix& model) {
    if (m.rows != model.rows || m.columns != model.columns || m.owns_data != model.owns) {
        return ::testing::AssertionFailure()
               << m.rows << " x " << m.columns << " owns " << m.owns_data << ", expected "
               << model.rows << " x " << model.columns << " owns " << model.owns;
    }
    for (long long k = 0; k < model.visited(); ++k) {
        if (bits(m.data[k]) != bits(model.get(k))) {
            return ::testing::AssertionFailure()
                   << "element " << k << " is " << m.data[k] << ", expected " << model.get(k);
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace norvalin_test

#endif  // NORVALIN_TESTS_TEST_MODEL_MATCH_H

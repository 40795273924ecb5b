// SPDX-License-Identifier: MIT
// Reference model: the textbook matrix product, the one every checker compares with.
#ifndef NORVALIN_TESTS_MODEL_PRODUCT_H
#define NORVALIN_TESTS_MODEL_PRODUCT_H

#include <vector>

namespace norvalin_model {

/// out (m x p) = a (m x n) times b (n x p), all row by row: for each (i, j) a sum from
/// 0.0 over increasing k, one rounding per product and one per addition. `out` must not
/// share storage with a or b.
void product(double* out, const double* a, const double* b, int m, int n, int p);

/// The same into a new vector of m x p elements (none when either is not positive).
std::vector<double> product(const std::vector<double>& a, const std::vector<double>& b, int m,
                            int n, int p);

/// c = c - a b, c m x p with rows ldc apart: each element loses, once, its sum of the
/// textbook product above (from 0.0 over increasing k): c(i, j) = c(i, j) - sum. a and b
/// are tightly packed and share no storage with c.
void subtract_product(double* c, int ldc, const double* a, const double* b, int m, int n, int p);

}  // namespace norvalin_model

#endif  // NORVALIN_TESTS_MODEL_PRODUCT_H

// SPDX-License-Identifier: MIT
// Digests of the decompositions on square, tall and wide operands of every kind.
#include <NDecompositions.h>
#include <NMatrix.h>

#include "program.h"

namespace norvalin_bits {

namespace {

/// Every decomposition of one m x n operand (its leading square block for the symmetric
/// eigenproblem, of which the lower triangle is read).
void decomposition_case(Generator& g, Digest& d, int m, int n, Kind kind) {
    NMatrix a = random_matrix(g, m, n, kind);
    const int k = m < n ? m : n;
    NMatrix square(k, k);
    for (int i = 0; i < k; ++i) {
        for (int j = 0; j < k; ++j) {
            square(i, j) = a(i, j);
        }
    }
    NMatrix values, vectors, alone;
    d.integer(Symmetric_Eigen(values, vectors, square));
    d.matrix(values, Nans::Canonical);
    d.matrix(vectors, Nans::Canonical);
    d.integer(Symmetric_Eigen(alone, square));
    d.matrix(alone, Nans::Canonical);

    NMatrix u, s, v, sv;
    d.integer(SVD(u, s, v, a));
    d.matrix(u, Nans::Canonical);
    d.matrix(s, Nans::Canonical);
    d.matrix(v, Nans::Canonical);
    d.integer(Singular_Values(sv, a));
    d.matrix(sv, Nans::Canonical);
    d.integer(Rank(a));
    d.integer(Rank(a, 0.5));
    d.value(Norm_2(a), Nans::Canonical);
    d.value(Condition_2(a), Nans::Canonical);

    NMatrix x, basis, solution;
    d.integer(Pseudo_Inverse(x, a));
    d.matrix(x, Nans::Canonical);
    d.integer(Null_Space(basis, a));
    d.matrix(basis, Nans::Canonical);
    NMatrix b = random_matrix(g, m, 2, Kind::Unit);
    int rank = -7;
    d.integer(Minimum_Norm_Least_Squares(solution, rank, a, b));
    d.integer(rank);
    d.matrix(solution, Nans::Canonical);
    d.done();
}

}  // namespace

/// Square, tall and wide shapes of every kind, including a rank-deficient one (a
/// duplicated column) and the empty shapes.
void decompositions(Generator& g, Digest& d) {
    const int shapes[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {7, 7},   {16, 16},
                             {33, 33}, {9, 4}, {4, 9}, {40, 23}, {23, 40}, {0, 3}};
    for (const auto& shape : shapes) {
        for (const Kind kind : kKinds) {
            decomposition_case(g, d, shape[0], shape[1], kind);
        }
    }
    for (const Kind kind : {Kind::Huge, Kind::Tiny}) {
        decomposition_case(g, d, 12, 12, kind);
    }
    NMatrix a = random_matrix(g, 6, 4, Kind::Unit);
    for (int i = 0; i < 6; ++i) {
        a(i, 3) = a(i, 0);
    }
    NMatrix x, basis;
    int rank = -7;
    d.integer(Rank(a));
    d.integer(Pseudo_Inverse(x, a));
    d.matrix(x, Nans::Canonical);
    d.integer(Null_Space(basis, a));
    d.matrix(basis, Nans::Canonical);
    d.integer(Minimum_Norm_Least_Squares(x, rank, a, a));
    d.integer(rank);
    d.matrix(x, Nans::Canonical);
    d.done();
}

/// The general eigenvalues of square operands of every kind (refusals included), and of
/// a rotation block, a companion matrix and a Jordan block perturbed in its corner.
void general_eigenvalues(Generator& g, Digest& d) {
    for (const int n : {0, 1, 2, 3, 4, 7, 16, 33}) {
        for (const Kind kind : kKinds) {
            NMatrix a = random_matrix(g, n, n, kind);
            NMatrix re, im;
            d.integer(General_Eigenvalues(re, im, a));
            d.matrix(re, Nans::Canonical);
            d.matrix(im, Nans::Canonical);
            d.done();
        }
    }
    for (const Kind kind : {Kind::Huge, Kind::Tiny}) {
        NMatrix a = random_matrix(g, 12, 12, kind);
        NMatrix re, im;
        d.integer(General_Eigenvalues(re, im, a));
        d.matrix(re, Nans::Canonical);
        d.matrix(im, Nans::Canonical);
        d.done();
    }
    const NMatrix fixed[] = {NMatrix{{0, -1}, {1, 0}},
                             NMatrix{{6, -11, 6}, {1, 0, 0}, {0, 1, 0}},
                             NMatrix{{2, 1, 0}, {0, 2, 1}, {0.5, 0, 2}}};
    for (const NMatrix& a : fixed) {
        NMatrix re, im;
        d.integer(General_Eigenvalues(re, im, a));
        d.matrix(re, Nans::Canonical);
        d.matrix(im, Nans::Canonical);
        d.done();
    }
    NMatrix re, im;
    d.integer(General_Eigenvalues(re, im, NMatrix(2, 3)));
    d.done();
}

}  // namespace norvalin_bits

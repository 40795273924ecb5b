// SPDX-License-Identifier: MIT
// Decompositions: eigenvalues of a symmetric matrix, singular values, rank, the
// pseudo-inverse, a minimum-norm least-squares solution of a rank-deficient system, and
// the value forms of the SVD and of the eigenvalues of a general matrix.
#include <NDecompositions.h>
#include <NMatrix.h>

#include <cstdio>

using Norvalin::NMatrix;

int main() {
    NMatrix a{{2, -1, 0}, {-1, 2, -1}, {0, -1, 2}};  // symmetric: only the lower triangle is read
    NMatrix values, vectors;
    if (Norvalin::Symmetric_Eigen(values, vectors, a) != 0) {
        return 1;  // a non-square a, a NaN or an infinity, reported on std::cerr
    }
    std::printf("eigenvalues: %.6f %.6f %.6f\n", values(0, 0), values(1, 0), values(2, 0));

    NMatrix b{{1, 2}, {2, 4}, {3, 6}};  // rank 1: the second column is twice the first
    NMatrix s;
    if (Norvalin::Singular_Values(s, b) != 0) {
        return 1;
    }
    std::printf("singular values: %.6f %.6f\n", s(0, 0), s(1, 0));
    std::printf("rank %d, 2-norm %.6f\n", Norvalin::Rank(b), Norvalin::Norm_2(b));

    NMatrix rhs{{1}, {2}, {3}};
    NMatrix x;
    int rank = 0;
    if (Norvalin::Minimum_Norm_Least_Squares(x, rank, b, rhs) != 0) {
        return 1;
    }
    std::printf("minimum-norm x: %.6f %.6f (rank used %d)\n", x(0, 0), x(1, 0), rank);

    // Value forms with several results give them in one aggregate.
    auto [u, sv, v] = Norvalin::SVD(b);  // b = u diag(sv) vᵀ
    std::printf("u %d x %d, v %d x %d, largest %.6f\n", u.rows, u.columns, v.rows, v.columns,
                sv(0, 0));
    const NMatrix rotation{{0, -1}, {1, 0}};
    auto [re, im] = Norvalin::General_Eigenvalues(rotation);
    std::printf("rotation: %.1f %+.1fi, %.1f %+.1fi\n", re(0, 0), im(0, 0), re(1, 0), im(1, 0));
    return 0;
}

// SPDX-License-Identifier: MIT
// The decompositions: accuracy on matrices of a prescribed spectrum (LAPACK's test
// ratios against the model's threshold), refusals, receivers and aliasing, and what
// follows from the singular values.
#include <gtest/gtest.h>

#include <NDecompositions.h>
#include <NMatrix.h>

#include <omp.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <detail/bidiagonal_loops.h>
#include <detail/bidiagonal_qr.h>
#include <detail/variants.h>

#include "model/decomposition_reference.h"
#include "model/svd_reference.h"
#include "model/decompositions.h"
#include "model/symmetric_reference.h"
#include "model/texts.h"
#include "support/capture.h"

using namespace Norvalin;
using norvalin_test::Capture;
namespace model = norvalin_model;

namespace {

using Array = std::vector<double>;

Array elements(const NMatrix& m) {
    return Array(m.data, m.data + static_cast<std::size_t>(m.rows) * m.columns);
}

NMatrix matrix_of(int rows, int columns, const Array& v) {
    NMatrix m(rows, columns);
    std::copy(v.begin(), v.end(), m.data);
    return m;
}

bool same_bits(const Array& x, const Array& y) {
    return x.size() == y.size() &&
           (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof(double)) == 0);
}

const double kConditions[] = {1.0, 1e5, 1e10, 1e15};

TEST(SymmetricEigenTest, PrescribedSpectraKeepTheRatios) {
    const int orders[] = {1, 2, 5, 33, 80};
    for (int n : orders) {
        for (int kind = 0; kind < 4; ++kind) {
            for (double condition : kConditions) {
                Array lambda = model::spectrum(n, kind, condition);
                // Negative eigenvalues too: every other one flipped.
                for (int i = 1; i < n; i += 2) {
                    lambda[i] = -lambda[i];
                }
                const Array a = model::with_eigenvalues(lambda, 7u * n + kind);
                SCOPED_TRACE(testing::Message() << "n " << n << " kind " << kind << " condition "
                                                << condition);
                NMatrix values, vectors;
                ASSERT_EQ(Symmetric_Eigen(values, vectors, matrix_of(n, n, a)), 0);
                ASSERT_EQ(values.rows, n);
                ASSERT_EQ(values.columns, 1);
                ASSERT_EQ(vectors.rows, n);
                ASSERT_EQ(vectors.columns, n);
                const Array w = elements(values), z = elements(vectors);
                EXPECT_TRUE(std::is_sorted(w.begin(), w.end()));
                Array known = lambda;
                std::sort(known.begin(), known.end());
                EXPECT_LT(model::value_ratio(w, known, 1.0), model::kRatioThreshold);
                EXPECT_LT(model::eigen_residual_ratio(a, n, w, z), model::kRatioThreshold);
                EXPECT_LT(model::orthogonality_ratio(z, n, n), model::kRatioThreshold);
                // The values alone have the bits of the values with the vectors.
                NMatrix alone;
                ASSERT_EQ(Symmetric_Eigen(alone, matrix_of(n, n, a)), 0);
                EXPECT_TRUE(same_bits(elements(alone), w));
            }
        }
    }
}

TEST(SymmetricEigenTest, KnownMatricesAndScaling) {
    struct Case {
        const char* name;
        int n;
        Array a, values;
    };
    const double big = std::ldexp(1.0, 1000), small = std::ldexp(1.0, -1040);
    const std::vector<Case> cases = {
        {"0 x 0", 0, {}, {}},
        {"1 x 1", 1, {-3}, {-3}},
        {"diagonal, unsorted", 3, {3, 0, 0, 0, -1, 0, 0, 0, 2}, {-1, 2, 3}},
        {"2 x 2", 2, {2, 1, 1, 2}, {1, 3}},
        {"zero", 3, Array(9, 0.0), {0, 0, 0}},
        {"repeated", 3, {5, 0, 0, 0, 5, 0, 0, 0, 5}, {5, 5, 5}},
        {"huge", 2, {2 * big, big, big, 2 * big}, {big, 3 * big}},
        {"subnormal", 2, {2 * small, small, small, 2 * small}, {small, 3 * small}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NMatrix values, vectors;
        ASSERT_EQ(Symmetric_Eigen(values, vectors, matrix_of(c.n, c.n, c.a)), 0);
        const Array w = elements(values);
        ASSERT_EQ(w.size(), c.values.size());
        EXPECT_LT(model::value_ratio(w, c.values, c.values.empty() ? 0.0 : std::max(std::fabs(c.values.front()), std::fabs(c.values.back()))),
                  model::kRatioThreshold);
        EXPECT_LT(model::orthogonality_ratio(elements(vectors), c.n, c.n), model::kRatioThreshold);
    }
}

TEST(SymmetricEigenTest, ColumnsThatDecayIntoTheSubnormalRangeKeepTheVectorsOrthonormal) {
    // Rows of geometrically decaying magnitude beside one large element, as the fuzzer
    // found: the reduction's later columns fall below 2^-1000, where reflectors made of
    // subnormal numbers are not orthogonal unless the column is scaled first.
    const int n = 28;
    Array a(static_cast<std::size_t>(n) * n, 0.0);
    for (int i = 8; i < n - 1; ++i) {
        for (int j = 0; j <= i; ++j) {
            a[i * n + j] = j < 8 ? 0x1.6a0cfc9cp-1043 : 0x1.822ffc62503b5p-994;
        }
    }
    for (int j = 0; j < n - 1; ++j) {
        a[(n - 1) * n + j] = j < 8 ? 0x1.e8823ffe4c892p-794 : 0x1.0489bbbad37c4p-744;
    }
    a[(n - 1) * n + n - 1] = 0x1.5f8a192806ce9p-495;
    NMatrix values, vectors;
    ASSERT_EQ(Symmetric_Eigen(values, vectors, matrix_of(n, n, a)), 0);
    EXPECT_LT(model::orthogonality_ratio(elements(vectors), n, n), model::kRatioThreshold);
    EXPECT_LT(model::eigen_residual_ratio(a, n, elements(values), elements(vectors)),
              model::kRatioThreshold);
}

TEST(SymmetricEigenTest, ReadsTheLowerTriangleOnly) {
    const Array lambda = {-2, 0.5, 1, 4};
    Array a = model::with_eigenvalues(lambda, 3);
    NMatrix reference;
    ASSERT_EQ(Symmetric_Eigen(reference, matrix_of(4, 4, a)), 0);
    for (int i = 0; i < 4; ++i) {
        for (int j = i + 1; j < 4; ++j) {
            a[i * 4 + j] = std::numeric_limits<double>::quiet_NaN();
        }
    }
    NMatrix values;
    ASSERT_EQ(Symmetric_Eigen(values, matrix_of(4, 4, a)), 0);
    EXPECT_TRUE(same_bits(elements(values), elements(reference)));
}

TEST(SvdTest, PrescribedSpectraKeepTheRatios) {
    struct Shape {
        int m, n;
    };
    const Shape shapes[] = {{1, 1}, {1, 6}, {6, 1}, {5, 5}, {20, 7}, {7, 20}, {64, 64}, {90, 31}};
    for (const Shape& shape : shapes) {
        const int r = std::min(shape.m, shape.n);
        for (int kind = 0; kind < 4; ++kind) {
            for (double condition : kConditions) {
                const Array sigma = model::spectrum(r, kind, condition);
                const Array a = model::with_singular_values(shape.m, shape.n, sigma,
                                                            31u * shape.m + shape.n + kind);
                SCOPED_TRACE(testing::Message() << shape.m << " x " << shape.n << " kind " << kind
                                                << " condition " << condition);
                NMatrix u, s, v;
                ASSERT_EQ(SVD(u, s, v, matrix_of(shape.m, shape.n, a)), 0);
                ASSERT_EQ(u.rows, shape.m);
                ASSERT_EQ(u.columns, r);
                ASSERT_EQ(s.rows, r);
                ASSERT_EQ(s.columns, 1);
                ASSERT_EQ(v.rows, shape.n);
                ASSERT_EQ(v.columns, r);
                const Array sv = elements(s);
                EXPECT_TRUE(std::is_sorted(sv.rbegin(), sv.rend()));
                EXPECT_LT(model::value_ratio(sv, sigma, 1.0), model::kRatioThreshold);
                EXPECT_LT(model::svd_residual_ratio(a, shape.m, shape.n, elements(u), sv,
                                                    elements(v)),
                          model::kRatioThreshold);
                EXPECT_LT(model::orthogonality_ratio(elements(u), shape.m, r), model::kRatioThreshold);
                EXPECT_LT(model::orthogonality_ratio(elements(v), shape.n, r), model::kRatioThreshold);
                NMatrix alone;
                ASSERT_EQ(Singular_Values(alone, matrix_of(shape.m, shape.n, a)), 0);
                EXPECT_TRUE(same_bits(elements(alone), sv));
            }
        }
    }
}

TEST(SvdTest, AnIllConditionedMatrixConvergesWithinTheSweepLimit) {
    // 150 x 150 of condition 1e15: without pivoting the rotations needed 37 sweeps.
    const Array sigma = model::spectrum(150, 0, 1e15);
    const Array a = model::with_singular_values(150, 150, sigma, 31u * 150 + 150);
    NMatrix u, s, v;
    ASSERT_EQ(SVD(u, s, v, matrix_of(150, 150, a)), 0);
    EXPECT_LT(model::value_ratio(elements(s), sigma, 1.0), model::kRatioThreshold);
    EXPECT_LT(model::svd_residual_ratio(a, 150, 150, elements(u), elements(s), elements(v)),
              model::kRatioThreshold);
    EXPECT_LT(model::orthogonality_ratio(elements(u), 150, 150), model::kRatioThreshold);
    EXPECT_LT(model::orthogonality_ratio(elements(v), 150, 150), model::kRatioThreshold);
}

TEST(SvdTest, TinySingularValuesOfAGradedMatrixAreAccurateToTheNorm) {
    // Columns scaled by 1, 1e-5, .., 1e-20 of a well-conditioned matrix: the bidiagonal
    // reduction keeps every singular value to a few eps * s_max (absolute), whichever
    // order the columns come in, and the tiny ones stay tiny and nonnegative.
    const int n = 5;
    const Array q = model::random_orthogonal(n, 11);
    Array a(n * n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            a[i * n + j] = (q[i * n + j] + (i == j ? 2.0 : 0.0)) * std::pow(10.0, -5.0 * j);
        }
    }
    NMatrix s;
    ASSERT_EQ(Singular_Values(s, matrix_of(n, n, a)), 0);
    // The same matrix with its columns in reverse order has the same singular values.
    Array reversed(n * n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            reversed[i * n + j] = a[i * n + (n - 1 - j)];
        }
    }
    NMatrix t;
    ASSERT_EQ(Singular_Values(t, matrix_of(n, n, reversed)), 0);
    const double bound = 8.0 * n * DBL_EPSILON * s.data[0];
    for (int i = 0; i < n; ++i) {
        EXPECT_LE(std::fabs(s.data[i] - t.data[i]), bound) << i;
        EXPECT_GE(s.data[i], 0.0);
        EXPECT_GE(t.data[i], 0.0);
    }
    EXPECT_NEAR(s.data[1] / t.data[1], 1.0, 1e-9);
    EXPECT_LT(s.data[n - 1], 1e-14);
}

TEST(SvdTest, StructuredOperandsThroughTheMergesKeepTheRatios) {
    // Sizes past the 24-row leaves, so that the merges deflate: nothing but zeros, equal
    // values (every pair close), exact zeros in the bidiagonal matrix, rank one, values
    // far apart, a block far below the threshold of the rest; and reflectors of one large
    // element over subnormal ones.
    struct Case {
        const char* name;
        int m, n;
        Array a;
    };
    auto made = [](int m, int n, auto element) {
        Array a(static_cast<std::size_t>(m) * n);
        for (int i = 0; i < m; ++i) {
            for (int j = 0; j < n; ++j) {
                a[static_cast<std::size_t>(i) * n + j] = element(i, j);
            }
        }
        return a;
    };
    const std::vector<Case> cases = {
        {"zero", 40, 30, Array(40 * 30, 0.0)},
        {"identity", 70, 70, made(70, 70, [](int i, int j) { return i == j ? 1.0 : 0.0; })},
        {"diagonal with repeats", 90, 60,
         made(90, 60, [](int i, int j) { return i == j ? 1.0 + (i % 3) : 0.0; })},
        {"ones", 60, 45, made(60, 45, [](int, int) { return 1.0; })},
        {"bidiagonal with zeros", 80, 80,
         made(80, 80, [](int i, int j) {
             if (j == i) {
                 return i % 7 == 0 ? 0.0 : 1.0 + 0.01 * i;
             }
             return j == i + 1 && i % 5 != 0 ? 0.5 : 0.0;
         })},
        {"a block near 1e-290", 90, 90,
         made(90, 90, [](int i, int j) {
             const double scale = i < 45 ? 1.0 : 1e-290;
             if (j == i) {
                 return scale * (1.0 + 0.01 * i);
             }
             return j == i + 1 ? 0.3 * scale : 0.0;
         })},
        // A bidiagonal matrix whose last rows are a few units of the smallest subnormal
        // (as the reduction of a matrix of rank 10 leaves them): rotations computed from
        // them directly are far from orthogonal.
        {"subnormal rows below the rank", 39, 39,
         made(39, 39, [](int i, int j) {
             const double unit = i < 10 ? 0.1 : i < 16 ? 0x1p-52 : 0x1p-1070;
             if (j == i) {
                 return unit * (1 + (i * 7) % 13) * (i % 3 == 0 ? -1.0 : 1.0);
             }
             return j == i + 1 ? unit * (1 + (i * 5) % 11) * (i % 4 == 1 ? -1.0 : 1.0) : 0.0;
         })},
        // The reflector of [4, t, t] once scaled its 4 with the subnormal t, to infinity.
        {"a large element over a subnormal tail", 1, 3, {4.0, 0x1.8p-1050, 0x1.8p-1050}},
        {"a large element over a subnormal column", 3, 1, {4.0, 0x1.8p-1050, 0x1.8p-1050}},
        {"equal singular values", 64, 50,
         model::with_singular_values(64, 50, Array(50, 1.0), 17u)},
        {"two values far apart", 50, 77,
         model::with_singular_values(50, 77, [] {
             Array s(50, 1e-280);
             std::fill(s.begin(), s.begin() + 25, 1.0);
             return s;
         }(), 19u)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int r = std::min(c.m, c.n);
        NMatrix u, s, v;
        ASSERT_EQ(SVD(u, s, v, matrix_of(c.m, c.n, c.a)), 0);
        const Array sv = elements(s);
        EXPECT_TRUE(std::is_sorted(sv.rbegin(), sv.rend()));
        EXPECT_GE(sv.back(), 0.0);
        EXPECT_LT(model::svd_residual_ratio(c.a, c.m, c.n, elements(u), sv, elements(v)),
                  model::kRatioThreshold);
        EXPECT_LT(model::orthogonality_ratio(elements(u), c.m, r), model::kRatioThreshold);
        EXPECT_LT(model::orthogonality_ratio(elements(v), c.n, r), model::kRatioThreshold);
    }
}

TEST(SvdTest, ZeroAndEmptyMatrices) {
    struct Shape {
        int m, n;
    };
    const Shape shapes[] = {{0, 0}, {0, 3}, {3, 0}, {3, 3}, {2, 5}, {5, 2}};
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(testing::Message() << shape.m << " x " << shape.n);
        const int r = std::min(shape.m, shape.n);
        NMatrix u, s, v;
        ASSERT_EQ(SVD(u, s, v, NMatrix(shape.m, shape.n)), 0);
        EXPECT_EQ(u.rows, shape.m);
        EXPECT_EQ(u.columns, r);
        EXPECT_EQ(v.rows, shape.n);
        EXPECT_EQ(v.columns, r);
        EXPECT_TRUE(same_bits(elements(s), Array(r, 0.0)));
        // Zero singular values still come with orthonormal columns.
        EXPECT_LT(model::orthogonality_ratio(elements(u), shape.m, r), model::kRatioThreshold);
        EXPECT_LT(model::orthogonality_ratio(elements(v), shape.n, r), model::kRatioThreshold);
        EXPECT_EQ(Rank(NMatrix(shape.m, shape.n)), 0);
        EXPECT_EQ(Norm_2(NMatrix(shape.m, shape.n)), 0.0);
        EXPECT_EQ(Condition_2(NMatrix(shape.m, shape.n)),
                  r == 0 ? 1.0 : std::numeric_limits<double>::infinity());
    }
}

TEST(SvdTest, RankDeficientMatricesKeepOrthonormalVectors) {
    struct Case {
        const char* name;
        int m, n;
        Array a;
    };
    // Rows 0 .. 14 of a 28 x 28 matrix all one constant, the rest zero: the rotations
    // leave columns of norm near 2^-560, whose squares underflow.
    Array block(28 * 28, 0.0);
    std::fill(block.begin(), block.begin() + 15 * 28, -0x1.ebebebebebebep-20);
    Array outer(9 * 6);
    for (int i = 0; i < 9; ++i) {
        for (int j = 0; j < 6; ++j) {
            outer[i * 6 + j] = (1.0 + i) * (j % 2 == 0 ? 1e-200 : -3e-200);
        }
    }
    Array outer_transposed(6 * 9);
    for (int i = 0; i < 9; ++i) {
        for (int j = 0; j < 6; ++j) {
            outer_transposed[j * 9 + i] = outer[i * 6 + j];
        }
    }
    const std::vector<Case> cases = {
        {"constant block", 28, 28, block},
        {"tiny outer product", 9, 6, outer},
        {"its transpose", 6, 9, outer_transposed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int r = std::min(c.m, c.n);
        NMatrix u, s, v;
        ASSERT_EQ(SVD(u, s, v, matrix_of(c.m, c.n, c.a)), 0);
        EXPECT_LT(model::svd_residual_ratio(c.a, c.m, c.n, elements(u), elements(s), elements(v)),
                  model::kRatioThreshold);
        EXPECT_LT(model::orthogonality_ratio(elements(u), c.m, r), model::kRatioThreshold);
        EXPECT_LT(model::orthogonality_ratio(elements(v), c.n, r), model::kRatioThreshold);
        EXPECT_EQ(Rank(matrix_of(c.m, c.n, c.a)), 1);
    }
    // The same block as a symmetric operand (its lower triangle: a constant block beside
    // zeros), whose eigenvalues spread over hundreds of binades.
    NMatrix values, vectors;
    ASSERT_EQ(Symmetric_Eigen(values, vectors, matrix_of(28, 28, block)), 0);
    EXPECT_LT(model::eigen_residual_ratio(block, 28, elements(values), elements(vectors)),
              model::kRatioThreshold);
    EXPECT_LT(model::orthogonality_ratio(elements(vectors), 28, 28), model::kRatioThreshold);
}

TEST(SvdTest, ManyZeroSingularValuesGetAnOrthonormalCompletion) {
    // Rank one with singular vectors spread over every element: the completion must find
    // k - 1 more orthonormal columns however little room the unit vectors leave.
    for (int n : {2, 3, 7, 16, 40}) {
        for (int extra : {0, 3}) {
            SCOPED_TRACE(testing::Message() << n + extra << " x " << n);
            const int m = n + extra;
            Array a(static_cast<std::size_t>(m) * n);
            for (int i = 0; i < m; ++i) {
                for (int j = 0; j < n; ++j) {
                    a[static_cast<std::size_t>(i) * n + j] = (1.0 + 0.01 * i) * (1.0 - 0.02 * j);
                }
            }
            NMatrix u, s, v;
            ASSERT_EQ(SVD(u, s, v, matrix_of(m, n, a)), 0);
            EXPECT_LT(model::orthogonality_ratio(elements(u), m, n), model::kRatioThreshold);
            EXPECT_LT(model::orthogonality_ratio(elements(v), n, n), model::kRatioThreshold);
            EXPECT_LT(model::svd_residual_ratio(a, m, n, elements(u), elements(s), elements(v)),
                      model::kRatioThreshold);
            NMatrix basis;
            ASSERT_EQ(Null_Space(basis, matrix_of(m, n, a)), 0);
            EXPECT_EQ(basis.columns, n - 1);
            EXPECT_LT(model::orthogonality_ratio(elements(basis), n, n - 1), model::kRatioThreshold);
        }
    }
}

/// A receiver's state: its shape, its buffer and its elements.
struct Receiver {
    int rows, columns;
    const double* data;
    Array elements;
    explicit Receiver(const NMatrix& m) : rows(m.rows), columns(m.columns), data(m.data), elements(model_elements(m)) {}
    static Array model_elements(const NMatrix& m) { return m.data ? Array(m.data, m.data + static_cast<std::size_t>(m.rows) * m.columns) : Array(); }
    bool same(const NMatrix& m) const {
        return rows == m.rows && columns == m.columns && data == m.data &&
               same_bits(elements, model_elements(m));
    }
};

TEST(SvdTest, TheReductionsLoopsHaveTheSameBitsOnEveryInstructionSet) {
    if (!Norvalin::kernels::avx2_available()) {
        GTEST_SKIP() << "no AVX2 here: only the generic loops run";
    }
    // Widths and row counts around the vector lengths, starts off the alignment.
    const Array a = model::with_singular_values(37, 41, model::spectrum(37, 0, 1e6), 21u);
    for (int rows : {0, 1, 3, 4, 5, 9, 37}) {
        for (int c0 : {0, 1, 3}) {
            for (int c1 : {c0, c0 + 1, c0 + 7, c0 + 8, c0 + 13, 41}) {
                SCOPED_TRACE(testing::Message() << rows << " rows, columns " << c0 << ".." << c1);
                Array v(a.begin() + 41, a.begin() + 41 + rows), generic(41, 0.5), avx2(41, 0.5);
                Norvalin::kernels::column_sums_generic(generic.data(), a.data(), 41, v.data(), rows,
                                                       c0, c1);
                Norvalin::kernels::column_sums_avx2(avx2.data(), a.data(), 41, v.data(), rows, c0,
                                                    c1);
                EXPECT_TRUE(same_bits(generic, avx2));
                const int count = c1 - c0;
                const double lg = Norvalin::kernels::lane_sum_generic(&a[c0], &a[82 + c0], count);
                const double la = Norvalin::kernels::lane_sum_avx2(&a[c0], &a[82 + c0], count);
                EXPECT_TRUE(same_bits(Array{lg}, Array{la}));
            }
        }
    }
}

/// Lowers the singular value iteration's limits while it lives.
struct IterationLimits {
    IterationLimits(int qr_steps, int secular) {
        Norvalin::kernels::iteration_limits_for_testing(qr_steps, secular);
    }
    ~IterationLimits() { Norvalin::kernels::iteration_limits_for_testing(0, 0); }
};

TEST(SvdTest, AnIterationPastItsLimitIsRefusedLeavingEveryReceiverUnchanged) {
    struct Case {
        const char* name;
        int m, n, qr_steps, secular;
    };
    // A small matrix is one leaf of implicit QR; a larger one also merges, where the
    // secular roots take more than one iteration.
    const Case cases[] = {
        {"the sweeps of one leaf", 10, 10, 1, 0},
        {"the sweeps of a wide matrix's leaves", 7, 30, 1, 0},
        {"the sweeps of many leaves", 60, 60, 1, 0},
        {"the secular roots of a merge", 60, 60, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int r = std::min(c.m, c.n);
        const Array a = model::with_singular_values(c.m, c.n, model::spectrum(r, 0, 1e3), 5u);
        Array rs, ru, rv;
        ASSERT_FALSE(norvalin_test::decomposition_reference::thin_svd(a, c.m, c.n, rs, &ru, &rv,
                                                                      c.qr_steps, c.secular));
        NMatrix u(2, 3), s(1, 1), v(4, 1);
        s.data[0] = 7.0;
        const Receiver before_u(u), before_s(s), before_v(v);
        {
            const IterationLimits limits(c.qr_steps, c.secular);
            Capture capture;
            EXPECT_EQ(SVD(u, s, v, matrix_of(c.m, c.n, a)), 1);
            EXPECT_EQ(Singular_Values(s, matrix_of(c.m, c.n, a)), 1);
            EXPECT_EQ(capture.err(), model::report("NMatrix::SVD", model::kNoConvergence) +
                                         model::report("NMatrix::Singular_Values",
                                                       model::kNoConvergence));
            EXPECT_TRUE(before_u.same(u));
            EXPECT_TRUE(before_s.same(s));
            EXPECT_TRUE(before_v.same(v));
        }
        // Released, the same operand is decomposed.
        EXPECT_EQ(SVD(u, s, v, matrix_of(c.m, c.n, a)), 0);
        EXPECT_EQ(s.rows, r);
    }
}

TEST(DecompositionRefusalTest, ReportsAndLeavesEveryReceiverUnchanged) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        int m, n;
        Array a;
    };
    const std::vector<Case> cases = {
        {"not square", 2, 3, Array(6, 1.0)},
        {"NaN in the lower triangle", 2, 2, {1, 0, nan, 1}},
        {"infinity on the diagonal", 2, 2, {1, 0, 0, -inf}},
        {"NaN in the upper triangle", 2, 2, {1, nan, 0, 1}},
        {"negative rows", -1, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NMatrix a;  // no buffer: the fields below make it wrap `storage`
        Array storage = c.a;
        a.rows = c.m;
        a.columns = c.n;
        a.data = storage.empty() ? nullptr : storage.data();
        a.owns_data = false;
        NMatrix values(1, 1), vectors(2, 5), u(3, 1), s(1, 1), v(1, 4), x(1, 1);
        values.data[0] = 42;
        const Receiver rv(values), rz(vectors), ru(u), rs(s), rw(v), rx(x);

        const char* eigen = model::symmetric_eigen_refusal(c.m, c.n, a.data);
        {
            Capture capture;
            const int status = Symmetric_Eigen(values, vectors, a);
            EXPECT_EQ(status, eigen ? 1 : 0);
            if (eigen) {
                EXPECT_EQ(capture.err(), model::report("NMatrix::Symmetric_Eigen", eigen));
                EXPECT_TRUE(rv.same(values));
                EXPECT_TRUE(rz.same(vectors));
            }
        }
        const char* svd = model::svd_refusal(c.m, c.n, a.data);
        const struct {
            const char* name;
            int (*run)(NMatrix&, NMatrix&, NMatrix&, const NMatrix&);
        } matrix_operations[] = {
            {"SVD", [](NMatrix& p, NMatrix& q, NMatrix& r, const NMatrix& o) { return SVD(p, q, r, o); }},
            {"Singular_Values", [](NMatrix& p, NMatrix&, NMatrix&, const NMatrix& o) { return Singular_Values(p, o); }},
            {"Pseudo_Inverse", [](NMatrix& p, NMatrix&, NMatrix&, const NMatrix& o) { return Pseudo_Inverse(p, o); }},
            {"Null_Space", [](NMatrix& p, NMatrix&, NMatrix&, const NMatrix& o) { return Null_Space(p, o); }},
        };
        for (const auto& op : matrix_operations) {
            SCOPED_TRACE(op.name);
            Capture capture;
            EXPECT_EQ(op.run(u, s, v, a), svd ? 1 : 0);
            if (svd) {
                EXPECT_EQ(capture.err(), model::report(std::string("NMatrix::") + op.name, svd));
                EXPECT_TRUE(ru.same(u));
                EXPECT_TRUE(rs.same(s));
                EXPECT_TRUE(rw.same(v));
            }
        }
        if (svd) {
            Capture capture;
            EXPECT_EQ(Rank(a), -1);
            EXPECT_TRUE(std::isnan(Norm_2(a)));
            EXPECT_TRUE(std::isnan(Condition_2(a)));
            EXPECT_EQ(capture.err(), model::report("NMatrix::Rank", svd) +
                                         model::report("NMatrix::Norm_2", svd) +
                                         model::report("NMatrix::Condition_2", svd));
        }
        NMatrix b(c.m < 0 ? 0 : c.m, 1);
        int rank = 77;
        {
            Capture capture;
            const char* mn = model::minimum_norm_refusal(c.m, c.n, a.data, b.rows, 1, b.data, nullptr);
            EXPECT_EQ(Minimum_Norm_Least_Squares(x, rank, a, b), mn ? 1 : 0);
            if (mn) {
                EXPECT_EQ(capture.err(), model::report("NMatrix::Minimum_Norm_Least_Squares", mn));
                EXPECT_EQ(rank, 77);
                EXPECT_TRUE(rx.same(x));
            }
        }
    }
}

TEST(DecompositionRefusalTest, RightHandSidesAndTolerances) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    NMatrix a{{1, 2}, {3, 4}, {5, 6}};
    struct Case {
        const char* name;
        NMatrix b;
        double tolerance;
    };
    const Case cases[] = {
        {"rows of b", NMatrix(2, 1), 0.0},
        {"NaN in b", NMatrix{{1}, {nan}, {2}}, 0.0},
        {"negative tolerance", NMatrix(3, 1), -1.0},
        {"NaN tolerance", NMatrix(3, 1), nan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NMatrix x(1, 1);
        x.data[0] = 9;
        int rank = 5;
        const char* message = model::minimum_norm_refusal(3, 2, a.data, c.b.rows, c.b.columns,
                                                          c.b.data, &c.tolerance);
        ASSERT_NE(message, nullptr);
        Capture capture;
        EXPECT_EQ(Minimum_Norm_Least_Squares(x, rank, a, c.b, c.tolerance), 1);
        EXPECT_EQ(capture.err(), model::report("NMatrix::Minimum_Norm_Least_Squares", message));
        EXPECT_EQ(rank, 5);
        EXPECT_EQ(x.rows, 1);
        EXPECT_EQ(x.data[0], 9.0);
    }
    Capture capture;
    EXPECT_EQ(Rank(a, -0.5), -1);
    EXPECT_EQ(Rank(a, nan), -1);
    EXPECT_EQ(capture.err(), model::report("NMatrix::Rank", model::kInvalidTolerance) +
                                 model::report("NMatrix::Rank", model::kInvalidTolerance));
}

TEST(DecompositionReceiverTest, ReusesAMatchingBufferAndMayAliasTheOperand) {
    NMatrix a{{4, 1, 0}, {1, 3, 1}, {0, 1, 2}};
    NMatrix expected_values, expected_vectors;
    ASSERT_EQ(Symmetric_Eigen(expected_values, expected_vectors, a), 0);
    // A wrapped receiver of the result's shape receives the result in place.
    double storage[3] = {0, 0, 0};
    NMatrix wrapped(3, 1, storage);
    ASSERT_EQ(Symmetric_Eigen(wrapped, a), 0);
    EXPECT_EQ(wrapped.data, storage);
    EXPECT_FALSE(wrapped.owns_data);
    EXPECT_TRUE(same_bits(Array(storage, storage + 3), elements(expected_values)));
    // The operand itself as the vectors' receiver.
    NMatrix values, same = a;
    ASSERT_EQ(Symmetric_Eigen(values, same, same), 0);
    EXPECT_TRUE(same_bits(elements(same), elements(expected_vectors)));
    // A receiver of another shape gets a new owned buffer.
    NMatrix u{{1, 2}}, s, v;
    ASSERT_EQ(SVD(u, s, v, a), 0);
    EXPECT_EQ(u.rows, 3);
    EXPECT_TRUE(u.owns_data);
    NMatrix x = a;
    ASSERT_EQ(Pseudo_Inverse(x, x), 0);
    NMatrix y;
    ASSERT_EQ(Pseudo_Inverse(y, a), 0);
    EXPECT_TRUE(same_bits(elements(x), elements(y)));
}

/// ||p - q||_1 / (scale eps), the rows x columns arrays p and q.
double difference_ratio(const Array& p, const Array& q, int rows, int columns, double scale) {
    Array d(p.size());
    for (std::size_t i = 0; i < p.size(); ++i) {
        d[i] = p[i] - q[i];
    }
    return model::norm_1(d, rows, columns) / (scale * DBL_EPSILON);
}

Array product(const Array& p, const Array& q, int m, int k, int n) {
    Array out(static_cast<std::size_t>(m) * n, 0.0);
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < n; ++j) {
            long double s = 0.0L;
            for (int t = 0; t < k; ++t) {
                s += static_cast<long double>(p[i * k + t]) * q[t * n + j];
            }
            out[i * n + j] = static_cast<double>(s);
        }
    }
    return out;
}

TEST(DerivedTest, RankNormsPseudoInverseNullSpaceAndMinimumNorm) {
    struct Case {
        int m, n, rank;
        double condition;
    };
    const Case cases[] = {{6, 6, 6, 10}, {8, 5, 3, 1e3}, {5, 8, 2, 1e6}, {12, 12, 7, 1e2}, {1, 4, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.m << " x " << c.n << " rank " << c.rank);
        const int r = std::min(c.m, c.n);
        Array sigma = model::spectrum(c.rank, 0, c.condition);
        sigma.resize(r, 0.0);
        for (double& x : sigma) {
            x = 3.0 * x;
        }
        const Array a = model::with_singular_values(c.m, c.n, sigma, 5u * c.m + c.n);
        const NMatrix am = matrix_of(c.m, c.n, a);
        EXPECT_EQ(Rank(am), c.rank);
        EXPECT_EQ(Rank(am, 3.1), 0);
        EXPECT_LT(std::fabs(Norm_2(am) - 3.0) / (3.0 * DBL_EPSILON), model::kRatioThreshold * r);
        if (c.rank == r) {
            EXPECT_LT(std::fabs(Condition_2(am) / c.condition - 1.0), 1e-6);
        }
        // The Moore-Penrose conditions a x a = a and x a x = x.
        NMatrix x;
        ASSERT_EQ(Pseudo_Inverse(x, am), 0);
        ASSERT_EQ(x.rows, c.n);
        ASSERT_EQ(x.columns, c.m);
        const Array xv = elements(x);
        const double an = model::norm_1(a, c.m, c.n);
        const double xn = model::norm_1(xv, c.n, c.m);
        const double cond = c.condition * std::max(c.m, c.n);
        EXPECT_LT(difference_ratio(product(product(a, xv, c.m, c.n, c.m), a, c.m, c.m, c.n), a,
                                   c.m, c.n, an * cond),
                  model::kRatioThreshold);
        EXPECT_LT(difference_ratio(product(product(xv, a, c.n, c.m, c.n), xv, c.n, c.n, c.m), xv,
                                   c.n, c.m, xn * cond),
                  model::kRatioThreshold);
        // The null space: n - rank orthonormal columns that a maps to (nearly) zero.
        NMatrix basis;
        ASSERT_EQ(Null_Space(basis, am), 0);
        ASSERT_EQ(basis.rows, c.n);
        ASSERT_EQ(basis.columns, c.n - c.rank);
        const Array nb = elements(basis);
        EXPECT_LT(model::orthogonality_ratio(nb, c.n, c.n - c.rank), model::kRatioThreshold);
        EXPECT_LT(model::norm_1(product(a, nb, c.m, c.n, c.n - c.rank), c.m, c.n - c.rank) /
                      (c.n * an * DBL_EPSILON),
                  model::kRatioThreshold);
        // Minimum norm: the pseudo-inverse's solution, and the rank it used.
        Array b(static_cast<std::size_t>(c.m) * 2);
        for (std::size_t i = 0; i < b.size(); ++i) {
            b[i] = std::sin(1.0 + static_cast<double>(i));
        }
        NMatrix solution;
        int used = -5;
        ASSERT_EQ(Minimum_Norm_Least_Squares(solution, used, am, matrix_of(c.m, 2, b)), 0);
        EXPECT_EQ(used, c.rank);
        ASSERT_EQ(solution.rows, c.n);
        ASSERT_EQ(solution.columns, 2);
        const Array expected = product(xv, b, c.n, c.m, 2);
        EXPECT_LT(difference_ratio(elements(solution), expected, c.n, 2,
                                   xn * model::norm_1(b, c.m, 2) * cond),
                  model::kRatioThreshold);
        // Orthogonal to the null space, as the minimum-norm solution is.
        const int nullity = c.n - c.rank;
        Array nt(nb.size());
        for (int i = 0; i < c.n; ++i) {
            for (int j = 0; j < nullity; ++j) {
                nt[static_cast<std::size_t>(j) * c.n + i] = nb[static_cast<std::size_t>(i) * nullity + j];
            }
        }
        EXPECT_LT(model::norm_1(product(nt, elements(solution), nullity, c.n, 2), nullity, 2) /
                      (model::norm_1(elements(solution), c.n, 2) * cond * DBL_EPSILON),
                  model::kRatioThreshold);
        // A tolerance above every singular value: rank 0 and x = 0.
        ASSERT_EQ(Minimum_Norm_Least_Squares(solution, used, am, matrix_of(c.m, 2, b), 10.0), 0);
        EXPECT_EQ(used, 0);
        EXPECT_TRUE(same_bits(elements(solution), Array(static_cast<std::size_t>(c.n) * 2, 0.0)));
    }
}

TEST(DecompositionThreadsTest, EveryThreadCountGivesTheSameBits) {
    const Array a = model::with_singular_values(150, 120, model::spectrum(120, 0, 1e8), 99);
    const NMatrix am = matrix_of(150, 120, a);
    const int saved = omp_get_max_threads();
    Array first;
    for (int threads : {1, 2, 4}) {
        omp_set_num_threads(threads);
        NMatrix x, u, s, v;
        ASSERT_EQ(Pseudo_Inverse(x, am), 0);
        ASSERT_EQ(SVD(u, s, v, am), 0);
        Array all = elements(x);
        for (const NMatrix* m : {&u, &s, &v}) {
            const Array e = elements(*m);
            all.insert(all.end(), e.begin(), e.end());
        }
        if (first.empty()) {
            first = all;
        } else {
            EXPECT_TRUE(same_bits(all, first)) << threads;
        }
    }
    omp_set_num_threads(saved);
}

}  // namespace

namespace {

namespace reference = norvalin_test::decomposition_reference;

TEST(DecompositionReferenceTest, TheLibraryHasTheBitsOfThePlainReference) {
    struct Shape {
        int m, n;
    };
    const Shape shapes[] = {{1, 1}, {2, 2}, {5, 5}, {17, 17}, {40, 40}, {30, 12}, {12, 30},
                            {75, 75}, {110, 53}, {53, 110}};
    for (const Shape& shape : shapes) {
        for (int kind = 0; kind < 4; ++kind) {
            SCOPED_TRACE(testing::Message() << shape.m << " x " << shape.n << " kind " << kind);
            const int r = std::min(shape.m, shape.n);
            const Array a = model::with_singular_values(shape.m, shape.n,
                                                        model::spectrum(r, kind, 1e9), 3u + kind);
            Array s, u, v;
            ASSERT_TRUE(reference::thin_svd(a, shape.m, shape.n, s, &u, &v));
            NMatrix lu, ls, lv;
            ASSERT_EQ(SVD(lu, ls, lv, matrix_of(shape.m, shape.n, a)), 0);
            EXPECT_TRUE(same_bits(elements(ls), s));
            EXPECT_TRUE(same_bits(elements(lu), u));
            EXPECT_TRUE(same_bits(elements(lv), v));
            if (shape.m == shape.n) {
                const Array sym = model::with_eigenvalues(model::spectrum(r, kind, 1e9), 9u + kind);
                Array w, z;
                ASSERT_TRUE(reference::symmetric_eigen(sym, r, w, &z));
                NMatrix lw, lz;
                ASSERT_EQ(Symmetric_Eigen(lw, lz, matrix_of(r, r, sym)), 0);
                EXPECT_TRUE(same_bits(elements(lw), w));
                EXPECT_TRUE(same_bits(elements(lz), z));
            }
        }
    }
}

}  // namespace

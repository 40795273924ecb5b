// SPDX-License-Identifier: MIT
// Digests of the matrix arithmetic: element-wise, products, scalars, reductions, operators.
#include <NMatrix.h>
#include <NVector.h>

#include <detail/team.h>

#include <cstddef>
#include <cstring>

#include "program.h"
#include "support/work_cap.h"

namespace norvalin_bits {

namespace {

/// this = a op b for every way the receiver may be an operand, then a refused shape.
void elementwise(Generator& g, Digest& d, int (NMatrix::*op)(const NMatrix&, const NMatrix&)) {
    for (const Shape& s : kShapes) {
        for (const Kind kind : kKinds) {
            NMatrix a = random_matrix(g, s.m, s.p, kind);
            NMatrix b = random_matrix(g, s.m, s.p, kind);
            NMatrix out = random_matrix(g, s.m, s.p, kind);
            d.integer((out.*op)(a, b));
            d.matrix(out, Nans::Canonical);
            NMatrix x(a), y(b);
            d.integer((x.*op)(x, b));  // receiver as first operand
            d.integer((y.*op)(a, y));  // as second
            d.matrix(x, Nans::Canonical);
            d.matrix(y, Nans::Canonical);
            d.integer((a.*op)(a, a));  // as both
            d.matrix(a, Nans::Canonical);
            d.done();
        }
        NMatrix a = random_matrix(g, s.m, s.p, Kind::Unit);
        NMatrix wrong = random_matrix(g, s.m + 1, s.p, Kind::Unit);
        NMatrix out = random_matrix(g, s.m, s.p, Kind::Unit);
        d.integer((out.*op)(a, wrong));
        d.matrix(out, Nans::Exact);
        d.done();
    }
}

}  // namespace

void add(Generator& g, Digest& d) {
    elementwise(g, d, &NMatrix::Add);
}

void sub(Generator& g, Digest& d) {
    elementwise(g, d, &NMatrix::Sub);
}

void multi(Generator& g, Digest& d) {
    for (const Shape& s : kShapes) {
        for (const Kind kind : kKinds) {
            NMatrix a = random_matrix(g, s.m, s.n, kind);
            NMatrix b = random_matrix(g, s.n, s.p, kind);
            NMatrix out = random_matrix(g, s.m, s.p, kind);
            d.integer(out.Multi(a, b));
            d.matrix(out, Nans::Canonical);
            if (s.m == s.n && s.n == s.p) {
                // The receiver is the first operand: the product is built aside.
                NMatrix c(a);
                d.integer(c.Multi(c, b));
                d.matrix(c, Nans::Canonical);
            }
            d.done();
        }
        NMatrix a = random_matrix(g, s.m, s.n, Kind::Unit);
        NMatrix b = random_matrix(g, s.n + 1, s.p, Kind::Unit);
        NMatrix out = random_matrix(g, s.m, s.p, Kind::Unit);
        d.integer(out.Multi(a, b));
        d.matrix(out, Nans::Exact);
        d.done();
    }
}

/// The threaded product on a shape that crosses the kernel's k-block (256) and row block
/// (96) and gets a team of several threads: the runtime's default team (which
/// OMP_NUM_THREADS sets), 5 threads and one, each digested.
void multi_threads(Generator& g, Digest& d) {
    const Shape s{203, 300, 260};
    for (const Kind kind : {Kind::Unit, Kind::Wide, Kind::Infinity}) {
        NMatrix a = random_matrix(g, s.m, s.n, kind);
        NMatrix b = random_matrix(g, s.n, s.p, kind);
        for (int threads : {0, 5, 1}) {
            NMatrix out = random_matrix(g, s.m, s.p, kind);
            d.integer(out.Multi(a, b, threads));
            d.matrix(out, Nans::Canonical);
        }
        d.done();
    }
}

int& team_faults() {
    static int faults = 0;
    return faults;
}

/// The threaded product on teams of 1 to 16 really formed: the work cap is lowered for the
/// run, which moves no bit, on shapes that cross the k-block and the row block. Every
/// team's result is digested and compared with one thread's bit for bit.
void multi_teams(Generator& g, Digest& d) {
    const Shape shapes[] = {{203, 300, 260}, {97, 513, 17}, {1000, 7, 9}};
    const norvalin_test::LowWorkCap low_cap;
    for (const Shape& s : shapes) {
        for (const Kind kind : {Kind::Unit, Kind::Infinity}) {
            NMatrix a = random_matrix(g, s.m, s.n, kind);
            NMatrix b = random_matrix(g, s.n, s.p, kind);
            NMatrix one = random_matrix(g, s.m, s.p, kind);
            d.integer(one.Multi(a, b, 1));
            d.matrix(one, Nans::Canonical);
            const std::size_t bytes = static_cast<std::size_t>(s.m) * s.p * sizeof(double);
            for (int threads = 2; threads <= 16; ++threads) {
                const int team = Norvalin::kernels::product_team(s.m, s.n, s.p, threads);
                NMatrix out = random_matrix(g, s.m, s.p, kind);
                d.integer(out.Multi(a, b, threads));
                d.integer(team);
                d.matrix(out, Nans::Canonical);
                if (team != threads || std::memcmp(out.data, one.data, bytes) != 0) {
                    ++team_faults();
                }
            }
            d.done();
        }
    }
}

void scalar_product(Generator& g, Digest& d) {
    for (const Shape& s : kShapes) {
        for (const Kind kind : kKinds) {
            NMatrix m = random_matrix(g, s.m, s.p, kind);
            m.Scalar_Product(g.value(kind));
            d.matrix(m, Nans::Canonical);
            d.done();
        }
    }
}

void hadamard(Generator& g, Digest& d) {
    elementwise(g, d, &NMatrix::Hadamard);
}

/// The compound operators, negation and comparison, each also with a refused shape.
void compound_operators(Generator& g, Digest& d) {
    for (const Shape& s : kShapes) {
        for (const Kind kind : kKinds) {
            NMatrix a = random_matrix(g, s.m, s.p, kind);
            NMatrix b = random_matrix(g, s.m, s.p, kind);
            NMatrix wrong = random_matrix(g, s.p + 1, s.p, kind);
            d.integer(a == b);
            d.integer(a != b);
            d.integer(a == NMatrix(a));
            d.integer(a == wrong);
            d.matrix(-a, Nans::Exact);
            d.matrix(a += b, Nans::Canonical);
            d.matrix(a -= b, Nans::Canonical);
            d.matrix(a *= g.value(kind), Nans::Canonical);
            d.matrix(a /= g.value(kind), Nans::Canonical);
            d.matrix(a += wrong, Nans::Canonical);
            d.matrix(a -= wrong, Nans::Canonical);
            d.done();
        }
    }
}

/// Reductions, on matrices and on the vectors of every shape.
void reductions(Generator& g, Digest& d) {
    for (const Shape& s : kShapes) {
        for (const Kind kind : kKinds) {
            NMatrix m = random_matrix(g, s.m, s.p, kind);
            d.value(m.Sum(), Nans::Canonical);
            d.value(m.Trace(), Nans::Canonical);
            d.value(m.Frobenius_Norm(), Nans::Canonical);
            d.value(m.Max_Abs(), Nans::Exact);  // the first NaN, its sign cleared
            d.done();
        }
    }
}

/// The free operator* in both argument orders, which must agree with each other too.
void scalar_operators(Generator& g, Digest& d) {
    for (const Shape& s : kShapes) {
        for (const Kind kind : kKinds) {
            NMatrix m = random_matrix(g, s.m, s.p, kind);
            const double x = g.value(kind);
            d.matrix(x * m, Nans::Canonical);
            d.matrix(m * x, Nans::Canonical);
            d.matrix(m, Nans::Exact);
            d.done();
        }
    }
}

/// The member operators, each with a refused shape whose result is digested too.
void member_operators(Generator& g, Digest& d) {
    for (const Shape& s : kShapes) {
        for (const Kind kind : kKinds) {
            NMatrix a = random_matrix(g, s.m, s.p, kind);
            NMatrix b = random_matrix(g, s.m, s.p, kind);
            NMatrix c = random_matrix(g, s.p, s.n, kind);
            d.matrix(a + b, Nans::Canonical);
            d.matrix(a - b, Nans::Canonical);
            d.matrix(a * c, Nans::Canonical);
            d.done();
        }
        NMatrix a = random_matrix(g, s.m, s.p, Kind::Unit);
        NMatrix wrong = random_matrix(g, s.p + 1, s.p + 1, Kind::Unit);
        d.matrix(a + wrong, Nans::Exact);
        d.matrix(a - wrong, Nans::Exact);
        d.matrix(a * wrong, Nans::Exact);
        d.done();
    }
}

}  // namespace norvalin_bits

// SPDX-License-Identifier: MIT
// Norvalin internal: what the two sources of the decompositions share (NDecompositions.cpp
// and NDecompositions_derived.cpp): the refusal kinds, the staged stores into receivers
// and the thin singular value decomposition on raw arrays. Not installed, not part of
// the public interface.
#ifndef NORVALIN_DECOMPOSITIONS_H
#define NORVALIN_DECOMPOSITIONS_H

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

#include "NMatrix.h"
#include "internal.h"
#include "reports.h"

namespace Norvalin {
namespace decompositions {

/// Why a decomposition was refused.
enum class Failure { None, Shape, NotFinite, NoConvergence };

/// The reports of one function for each failure.
struct Reports {
    const reports::Report& shape;
    const reports::Report& finite;
    const reports::Report& convergence;
};

inline int report(const NMatrix& a, Failure f, const Reports& r) {
    reports::write(a, f == Failure::Shape ? r.shape
                      : f == Failure::NotFinite ? r.finite
                                                : r.convergence);
    return 1;
}

inline std::size_t count_of(int rows, int columns) {
    return static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
}

inline bool finite_elements(const double* v, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isfinite(v[i])) {
            return false;
        }
    }
    return true;
}

/// A receiver's result: its shape, its elements and the buffer it will take when its
/// shape differs, allocated before any receiver is changed.
struct Staged {
    NMatrix& receiver;
    int rows;
    int columns;
    const double* elements;
    std::unique_ptr<double[]> fresh;

    Staged(NMatrix& r, int new_rows, int new_columns, const double* e)
        : receiver(r), rows(new_rows), columns(new_columns), elements(e) {
        if (r.rows != rows || r.columns != columns) {
            fresh.reset(new double[internal::checked_count(rows, columns)]);
        }
    }

    void store() {
        const std::size_t n = count_of(rows, columns);
        if (fresh) {
            std::copy(elements, elements + n, fresh.get());
            if (receiver.owns_data) {
                delete[] receiver.data;
            }
            receiver.data = fresh.release();
            receiver.owns_data = true;
            receiver.rows = rows;
            receiver.columns = columns;
        } else {
            std::copy(elements, elements + n, receiver.data);
        }
    }
};

/// The thin singular value decomposition of a: s (r x 1, descending), and with
/// want_vectors u (m x r) and v (n x r) by rows, r = min(m, n).
struct Thin {
    std::vector<double> s, u, v;
};

/// Thin of the m x n row-major array a (NDecompositions.cpp).
Failure thin_svd(const double* a, int m, int n, bool want_vectors, Thin& out);

}  // namespace decompositions
}  // namespace Norvalin

#endif  // NORVALIN_DECOMPOSITIONS_H

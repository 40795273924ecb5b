// SPDX-License-Identifier: MIT
// Digests of the symmetric eigenproblem at orders that take the reduction's panels and
// several levels of the divide and conquer's merges.
#include <NDecompositions.h>
#include <NMatrix.h>

#include "program.h"

namespace norvalin_bits {

void symmetric_eigen_blocked(Generator& g, Digest& d) {
    for (const int n : {97, 130}) {
        for (const Kind kind : {Kind::Unit, Kind::Wide, Kind::Zeros, Kind::Subnormal,
                                Kind::Huge, Kind::Tiny}) {
            NMatrix a = random_matrix(g, n, n, kind);
            NMatrix values, vectors, alone;
            d.integer(Symmetric_Eigen(values, vectors, a));
            d.matrix(values, Nans::Canonical);
            d.matrix(vectors, Nans::Canonical);
            d.integer(Symmetric_Eigen(alone, a));
            d.matrix(alone, Nans::Canonical);
            d.done();
        }
    }
}

}  // namespace norvalin_bits

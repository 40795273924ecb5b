// SPDX-License-Identifier: MIT
// Norvalin internal: the product's entry (product.h).
#include "product.h"

#include <algorithm>
#include <cstddef>
#include <memory>

#include "arrays.h"
#include "blocked_product.h"
#include "narrow_product.h"
#include "small_product.h"
#include "team.h"
#include "variants.h"

namespace Norvalin {
namespace kernels {

// Shape and storage choose the path, and one kernel then computes the whole product. A negative n
// is clamped to zero first, because the size_t conversions below would turn it into a huge count.
void product(double* out, const double* a, const double* b, Shape shape, int threads) {
    const int m = shape.m;
    const int n = shape.n > 0 ? shape.n : 0;
    const int p = shape.p;
    if (m <= 0 || p <= 0) {
        return;
    }
    if (m <= kSmallDimension && n <= kSmallDimension && p <= kSmallDimension) {
        multiply_small(out, a, b, m, n, p);
        return;
    }
    // The kernel and its granule are chosen as a pair, so change them together. The thin test
    // comes first: a product that is both thin and short takes the thin kernel.
    MultiplyFn kernel = multiply;
    int granule = kTileRows;
    if (p <= kThinColumns) {
        kernel = multiply_thin;
        granule = kThinRowGroup;
    } else if (m <= kShortRows) {
        kernel = multiply_short;
    }
    const int team = team_for_load(product_team(m, n, p, threads));
    const std::size_t rows = static_cast<std::size_t>(m);
    const std::size_t inner = static_cast<std::size_t>(n);
    const std::size_t columns = static_cast<std::size_t>(p);
    // Widened before multiplying: 50000 x 50000 is 2.5e9 elements, beyond a 32-bit int.
    const std::size_t count = rows * columns;
    if (overlaps(out, count, a, rows * inner) || overlaps(out, count, b, inner * columns)) {
        // out is overwritten while the product still reads the operands: build the
        // product aside, then store it.
        std::unique_ptr<double[]> aside(new double[count]);
        // The operands stay intact until this call returns; only then may the copy overwrite them.
        multiply_parallel(kernel, aside.get(), a, b, m, n, p, team, granule);
        std::copy_n(aside.get(), count, out);
        return;
    }
    multiply_parallel(kernel, out, a, b, m, n, p, team, granule);
}

}  // namespace kernels
}  // namespace Norvalin

// SPDX-License-Identifier: MIT
// Norvalin internal: the generic variant (variants.h), compiled for the build's default
// target: the register tile of the blocked product in two-lane vectors, and the scale
// loop.
#include <cstddef>

#include "blocked_product.h"
#include "blocked_update.h"
#include "elementwise.h"
#include "variants.h"

namespace Norvalin {
namespace kernels {

namespace {

// The four columns of a tile are also the length of one step of strip: step k starts at strip + 4
// * k. The vector tiles hold a row in exactly two Pairs, so they work only with the value 4.
constexpr int kGenericWidth = 4;

#if defined(__GNUC__) || defined(__clang__)

/// Two doubles, one SSE2 or NEON register (pairs of scalars on targets without them).
typedef double Pair __attribute__((vector_size(16)));

// Copying through memcpy lets p be any address of a double. Dereferencing it as a Pair would
// presume 16-byte alignment, which out + r * ldc does not have in general.
NORVALIN_ALWAYS_INLINE Pair load_pair(const double* p) {
    Pair v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

NORVALIN_ALWAYS_INLINE void store_pair(double* p, Pair v) {
    __builtin_memcpy(p, &v, sizeof v);
}

/// Generic register tile: Rows x 4 elements of out in 2 * Rows two-lane vectors, written
/// with the compilers' vector types so that every target with 128-bit vectors (SSE2,
/// NEON) keeps the tile in registers and multiplies, then adds, two lanes at a time. a is
/// read as Packed says (a_element).
template <int Rows, bool Packed>
NORVALIN_INLINE_OPTIMISED void tile_generic(double* out, std::size_t ldc, const double* a,
                                            std::size_t lda, const double* strip, int depth,
                                            int width, bool first) {
    // lo[r] holds the running sums of columns 0 and 1 of row r, hi[r] those of columns 2 and 3.
    // They stay here for the whole depth loop, and out is written only once at the end.
    Pair lo[Rows], hi[Rows];
    for (int r = 0; r < Rows; ++r) {
        // A row narrower than four is read through this zeroed array, so nothing beyond its width
        // is touched: width 3 gives {out0, out1, out2, 0.0}. With first set, out is not read at
        // all and may hold anything, and the sums start from +0.0.
        double c[kGenericWidth] = {0.0, 0.0, 0.0, 0.0};
        for (int j = 0; !first && j < width; ++j) {
            c[j] = out[r * ldc + j];
        }
        lo[r] = load_pair(c);
        hi[r] = load_pair(c + 2);
    }
    // k increases for every element, so each sum adds its products in the order of the textbook
    // loop. Reordering or splitting this loop would change the rounding and break the bit equality
    // between variants.
    for (int k = 0; k < depth; ++k) {
        // Four doubles are read per step whatever the width: k = 3 reads strip[12] to strip[15]. A
        // narrow strip must therefore be padded to four columns; the surplus sums are dropped when
        // the rows are stored.
        const Pair b_lo = load_pair(strip + kGenericWidth * k);
        const Pair b_hi = load_pair(strip + kGenericWidth * k + 2);
        for (int r = 0; r < Rows; ++r) {
            const double ar = *a_element<Packed>(a, lda, r, k);
            const Pair av = {ar, ar};
            lo[r] = lo[r] + av * b_lo;
            hi[r] = hi[r] + av * b_hi;
        }
    }
    for (int r = 0; r < Rows; ++r) {
        // Only a full row may be stored as vectors. With width 3 and ldc 3, a second full store
        // would overwrite the first element of the next row, so narrow rows go through c and copy
        // just width elements.
        if (width == kGenericWidth) {
            store_pair(out + r * ldc, lo[r]);
            store_pair(out + r * ldc + 2, hi[r]);
            continue;
        }
        double c[kGenericWidth];
        store_pair(c, lo[r]);
        store_pair(c + 2, hi[r]);
        for (int j = 0; j < width; ++j) {
            out[r * ldc + j] = c[j];
        }
    }
}

/// The generic register tile of the update (blocked_update.h): as tile_generic, starting
/// from the partial sums in work unless `first`, and ending with c = c - sum.
template <int Rows, bool Packed>
NORVALIN_INLINE_OPTIMISED void tile_generic_subtract(double* c, std::size_t ldc, const double* work,
                                                     std::size_t ldw, const double* a,
                                                     std::size_t lda, const double* strip,
                                                     int depth, int width, bool first) {
    // The sums are kept apart from c, which is neither read nor written until the last loop.
    Pair lo[Rows], hi[Rows];
    for (int r = 0; r < Rows; ++r) {
        double w[kGenericWidth] = {0.0, 0.0, 0.0, 0.0};
        // A continued sum comes from work, with its own row distance ldw, because c still holds
        // the values to subtract from. This tile only reads work.
        for (int j = 0; !first && j < width; ++j) {
            w[j] = work[r * ldw + j];
        }
        lo[r] = load_pair(w);
        hi[r] = load_pair(w + 2);
    }
    for (int k = 0; k < depth; ++k) {
        const Pair b_lo = load_pair(strip + kGenericWidth * k);
        const Pair b_hi = load_pair(strip + kGenericWidth * k + 2);
        for (int r = 0; r < Rows; ++r) {
            const double ar = *a_element<Packed>(a, lda, r, k);
            const Pair av = {ar, ar};
            lo[r] = lo[r] + av * b_lo;
            hi[r] = hi[r] + av * b_hi;
        }
    }
    for (int r = 0; r < Rows; ++r) {
        double* cr = c + r * ldc;
        if (width == kGenericWidth) {
            // The finished sum is subtracted once, as if the product had been stored first. With c
            // = 10 and products 2 and 3 this is 10 - (2 + 3), not (10 - 2) - 3, which can round
            // differently.
            store_pair(cr, load_pair(cr) - lo[r]);
            store_pair(cr + 2, load_pair(cr + 2) - hi[r]);
            continue;
        }
        // For a narrow row the sums are spilled here, so that elements of c at or past width are
        // neither read nor written.
        double sum[kGenericWidth];
        store_pair(sum, lo[r]);
        store_pair(sum + 2, hi[r]);
        for (int j = 0; j < width; ++j) {
            cr[j] = cr[j] - sum[j];
        }
    }
}

#else

/// Generic register tile: Rows x 4 elements of out in a local array.
template <int Rows, bool Packed>
NORVALIN_INLINE_OPTIMISED void tile_generic(double* out, std::size_t ldc, const double* a,
                                            std::size_t lda, const double* strip, int depth,
                                            int width, bool first) {
    double c[Rows][kGenericWidth];
    for (int r = 0; r < Rows; ++r) {
        for (int j = 0; j < kGenericWidth; ++j) {
            // Columns at or past width start at 0.0 without reading out: with width 2, c[r][2] and
            // c[r][3] are 0.0. The product loop can then run over all four columns every time.
            c[r][j] = first || j >= width ? 0.0 : out[r * ldc + j];
        }
    }
    for (int k = 0; k < depth; ++k) {
        // The cast comes before the multiplication, so the offset is formed in std::size_t and
        // cannot overflow int.
        const double* bk = strip + static_cast<std::size_t>(k) * kGenericWidth;
        for (int r = 0; r < Rows; ++r) {
            const double ar = *a_element<Packed>(a, lda, r, k);
            for (int j = 0; j < kGenericWidth; ++j) {
                c[r][j] = c[r][j] + ar * bk[j];
            }
        }
    }
    for (int r = 0; r < Rows; ++r) {
        // Only width columns go back; the sums of the padding columns are discarded.
        for (int j = 0; j < width; ++j) {
            out[r * ldc + j] = c[r][j];
        }
    }
}

/// The generic register tile of the update (blocked_update.h) in a local array.
template <int Rows, bool Packed>
NORVALIN_INLINE_OPTIMISED void tile_generic_subtract(double* c, std::size_t ldc, const double* work,
                                                     std::size_t ldw, const double* a,
                                                     std::size_t lda, const double* strip,
                                                     int depth, int width, bool first) {
    double s[Rows][kGenericWidth];
    for (int r = 0; r < Rows; ++r) {
        for (int j = 0; j < kGenericWidth; ++j) {
            // Partial sums resume from work, or from 0.0 when first is set; c is left alone until
            // the sums are complete.
            s[r][j] = first || j >= width ? 0.0 : work[r * ldw + j];
        }
    }
    for (int k = 0; k < depth; ++k) {
        const double* bk = strip + static_cast<std::size_t>(k) * kGenericWidth;
        for (int r = 0; r < Rows; ++r) {
            const double ar = *a_element<Packed>(a, lda, r, k);
            for (int j = 0; j < kGenericWidth; ++j) {
                s[r][j] = s[r][j] + ar * bk[j];
            }
        }
    }
    for (int r = 0; r < Rows; ++r) {
        for (int j = 0; j < width; ++j) {
            // One subtraction per element, after its whole sum, gives the rounding of a separate
            // product followed by c - out.
            c[r * ldc + j] = c[r * ldc + j] - s[r][j];
        }
    }
}

#endif

// The tile as a type, so that multiply_blocked and subtract_blocked can take it as a template
// argument and still choose Rows and Packed themselves. kWidth must equal the number of columns
// the tiles read from strip per step.
struct GenericTile {
    static constexpr int kWidth = kGenericWidth;
    template <int Rows, bool Packed>
    static NORVALIN_ALWAYS_INLINE void run(double* out, std::size_t ldc, const double* a,
                                           std::size_t lda, const double* strip, int depth,
                                           int width, bool first) {
        tile_generic<Rows, Packed>(out, ldc, a, lda, strip, depth, width, first);
    }
    template <int Rows, bool Packed>
    static NORVALIN_ALWAYS_INLINE void run_subtract(double* c, std::size_t ldc, const double* work,
                                                    std::size_t ldw, const double* a,
                                                    std::size_t lda, const double* strip, int depth,
                                                    int width, bool first) {
        tile_generic_subtract<Rows, Packed>(c, ldc, work, ldw, a, lda, strip, depth, width, first);
    }
};

}  // namespace

// The block size decides how often partial sums are stored and picked up again, not the order in
// which products are added.
void multiply_generic_blocked(double* out, const double* a, const double* b, int m, int n, int p,
                              int k_block) {
    multiply_blocked<GenericTile>(out, a, b, m, n, p, k_block);
}

void multiply_generic(double* out, const double* a, const double* b, int m, int n, int p) {
    multiply_blocked<GenericTile>(out, a, b, m, n, p, kMaxKBlock);
}

void subtract_product_generic(double* c, std::size_t ldc, const double* a, std::size_t lda,
                              const double* b, std::size_t ldb, int m, int n, int p, int k_block,
                              double* work) {
    subtract_blocked<GenericTile>(c, ldc, a, lda, b, ldb, m, n, p, k_block, work);
}

void scale_generic(double* v, long long count, double x) {
    scale_loop(v, count, x);
}

}  // namespace kernels
}  // namespace Norvalin

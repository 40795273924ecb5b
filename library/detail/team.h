// SPDX-License-Identifier: MIT
// Norvalin internal: the OpenMP thread team of the product. Not installed, not part of
// the public interface.
//
// Purpose
//   product_team      how many threads an m x n times n x p product is worth.
//   multiply_parallel out = a times b as one variant's MultiplyFn computes it, shared out
//                     among a team, with the bits of one call on the calling thread.
//
// Arguments
//   kernel       a MultiplyFn (variants.h); its preconditions hold for the whole call.
//   out, a, b    row-major and tightly packed, as MultiplyFn.
//   m, n, p      the shape.
//   threads      the most threads the caller allows; 0 or less: the OpenMP runtime's
//                default (omp_get_max_threads).
//   team         the threads to run on; 1 or less: the calling thread only, no team is
//                started.
//
// Refusal
//   None. product_team always returns at least 1.
//
// Order of operations
//   product_team: no more threads than bands of kTileRows rows, and none with less than
//   kMinFlopsPerThread of work (2 m n p in all); 1 when m, n or p is 0 or less.
//   multiply_parallel: the rows are cut into bands of whole register tiles, a few per
//   thread (kBandsPerThread) and at least kRowBlock rows where there are enough; the
//   threads take bands one at a time as they finish their last one, so a thread that
//   loses its processor holds up only its own band. Each band is one call of `kernel`,
//   so every element gets exactly the additions it gets on one thread: the bits depend
//   neither on the team nor on which thread takes a band.
#ifndef NORVALIN_DETAIL_TEAM_H
#define NORVALIN_DETAIL_TEAM_H

#include "variants.h"

namespace Norvalin {
namespace kernels {

/// Least work, in floating-point operations (2 m n p for a product), that product_team
/// gives each thread: about half a millisecond on one core, so that the start of a team
/// and a thread that waits a moment for a processor cost little against the work. Teams
/// for smaller shares of work were faster on an idle machine but stalled for
/// milliseconds on a busy one.
constexpr double kMinFlopsPerThread = 1.6e7;

/// Bands of rows per thread that multiply_parallel aims for (fewer when the bands would
/// get shorter than kRowBlock rows).
constexpr long long kBandsPerThread = 4;

int product_team(int m, int n, int p, int threads);

/// While `flops` is positive, product_team gives each thread at least `flops` of work in
/// place of kMinFlopsPerThread (0 or less: back to it), so that checks form real teams on
/// small products. The cap only decides how many threads share the bands of rows, never
/// what an element adds, so no bit depends on it. Not for use outside tests: it is a
/// process-wide switch.
void set_min_flops_per_thread_for_testing(int flops);

void multiply_parallel(MultiplyFn kernel, double* out, const double* a, const double* b, int m,
                       int n, int p, int team);

}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_TEAM_H

// SPDX-License-Identifier: MIT
// Norvalin internal: the OpenMP thread team of the product. Not installed, not part of
// the public interface.
//
// Purpose
//   product_team      how many threads an m x n times n x p product is worth.
//   team_for_load     how many of them the machine can run now.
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
//   granule      the rows that a band is a multiple of (1 or less: kTileRows); the bits
//                do not depend on it.
//
// Refusal
//   None. product_team always returns at least 1.
//
// Order of operations
//   product_team: no more threads than bands of kTileRows rows, and none with less than
//   kMinFlopsPerThread of work (2 m n p in all); 1 when m, n or p is 0 or less.
//   team_for_load: no more threads than free_processors (processors.h) finds, counting
//   the workers of the last team multiply_parallel ran on as this process's own.
//   multiply_parallel: the rows are cut into bands of whole granules (`granule` rows: the
//   kernel's register tile or row group), a few per thread (kBandsPerThread) and at least
//   kMinBandRows rows where there are enough. The bands are handed out one at a time
//   from a shared counter as threads finish their last one, so a thread that loses its
//   processor holds up only its own band, and a thread that starts late finds the others
//   already taken. Each band is one call of `kernel`, so every element gets exactly the
//   additions it gets on one thread: the bits depend neither on the team nor on which
//   thread takes a band.
#ifndef NORVALIN_DETAIL_TEAM_H
#define NORVALIN_DETAIL_TEAM_H

#include "variants.h"

namespace Norvalin {
namespace kernels {

/// Least work, in floating-point operations (2 m n p for a product), that product_team
/// gives each thread: about a tenth of a millisecond on one core, some twenty times the
/// cost of waking a team, so that a team of any size is faster than the calling thread
/// alone. A team that small can afford a thread that waits for a processor because the
/// bands are handed out as threads come (multiply_parallel).
constexpr double kMinFlopsPerThread = 2.0e6;

/// Fewest rows of a band where the rows suffice: a band packs every strip of b it
/// multiplies, and below this the packing costs more than a tenth of the band's work.
constexpr long long kMinBandRows = 24;

/// Bands of rows per thread that multiply_parallel aims for (fewer when the bands would
/// get shorter than kMinBandRows rows).
constexpr long long kBandsPerThread = 4;

int product_team(int m, int n, int p, int threads);

/// `team` cut to the processors that other work leaves free (processors.h), at least 1;
/// `team` itself while the test switch below is set, so that checks form their teams.
/// The cut only decides how many threads share the bands, never a bit.
int team_for_load(int team);

/// While `flops` is positive, product_team gives each thread at least `flops` of work in
/// place of kMinFlopsPerThread (0 or less: back to it), and team_for_load cuts no team,
/// so that checks form real teams on small products and on a busy machine. Both only
/// decide how many threads share the bands of rows, never what an element adds, so no
/// bit depends on them. Not for use outside tests: it is a
/// process-wide switch.
void set_min_flops_per_thread_for_testing(int flops);

void multiply_parallel(MultiplyFn kernel, double* out, const double* a, const double* b, int m,
                       int n, int p, int team, int granule = 0);

}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_TEAM_H

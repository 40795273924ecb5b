// SPDX-License-Identifier: MIT
// Norvalin internal: how many processors the other work on the machine leaves free at
// this moment. Not installed, not part of the public interface.
//
// Purpose
//   free_processors  the processors of this process (omp_get_num_procs) less the threads
//                    that the scheduler has ready to run elsewhere, so that a team does
//                    not wait at its barrier for processors that other processes hold.
//
// Arguments
//   own  threads of this process that may be among those ready to run besides the
//        calling thread: the workers of its last team, which spin for a while after it
//        ends (0 or less: none).
//
// Refusal
//   None: where the count cannot be read (no /proc/loadavg, any error), every processor
//   counts as free. Nothing is allocated or thrown.
//
// Order of operations
//   No arithmetic on elements. Linux: the fourth field of /proc/loadavg ("running/total"),
//   read with open and read into a buffer on the stack. Elsewhere: omp_get_num_procs.
//   Returns at least 1.
#ifndef NORVALIN_DETAIL_PROCESSORS_H
#define NORVALIN_DETAIL_PROCESSORS_H

namespace Norvalin {
namespace kernels {

int free_processors(int own);

}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_PROCESSORS_H

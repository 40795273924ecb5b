// SPDX-License-Identifier: MIT
// Norvalin internal: the scaling of the solvers' operands into the safe range, in the
// manner of LAPACK's dgels (its anrm and bnrm, smlnum and bignum). Not installed, not
// part of the public interface.
//
// Purpose
//   safe_range_exponent   the e for which v times 2^e lies within the safe range, so
//                         that no factorisation of it over- or underflows where the
//                         original operands would: e = 0 for every v already inside it.
//   scale_by_power_of_two v = v times 2^e.
//   A solver scales its working copies by their exponents before it factorises them,
//   and its result by the matching power of two after, exactly as LAPACK scales A and B
//   and then X. The scale is a power of two, so it is exact wherever the scaled values
//   are normal doubles: an operand that needs no scaling keeps its bits, and one that
//   is scaled gets the bits the unscaled computation would have had, had nothing left
//   the range of the normal doubles.
//
// Arguments
//   v, count  an array of count elements (0: none).
//   e         a power of two, -1074 < e < 1024 (safe_range_exponent gives -54 < e < 105).
//
// Refusal
//   None.
//
// Order of operations
//   safe_range_exponent: the largest |v[i]| in increasing i (LAPACK's dlange 'M'). With
//   smlnum = 2^-970 (the safe minimum 2^-1022 over the precision 2^-52) and bignum =
//   1 / smlnum = 2^970: e = 0 when that largest is 0, NaN (any element NaN), infinite,
//   or within [smlnum, bignum]; else e = ilogb(smlnum) - ilogb(largest) when it is below
//   smlnum and ilogb(bignum) - ilogb(largest) when it is above bignum, so that it lands
//   in [2^-970, 2^-969) or [2^970, 2^971).
//   scale_by_power_of_two: nothing when e is 0; else v[i] = v[i] * 2^e in increasing i,
//   one IEEE multiplication each.
#ifndef NORVALIN_DETAIL_SAFE_RANGE_H
#define NORVALIN_DETAIL_SAFE_RANGE_H

#include <cstddef>

namespace Norvalin {
namespace kernels {

int safe_range_exponent(const double* v, std::size_t count);
void scale_by_power_of_two(double* v, std::size_t count, int e);

}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_SAFE_RANGE_H

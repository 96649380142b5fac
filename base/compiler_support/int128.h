// base/compiler_support/int128.cpp and int128_float.cpp: the routines that
// clang calls on X64 and AArch64 for what it does not inline of __int128:
// division and remainder (__udivti3, __umodti3, __divti3, __modti3) and the
// conversions to and from floating point (__floatuntidf, __floattidf,
// __floatuntisf, __floattisf, __fixunsdfti, __fixdfti, __fixunssfti,
// __fixsfti). Written from 64-bit operations, which both machines have; the
// host tests check them against the host's own __int128 arithmetic.
#pragma once

#include "base/compiler_support/wide_division.h"
#include "uefi/arch.h"
#include "uefi/types.h"

#if defined(RT_ARCH_X64) || defined(RT_ARCH_AA64)

namespace rt {

using UINT128 = unsigned __int128;
using INT128 = __int128;

using UnsignedQuotient128 = DivisionResult<UINT128>;
using SignedQuotient128 = DivisionResult<INT128>;

// Dividend / Divisor and Dividend % Divisor, for a divisor other than 0 (as in
// C, division by zero is undefined). A signed quotient rounds toward zero, a
// remainder has the dividend's sign; INT128_MIN / -1 wraps to INT128_MIN.
UnsignedQuotient128 DivideUnsigned128(UINT128 Dividend, UINT128 Divisor);
SignedQuotient128 DivideSigned128(INT128 Dividend, INT128 Divisor);

// Conversions, rounded to nearest (ties to even) into floating point, toward
// zero out of it. A value out of the integer's range (undefined in C)
// saturates, NaN gives 0.
double UnsignedToDouble128(UINT128 Value);
double SignedToDouble128(INT128 Value);
float UnsignedToFloat128(UINT128 Value);
float SignedToFloat128(INT128 Value);
UINT128 DoubleToUnsigned128(double Value);
INT128 DoubleToSigned128(double Value);

}  // namespace rt

#endif

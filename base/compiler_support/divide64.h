// base/compiler_support/divide64.cpp: 64-bit division from 64-by-32-bit
// hardware steps, the algorithm beneath the IA32 helpers that the compiler
// calls for 64-bit '/' and '%' (ia32_arith.cpp). Written for the x86 machines,
// where the host tests check it against the host's own division.
#pragma once

#include "uefi/arch.h"
#include "base/compiler_support/wide_division.h"
#include "uefi/types.h"

#if defined(RT_ARCH_IA32) || defined(RT_ARCH_X64)

namespace rt {

using UnsignedQuotient64 = DivisionResult<uint64_t>;
using SignedQuotient64 = DivisionResult<int64_t>;

// Dividend / Divisor and Dividend % Divisor, as C gives them: the quotient
// rounded toward zero, the remainder with the dividend's sign. A zero divisor
// faults as the hardware division does; INT64_MIN / -1 gives INT64_MIN.
UnsignedQuotient64 DivideUnsigned64(UINT64 Dividend, UINT64 Divisor);
SignedQuotient64 DivideSigned64(INT64 Dividend, INT64 Divisor);

}  // namespace rt

#endif

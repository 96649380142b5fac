#include "base/compiler_support/divide64.h"

#if defined(RT_ARCH_IA32) || defined(RT_ARCH_X64)

namespace rt {

namespace {

// (High:Low) / Divisor in one hardware step; High < Divisor, so the quotient
// fits in 32 bits. Nothing here may be a 64-bit '/' or '%': on IA32 the
// compiler would turn it into a call of the helper that this code is.
UINT32 DivideStep(UINT32 High, UINT32 Low, UINT32 Divisor, UINT32* Rest) {
  UINT32 Quotient;
  __asm__("divl %[divisor]"
          : "=a"(Quotient), "=d"(*Rest)
          : "a"(Low), "d"(High), [divisor] "rm"(Divisor)
          : "cc");
  return Quotient;
}

}  // namespace

UnsignedQuotient64 DivideUnsigned64(UINT64 Dividend, UINT64 Divisor) {
  return DivideWide<uint64_t, UINT32, DivideStep>(Dividend, Divisor);
}

SignedQuotient64 DivideSigned64(INT64 Dividend, INT64 Divisor) {
  return DivideWideSigned<int64_t, uint64_t, UINT32, DivideStep>(Dividend, Divisor);
}

}  // namespace rt

#endif

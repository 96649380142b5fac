#include "base/compiler_support/divide64.h"

#if defined(RT_ARCH_IA32) || defined(RT_ARCH_X64)

namespace rt {

namespace {

// (High:Low) / Divisor in one hardware step; High < Divisor, so the quotient
// fits in 32 bits. Nothing here may be a 64-bit '/' or '%': on IA32 the
// compiler would turn it into a call of the helper that this code is.
inline UINT32 DivideStep(UINT32 High, UINT32 Low, UINT32 Divisor, UINT32* Rest) {
  UINT32 Quotient;
  __asm__("divl %[divisor]"
          : "=a"(Quotient), "=d"(*Rest)
          : "a"(Low), "d"(High), [divisor] "rm"(Divisor)
          : "cc");
  return Quotient;
}

}  // namespace

UnsignedQuotient64 DivideUnsigned64(UINT64 Dividend, UINT64 Divisor) {
  UINT32 DivisorHigh = UINT32(Divisor >> 32);
  if (DivisorHigh == 0) {
    // Two steps: the high word alone, then the rest of it with the low word.
    UINT32 Small = UINT32(Divisor);
    UINT32 High = UINT32(Dividend >> 32);
    UINT32 Rest;
    UINT32 QuotientHigh = DivideStep(0, High, Small, &Rest);
    UINT32 QuotientLow = DivideStep(Rest, UINT32(Dividend), Small, &Rest);
    return {(UINT64(QuotientHigh) << 32) | QuotientLow, Rest};
  }
  // The divisor's top 32 bits, normalised, divide half the dividend (so the
  // step cannot overflow); the estimate is then at most one too large or one
  // too small, which one subtraction and one comparison settle.
  int Shift = __builtin_clz(DivisorHigh);
  UINT32 Top = UINT32((Divisor << Shift) >> 32);
  UINT64 Half = Dividend >> 1;
  UINT32 Rest;
  UINT32 Estimate = DivideStep(UINT32(Half >> 32), UINT32(Half), Top, &Rest);
  UINT64 Quotient = (UINT64(Estimate) << Shift) >> 31;
  if (Quotient != 0) --Quotient;
  UINT64 Remainder = Dividend - Quotient * Divisor;
  if (Remainder >= Divisor) {
    ++Quotient;
    Remainder -= Divisor;
  }
  return {Quotient, Remainder};
}

SignedQuotient64 DivideSigned64(INT64 Dividend, INT64 Divisor) {
  UINT64 DividendMagnitude = Dividend < 0 ? 0 - UINT64(Dividend) : UINT64(Dividend);
  UINT64 DivisorMagnitude = Divisor < 0 ? 0 - UINT64(Divisor) : UINT64(Divisor);
  UnsignedQuotient64 Magnitude = DivideUnsigned64(DividendMagnitude, DivisorMagnitude);
  UINT64 Quotient = (Dividend < 0) != (Divisor < 0) ? 0 - Magnitude.Quotient : Magnitude.Quotient;
  UINT64 Remainder = Dividend < 0 ? 0 - Magnitude.Remainder : Magnitude.Remainder;
  return {INT64(Quotient), INT64(Remainder)};
}

}  // namespace rt

#endif

#include "base/compiler_support/int128.h"

#if defined(RT_ARCH_X64) || defined(RT_ARCH_AA64)

namespace rt {

namespace {

// (High:Low) / Divisor with High < Divisor, so the quotient fits in 64 bits:
// long division in 32-bit digits, each estimated from the normalised
// divisor's top digit and corrected (at most twice) by the next one.
UINT64 DivideStep(UINT64 High, UINT64 Low, UINT64 Divisor, UINT64* Rest) {
  constexpr UINT64 Base = UINT64(1) << 32;
  int Shift = __builtin_clzll(Divisor);
  Divisor <<= Shift;
  UINT64 DivisorHigh = Divisor >> 32, DivisorLow = Divisor & (Base - 1);
  UINT64 Upper = (High << Shift) | (Shift == 0 ? 0 : Low >> (64 - Shift));
  UINT64 Lower = Low << Shift;
  UINT64 Digits[2] = {Lower >> 32, Lower & (Base - 1)};
  UINT64 Quotient[2];
  for (int Index = 0; Index < 2; ++Index) {
    UINT64 Estimate = Upper / DivisorHigh;
    UINT64 Over = Upper - Estimate * DivisorHigh;
    while (Estimate >= Base || Estimate * DivisorLow > ((Over << 32) | Digits[Index])) {
      --Estimate;
      Over += DivisorHigh;
      if (Over >= Base) break;
    }
    Upper = (Upper << 32) + Digits[Index] - Estimate * Divisor;
    Quotient[Index] = Estimate;
  }
  *Rest = Upper >> Shift;
  return (Quotient[0] << 32) | Quotient[1];
}

}  // namespace

UnsignedQuotient128 DivideUnsigned128(UINT128 Dividend, UINT128 Divisor) {
  return DivideWide<UINT128, uint64_t, DivideStep>(Dividend, Divisor);
}

SignedQuotient128 DivideSigned128(INT128 Dividend, INT128 Divisor) {
  return DivideWideSigned<INT128, UINT128, uint64_t, DivideStep>(Dividend, Divisor);
}

}  // namespace rt

#endif

// The quotient is truncated toward zero, as C's division is, and the
// remainder takes the numerator's sign.
#include "libc/stdlib/integer_arithmetic.h"

#include "base/base.h"
#include "uefi/arch.h"

namespace rt {
namespace {

#if defined(RT_ARCH_IA32)
// IA32 divides at most 64 by 32 bits, and the runtime links no compiler helper
// for more: a 32-bit divisor takes base's two hardware divisions, a wider one
// (whose quotient has at most 32 bits) shift and subtract.
unsigned long long divide(unsigned long long numerator, unsigned long long denominator,
                          unsigned long long& remainder) {
  if ((denominator >> 32) == 0) {
    UINT32 rest = 0;
    const unsigned long long quotient = DivU64x32Remainder(numerator, UINT32(denominator), &rest);
    remainder = rest;
    return quotient;
  }
  unsigned long long quotient = 0, rest = numerator >> 32;
  for (int bit = 31; bit >= 0; --bit) {
    // A bit shifted out of the top makes the rest exceed any denominator.
    const bool carry = (rest >> 63) != 0;
    rest = rest << 1 | ((numerator >> bit) & 1);
    if (carry || rest >= denominator) {
      rest -= denominator;
      quotient |= 1ull << bit;
    }
  }
  remainder = rest;
  return quotient;
}
#endif

}  // namespace

int abs(int value) { return value < 0 ? -value : value; }
long labs(long value) { return value < 0 ? -value : value; }
long long llabs(long long value) { return value < 0 ? -value : value; }

div_t div(int numerator, int denominator) { return {numerator / denominator, numerator % denominator}; }

ldiv_t ldiv(long numerator, long denominator) { return {numerator / denominator, numerator % denominator}; }

lldiv_t lldiv(long long numerator, long long denominator) {
#if defined(RT_ARCH_IA32)
  const unsigned long long top = numerator < 0 ? 0 - (unsigned long long)numerator : numerator;
  const unsigned long long bottom = denominator < 0 ? 0 - (unsigned long long)denominator : denominator;
  unsigned long long rest = 0;
  const unsigned long long quotient = divide(top, bottom, rest);
  return {(long long)((numerator < 0) != (denominator < 0) ? 0 - quotient : quotient),
          (long long)(numerator < 0 ? 0 - rest : rest)};
#else
  return {numerator / denominator, numerator % denominator};
#endif
}

}  // namespace rt

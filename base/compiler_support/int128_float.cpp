// The __int128 conversions to and from floating point (int128.h), and the C
// names under which the compiler calls the __int128 routines: compiled with
// the floating-point unit, since the X64 convention of these routines returns
// a 128-bit integer in xmm0.
#include "base/compiler_support/int128.h"

#if defined(RT_ARCH_X64) || defined(RT_ARCH_AA64)

namespace rt {

namespace {

// 2^Exponent, for 0 <= Exponent <= 1023.
double PowerOfTwo(int Exponent) {
  UINT64 Bits = UINT64(1023 + Exponent) << 52;
  double Value;
  __builtin_memcpy(&Value, &Bits, sizeof(Value));
  return Value;
}

// Value as Top * 2^Scale with Top's 64 bits: those below it folded into Top's
// lowest bit, which lies below every rounding position of a float or a double,
// so that rounding Top rounds Value, once.
UINT64 Narrowed(UINT128 Value, int* Scale) {
  UINT64 High = UINT64(Value >> 64);
  *Scale = High == 0 ? 0 : 64 - __builtin_clzll(High);
  if (*Scale == 0) return UINT64(Value);
  UINT128 Dropped = Value & ((UINT128(1) << *Scale) - 1);
  return UINT64(Value >> *Scale) | (Dropped != 0 ? 1 : 0);
}

}  // namespace

double UnsignedToDouble128(UINT128 Value) {
  int Scale;
  UINT64 Top = Narrowed(Value, &Scale);
  return double(Top) * PowerOfTwo(Scale);
}

float UnsignedToFloat128(UINT128 Value) {
  int Scale;
  UINT64 Top = Narrowed(Value, &Scale);
  return float(Top) * float(PowerOfTwo(Scale));
}

double SignedToDouble128(INT128 Value) {
  double Magnitude = UnsignedToDouble128(Value < 0 ? 0 - UINT128(Value) : UINT128(Value));
  return Value < 0 ? -Magnitude : Magnitude;
}

float SignedToFloat128(INT128 Value) {
  float Magnitude = UnsignedToFloat128(Value < 0 ? 0 - UINT128(Value) : UINT128(Value));
  return Value < 0 ? -Magnitude : Magnitude;
}

// The integer part of a double: its 53-bit significand shifted into place.
UINT128 DoubleToUnsigned128(double Value) {
  if (!(Value >= 1.0)) return 0;  // NaN and negative values too
  if (Value >= 340282366920938463463374607431768211456.0) return ~UINT128(0);
  if (Value < 18446744073709551616.0) return UINT64(Value);
  UINT64 Bits;
  __builtin_memcpy(&Bits, &Value, sizeof(Bits));
  int Exponent = int(Bits >> 52) - 1075;
  UINT64 Significand = (Bits & ((UINT64(1) << 52) - 1)) | (UINT64(1) << 52);
  return UINT128(Significand) << Exponent;
}

INT128 DoubleToSigned128(double Value) {
  constexpr double Limit = 170141183460469231731687303715884105728.0;  // 2^127
  if (Value != Value) return 0;
  if (Value >= Limit) return INT128(~UINT128(0) >> 1);
  if (Value <= -Limit) return INT128(UINT128(1) << 127);
  UINT128 Magnitude = DoubleToUnsigned128(Value < 0 ? -Value : Value);
  return Value < 0 ? INT128(0 - Magnitude) : INT128(Magnitude);
}

}  // namespace rt

#if defined(RT_IMAGE_BUILD)
// The names the compiler calls; a float converts to double exactly.
extern "C" {
rt::UINT128 __udivti3(rt::UINT128 A, rt::UINT128 B) { return rt::DivideUnsigned128(A, B).Quotient; }
rt::UINT128 __umodti3(rt::UINT128 A, rt::UINT128 B) { return rt::DivideUnsigned128(A, B).Remainder; }
rt::INT128 __divti3(rt::INT128 A, rt::INT128 B) { return rt::DivideSigned128(A, B).Quotient; }
rt::INT128 __modti3(rt::INT128 A, rt::INT128 B) { return rt::DivideSigned128(A, B).Remainder; }
double __floatuntidf(rt::UINT128 Value) { return rt::UnsignedToDouble128(Value); }
double __floattidf(rt::INT128 Value) { return rt::SignedToDouble128(Value); }
float __floatuntisf(rt::UINT128 Value) { return rt::UnsignedToFloat128(Value); }
float __floattisf(rt::INT128 Value) { return rt::SignedToFloat128(Value); }
rt::UINT128 __fixunsdfti(double Value) { return rt::DoubleToUnsigned128(Value); }
rt::INT128 __fixdfti(double Value) { return rt::DoubleToSigned128(Value); }
rt::UINT128 __fixunssfti(float Value) { return rt::DoubleToUnsigned128(Value); }
rt::INT128 __fixsfti(float Value) { return rt::DoubleToSigned128(Value); }
}
#endif

#endif

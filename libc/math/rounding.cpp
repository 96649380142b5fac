#include "libc/math/rounding.h"

#include "libc/math/fenv.h"
#include "libc/math/float_bits.h"
#include "libc/math/math_error.h"

namespace rt {

namespace {

// The rounding of round(): to nearest, halves away from zero; the other
// directions are the FE_ values.
constexpr int HalfAway = -1;

// Whether the integral value below |x| (of fraction part `fraction` out of
// one unit of `unit`) rounds away from zero in `direction`.
template <class T>
bool rounds_away(FloatBits<T> fraction, FloatBits<T> unit, bool odd, bool negative, int direction) {
  FloatBits<T> half = unit >> 1;
  switch (direction) {
    case HalfAway:
      return fraction >= half;
    case FE_TONEAREST:
      return fraction > half || (fraction == half && odd);
    case FE_UPWARD:
      return !negative;
    case FE_DOWNWARD:
      return negative;
    default:
      return false;
  }
}

// x rounded to an integral value in `direction`, by its bits alone, so that
// nothing is raised.
template <class T>
T round_integral(T x, int direction) {
  using Format = FloatFormat<T>;
  int exponent = biased_exponent(x) - Format::Bias;
  if (exponent >= Format::MantissaBits) return is_nan(x) ? x + x : x;
  FloatBits<T> bits = to_bits(x);
  bool negative = sign_of(x);
  if (exponent < 0) {
    if ((bits & ~FloatFormat<T>::SignBit) == 0) return x;
    FloatBits<T> unit = FloatBits<T>(1) << Format::MantissaBits;
    FloatBits<T> fraction = (bits & FloatFormat<T>::MantissaMask) | unit;
    if (exponent < -1) fraction = 1;  // below one half: only its being non-zero counts
    bool away = rounds_away<T>(fraction, unit << 1, false, negative, direction);
    return from_bits<T>((bits & FloatFormat<T>::SignBit) | (away ? to_bits(T(1)) : 0));
  }
  FloatBits<T> mask = FloatFormat<T>::MantissaMask >> exponent;
  FloatBits<T> fraction = bits & mask;
  if (fraction == 0) return x;
  FloatBits<T> unit = mask + 1;
  bool away = rounds_away<T>(fraction, unit, (bits & unit) != 0, negative, direction);
  bits &= ~mask;
  return from_bits<T>(away ? bits + unit : bits);
}

// A double rounded toward zero by clearing its fraction bits, then down
// (Direction < 0) or up (> 0) by one where that moved it the wrong way: the
// step is exact, and nothing is raised; fewer integer operations than
// round_integral, which IA32 does in pairs.
template <int Direction>
double round_directed(double x) {
  int exponent = biased_exponent(x) - 1023;
  if (exponent >= 52) return is_nan(x) ? x + x : x;
  double t = exponent < 0 ? copy_sign(0.0, x) : from_bits<double>(to_bits(x) & ~(FloatFormat<double>::MantissaMask >> exponent));
  if (Direction < 0 && x < t) t -= 1;
  if (Direction > 0 && x > t) t += 1;
  return t;
}

// rint: in the current direction, raising inexact when x was not integral.
// Adding and taking away 2^52 (2^23 for float) rounds so on the unit itself:
// the sum has no fraction bits left. The sign restores -0.
template <class T>
T round_current(T x) {
  constexpr T Big = T(FloatBits<T>(1) << FloatFormat<T>::MantissaBits);
  T magnitude = abs_value(x);
  if (!(magnitude < Big)) return x + 0;  // integral, infinite or NaN (quieted)
  T big = copy_sign(Big, x);
  return copy_sign((x + big) - big, x);
}

// An integral value as I; invalid raised and errno EDOM when it does not fit.
template <class I, class T>
I to_integer(T integral) {
  using Format = FloatFormat<T>;
  constexpr int Bits = int(sizeof(I) * 8);
  int exponent = biased_exponent(integral) - Format::Bias;
  bool negative = sign_of(integral);
  if (exponent < 0) return 0;
  unsigned long long magnitude = 0;
  if (exponent < Bits - 1 || (exponent == Bits - 1 && negative)) {
    unsigned long long mantissa = (to_bits(integral) & FloatFormat<T>::MantissaMask) | (FloatBits<T>(1) << Format::MantissaBits);
    magnitude = exponent >= Format::MantissaBits ? mantissa << (exponent - Format::MantissaBits)
                                                 : mantissa >> (Format::MantissaBits - exponent);
  }
  unsigned long long limit = (1ull << (Bits - 1)) - (negative ? 0 : 1);
  if (magnitude == 0 || magnitude > limit) {
    (void)math_domain_error<T>();
    return I(1ull << (Bits - 1));
  }
  return negative ? I(0 - magnitude) : I(magnitude);
}

}  // namespace

double ceil(double x) { return round_directed<1>(x); }
float ceilf(float x) { return round_integral(x, FE_UPWARD); }
long double ceill(long double x) { return ceil(double(x)); }
double floor(double x) { return round_directed<-1>(x); }
float floorf(float x) { return round_integral(x, FE_DOWNWARD); }
long double floorl(long double x) { return floor(double(x)); }
double trunc(double x) { return round_directed<0>(x); }
float truncf(float x) { return round_integral(x, FE_TOWARDZERO); }
long double truncl(long double x) { return trunc(double(x)); }
double round(double x) { return round_integral(x, HalfAway); }
float roundf(float x) { return round_integral(x, HalfAway); }
long double roundl(long double x) { return round(double(x)); }
long lround(double x) { return to_integer<long>(round(x)); }
long lroundf(float x) { return to_integer<long>(roundf(x)); }
long lroundl(long double x) { return lround(double(x)); }
long long llround(double x) { return to_integer<long long>(round(x)); }
long long llroundf(float x) { return to_integer<long long>(roundf(x)); }
long long llroundl(long double x) { return llround(double(x)); }
double rint(double x) { return round_current(x); }
float rintf(float x) { return round_current(x); }
long double rintl(long double x) { return rint(double(x)); }
long lrint(double x) { return to_integer<long>(rint(x)); }
long lrintf(float x) { return to_integer<long>(rintf(x)); }
long lrintl(long double x) { return lrint(double(x)); }
long long llrint(double x) { return to_integer<long long>(rint(x)); }
long long llrintf(float x) { return to_integer<long long>(rintf(x)); }
long long llrintl(long double x) { return llrint(double(x)); }
double nearbyint(double x) { return round_integral(x, fegetround()); }
float nearbyintf(float x) { return round_integral(x, fegetround()); }
long double nearbyintl(long double x) { return nearbyint(double(x)); }

}  // namespace rt

#include "libc/math/inverse_trig.h"

#include "libc/math/atan_tables.h"
#include "libc/math/double_double.h"
#include "libc/math/float_kernels.h"
#include "libc/math/manipulate.h"
#include "libc/math/math_error.h"
#include "libc/math/sqrt.h"
#include "libc/math/trig_tables.h"

namespace rt {

namespace {

constexpr DoubleDouble HalfPi{PiOver2High, PiOver2Low};
constexpr DoubleDouble Pi{PiHigh, PiLow};

// atan t for t in [0, 1]: atan c + atan u, c = i/16 the nearest table
// point, u = (t - c) / (1 + t c) within 1/32, where the Taylor series to
// u^13 leaves less than 2^-60 of u.
DoubleDouble atan_unit(DoubleDouble t) {
  int i = int(t.hi * 16 + 0.5);
  double c = i * 0.0625;
  DoubleDouble difference = two_sum(t.hi, -c);
  DoubleDouble n = fast_two_sum(difference.hi, difference.lo + t.lo);
  DoubleDouble p = two_product(t.hi, c);
  DoubleDouble d = two_sum(1.0, p.hi);
  DoubleDouble u = dd_divide(n, fast_two_sum(d.hi, d.lo + p.lo + t.lo * c));
  double z = u.hi * u.hi;
  double series = u.hi * z *
                  (-0x1.5555555555555p-2 + z * (0x1.999999999999ap-3 + z * (-0x1.2492492492492p-3 +
                  z * (0x1.c71c71c71c71cp-4 + z * (-0x1.745d1745d1746p-4 + z * 0x1.3b13b13b13b14p-4)))));
  DoubleDouble s = two_sum(AtanTable[2 * i], u.hi);
  return fast_two_sum(s.hi, s.lo + AtanTable[2 * i + 1] + u.lo + series);
}

// atan(n / d) for n, d >= 0, not both zero: above one, pi/2 less the atan
// of the inverse.
DoubleDouble atan_ratio(DoubleDouble n, DoubleDouble d) {
  if (n.hi > d.hi) return dd_add(HalfPi, dd_negate(atan_unit(dd_divide(d, n))));
  return atan_unit(dd_divide(n, d));
}

double rounded(DoubleDouble a, bool negative) { return negative ? -(a.hi + a.lo) : a.hi + a.lo; }

// sqrt(1 - a^2) for a in [0, 1], in two parts.
DoubleDouble cosine_of_arcsine(double a) {
  DoubleDouble square = two_product(a, a);
  DoubleDouble w = two_sum(1.0, -square.hi);
  w = fast_two_sum(w.hi, w.lo - square.lo);
  double s = sqrt(w.hi);
  if (s == 0) return {0, 0};
  DoubleDouble ss = two_product(s, s);
  return fast_two_sum(s, (((w.hi - ss.hi) - ss.lo) + w.lo) / (2 * s));
}

// The Annex F values of atan2 where y or x is zero, infinite or NaN.
bool atan2_special(double y, double x, double& result) {
  bool y_infinite = abs_value(y) == __builtin_inf(), x_infinite = abs_value(x) == __builtin_inf();
  double angle;
  if (is_nan(x) || is_nan(y)) {
    result = x + y;
    return true;
  } else if (y == 0 || (x_infinite && !y_infinite)) {
    angle = sign_of(x) ? PiHigh : 0;
  } else if (x == 0 || (y_infinite && !x_infinite)) {
    angle = PiOver2High;
  } else if (x_infinite) {
    angle = sign_of(x) ? 0x1.2d97c7f3321d2p+1 : 0x1.921fb54442d18p-1;  // 3 pi/4 or pi/4
  } else {
    return false;
  }
  result = sign_of(y) ? -angle : angle;
  return true;
}

}  // namespace

double atan(double x) {
  if (is_nan(x)) return x + x;
  double a = abs_value(x);
  if (a < 0x1p-27) return x;
  if (a > 0x1p60) return sign_of(x) ? -PiOver2High : PiOver2High;
  return rounded(atan_ratio({a, 0}, {1, 0}), sign_of(x));
}

float atanf(float x) { return odd_float_form<float_atan>(x, 0x1p-12f, __builtin_inff(), atan); }
long double atanl(long double x) { return atan(double(x)); }

// Both scaled by x's power of two, so that the quotient neither overflows nor
// underflows where it matters; beyond 2^-60 of x, y/x is all of it.
double atan2(double y, double x) {
  double result;
  if (atan2_special(y, x, result)) return result;
  int shift = -ilogb(x);
  double ay = abs_value(y), ax = abs_value(x);
  if (ilogb(ay) + shift < -60 && x > 0) return y / x;
  ay = scalbn(ay, shift);
  ax = scalbn(ax, shift);
  DoubleDouble angle = ay > 0x1p60 ? HalfPi : atan_ratio({ay, 0}, {ax, 0});
  if (sign_of(x)) angle = dd_add(Pi, dd_negate(angle));
  return rounded(angle, sign_of(y));
}

// Finite non-zero operands whose angle is a normal float: the quotient of
// the two floats is within 2^-53 in double, and pi less the angle does not
// cancel.
float atan2f(float y, float x) {
  if (is_finite(x) && is_finite(y) && x != 0 && y != 0) {
    double angle = float_atan(abs_value(double(y)) / abs_value(double(x)));
    if (sign_of(x)) angle = FloatPi - angle;
    if (angle >= 0x1p-126 && !float_rounding_unclear(angle)) return float(sign_of(y) ? -angle : angle);
  }
  return float(atan2(y, x));
}
long double atan2l(long double y, long double x) { return atan2(double(y), double(x)); }

double asin(double x) {
  if (is_nan(x)) return x + x;
  double a = abs_value(x);
  if (a > 1) return math_domain_error<double>();
  if (a < 0x1p-27) return x;
  return rounded(atan_ratio({a, 0}, cosine_of_arcsine(a)), sign_of(x));
}

// asin x = atan(|x| / sqrt(1 - x^2)).
float asinf(float x) {
  float a = abs_value(x);
  if (a >= 0x1p-12f && a < 1) {
    double y = float_atan(a / float_cosine_of_asin(a));
    if (!float_rounding_unclear(y)) return float(sign_of(x) ? -y : y);
  }
  return float(asin(x));
}
long double asinl(long double x) { return asin(double(x)); }

double acos(double x) {
  if (is_nan(x)) return x + x;
  double a = abs_value(x);
  if (a > 1) return math_domain_error<double>();
  if (x == 1) return 0;
  DoubleDouble angle = atan_ratio(cosine_of_arcsine(a), {a, 0});
  if (sign_of(x)) angle = dd_add(Pi, dd_negate(angle));
  return angle.hi + angle.lo;
}

// acos x = atan(sqrt(1 - x^2) / |x|), or pi less that for a negative x.
float acosf(float x) {
  float a = abs_value(x);
  if (a >= 0x1p-12f && a < 1) {
    double y = float_atan(float_cosine_of_asin(a) / a);
    if (sign_of(x)) y = FloatPi - y;
    if (!float_rounding_unclear(y)) return float(y);
  }
  return float(acos(x));
}
long double acosl(long double x) { return acos(double(x)); }

}  // namespace rt

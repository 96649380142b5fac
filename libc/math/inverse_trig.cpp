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

// atan(n/d) for 0 <= n <= d, both normal or n zero: atan c + atan u, c =
// i/16 nearest n/d (a rounded quotient may give the next point at the
// midpoints, moved back below the first, where it would cost exactness), u =
// (n - c d) / (d + c n) = (n/d - c) / (1 + c n/d), |u| at most 1/32 and a
// little. c d and c n to 2^-104; n - c d's high part exact (n/(c d) within
// [3/4, 5/4], or [1/2, 3/2] where c = 1/16 and c d is exact);
// d + c n summed high part first (d >= c n); the quotient with one division,
// its rest to 2^-104 (1/den.hi is near enough 1/den for it). The series of
// atan u to u^11 leaves u^13/13, below 2^-63 of u; the sum with atan c's
// high part is exact (|atan c| > |u| but for c = 0). Everything rounded is
// below 2^-58 of the result.
DoubleDouble atan_of_ratio(double n, double d) {
  int i = int(n / d * 16 + 0.5);
  if (n < (2 * i - 1) * 0.03125 * d) i--;  // the quotient rounded up to the next point
  double c = i * 0.0625;
  DoubleDouble p = near_product(c, d), q = near_product(c, n);
  double num = n - p.hi;
  DoubleDouble den = fast_two_sum(d, q.hi);
  double den_lo = den.lo + q.lo;
  double inverse = 1 / den.hi;
  double u = num * inverse;
  DoubleDouble ud = near_product(u, den.hi);
  double u_lo = ((((num - ud.hi) - ud.lo) - p.lo) - u * den_lo) * inverse;
  double z = u * u;
  double series = u * z *
                  (-0x1.5555555555555p-2 + z * (0x1.999999999999ap-3 + z * (-0x1.2492492492492p-3 +
                  z * (0x1.c71c71c71c71cp-4 + z * -0x1.745d1745d1746p-4))));
  DoubleDouble s = fast_two_sum(AtanTable[2 * i], u);
  return fast_two_sum(s.hi, s.lo + AtanTable[2 * i + 1] + u_lo + series);
}

// atan(n / d) for n, d >= 0, not both zero: above one, pi/2 less the atan
// of the inverse ratio (at most pi/4, so that the high parts' difference is
// exact).
DoubleDouble atan_ratio(double n, double d) {
  if (n <= d) return atan_of_ratio(n, d);
  DoubleDouble a = atan_of_ratio(d, n);
  DoubleDouble s = fast_two_sum(HalfPi.hi, -a.hi);
  return {s.hi, s.lo + (HalfPi.lo - a.lo)};
}

double rounded(DoubleDouble a, bool negative) { return negative ? -(a.hi + a.lo) : a.hi + a.lo; }

// asin s - s for |s| <= 1/2: s^3 times the polynomial in s^2 (within 2^-59.8
// of its function), by Estrin's scheme. It is below s/20, so that its
// rounding is below a twentieth of an ulp of asin s.
double asin_tail(double s) {
  const double* c = AsinCoefficients;
  double z = s * s, z2 = z * z, z4 = z2 * z2, z8 = z4 * z4;
  double low = ((c[0] + z * c[1]) + z2 * (c[2] + z * c[3])) + z4 * ((c[4] + z * c[5]) + z2 * (c[6] + z * c[7]));
  double high = ((c[8] + z * c[9]) + z2 * (c[10] + z * c[11])) + z4 * (c[12] + z * c[13]);
  return s * z * (low + z8 * high);
}

// asin(s.hi + s.lo) - s.hi: the tail, and s.lo times the slope 1 + s^2/2.
double asin_rest(DoubleDouble s) { return s.lo * (1 + 0.5 * (s.hi * s.hi)) + asin_tail(s.hi); }

// s = sqrt((1 - a)/2) for 1/2 <= a <= 1 in two parts, so that asin a =
// pi/2 - 2 asin s: 1 - a and its half are exact, and the root's rest comes
// from the residual w - s^2 (to 2^-104).
DoubleDouble half_versine_root(double a) {
  double w = 0.5 * (1 - a);
  double s = sqrt(w);
  if (s == 0) return {0, 0};
  DoubleDouble square = near_product(s, s);
  return {s, ((w - square.hi) - square.lo) / (2 * s)};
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
  return rounded(atan_ratio(a, 1), sign_of(x));
}

float atanf(float x) { return odd_float_form<float_atan>(x, 0x1p-12f, __builtin_inff(), atan); }
long double atanl(long double x) { return atan(double(x)); }

// Both within 2^-800 and 2^800 as they are; else scaled by x's power of two,
// so that the quotient neither overflows nor underflows where it matters.
// Beyond 2^-60 of x, y/x is all of it; beyond 2^61 times x, pi/2.
double atan2(double y, double x) {
  double result;
  if (atan2_special(y, x, result)) return result;
  double ay = abs_value(y), ax = abs_value(x);
  int ey = biased_exponent(ay), ex = biased_exponent(ax);
  if (ey < 223 || ey > 1823 || ex < 223 || ex > 1823) {
    int shift = -ilogb(x);
    ey = ilogb(ay) + shift;
    ex = 0;
    ay = scalbn(ay, shift);
    ax = scalbn(ax, shift);
  }
  if (ey - ex < -61 && x > 0) return y / x;
  DoubleDouble angle = ey - ex > 61 ? HalfPi : atan_ratio(ay, ax);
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
  double result;
  if (a <= 0.5) {
    result = a + asin_tail(a);
  } else {  // pi/2 - 2 asin s: 2s is below pi/2, so that the high parts' difference is exact
    DoubleDouble s = half_versine_root(a);
    DoubleDouble h = fast_two_sum(PiOver2High, -2 * s.hi);
    result = h.hi + (h.lo + (PiOver2Low - 2 * asin_rest(s)));
  }
  return sign_of(x) ? -result : result;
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

// pi/2 - asin x up to a half, pi/3 or more; beyond, 2 asin s or pi less it.
double acos(double x) {
  if (is_nan(x)) return x + x;
  double a = abs_value(x);
  if (a > 1) return math_domain_error<double>();
  if (a <= 0.5) {
    DoubleDouble h = fast_two_sum(PiOver2High, -x);
    return h.hi + (h.lo + (PiOver2Low - (a < 0x1p-27 ? 0 : asin_tail(x))));
  }
  DoubleDouble s = half_versine_root(a);
  double rest = 2 * asin_rest(s);
  if (x > 0) return 2 * s.hi + rest;
  DoubleDouble h = fast_two_sum(PiHigh, -2 * s.hi);
  return h.hi + (h.lo + (PiLow - rest));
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

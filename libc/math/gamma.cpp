#include "libc/math/gamma.h"

#include <stddef.h>

#include "libc/errno.h"
#include "libc/math/exp.h"
#include "libc/math/gamma_tables.h"
#include "libc/math/lgamma_zeros_tables.h"
#include "libc/math/log.h"
#include "libc/math/math_error.h"
#include "libc/math/remainder.h"
#include "libc/math/rounding.h"
#include "libc/math/trig.h"

namespace rt {

namespace {

// lgamma(2 + t) for |t| <= 0.54 by its Taylor series (the coefficients
// (zeta(k) - 1)/k fall as 2^-k), the first two terms in two parts.
DoubleDouble near_two(double t) {
  constexpr size_t Count = sizeof LgammaSeries / sizeof LgammaSeries[0];
  double p = LgammaSeries[Count - 1];
  for (size_t i = Count - 1; i-- > 0;) p = LgammaSeries[i] + t * p;
  DoubleDouble first = two_product(t, LgammaA1High);
  DoubleDouble square = two_product(t, t);
  DoubleDouble second = two_product(LgammaA2High, square.hi);
  DoubleDouble s = two_sum(first.hi, second.hi);
  double rest = first.lo + second.lo + t * LgammaA1Low + (LgammaA2High * square.lo + LgammaA2Low * square.hi);
  return fast_two_sum(s.hi, s.lo + (rest + square.hi * t * p));
}

DoubleDouble log_of(DoubleDouble w) {
  DoubleDouble l = log_parts(w.hi);
  return fast_two_sum(l.hi, l.lo + w.lo / w.hi);
}

// From 12 on, Stirling's series; from 2^60 on only (x - 1/2) log x - x
// matters, computed at 2^-64 of its size so that the exact product cannot
// overflow where the result does not.
DoubleDouble stirling(double x) {
  DoubleDouble l = log_parts(x);
  if (x >= 0x1p60) {
    DoubleDouble d = dd_add(l, {-1, 0});
    double scaled = x * 0x1p-64;
    DoubleDouble p = two_product(scaled, d.hi);
    return {(p.hi + (p.lo + scaled * d.lo - 0.5 * l.hi * 0x1p-64)) * 0x1p64, 0};
  }
  DoubleDouble main = dd_add(dd_multiply(two_sum(x, -0.5), l), {-x, 0});
  double s = 1 / x, z = s * s;
  double series = StirlingSeries[9];
  for (size_t i = 9; i-- > 0;) series = StirlingSeries[i] + z * series;
  return dd_add(dd_add(main, {HalfLog2PiHigh, HalfLog2PiLow}), {s * series, 0});
}

// lgamma x for x > 0, in two parts: below 1/2, lgamma(x + 2) - log(x + x^2);
// below 1.46 (the minimum), lgamma(x + 1) - log x, which cancels less there
// than the series at 2 beyond it; then that series, or up to 12 the
// series at x - n plus log((x - 1)...(x - n)), every factor exact.
DoubleDouble lgamma_positive(double x) {
  if (x < 0.5) {
    DoubleDouble square = two_product(x, x);
    DoubleDouble w = fast_two_sum(x, square.hi);
    return dd_add(near_two(x), dd_negate(log_of({w.hi, w.lo + square.lo})));
  }
  if (x < 1.46) return dd_add(near_two(x - 1), dd_negate(log_of({x, 0})));
  if (x < 2.5) return near_two(x - 2);
  if (x >= 12) return stirling(x);
  int n = int(x - 1.5);
  DoubleDouble product{x - 1, 0};
  for (int j = 2; j <= n; j++) product = dd_multiply(product, {x - j, 0});
  return dd_add(near_two(x - n - 2), log_of(product));
}

// For x < 0, not an integer: log(pi / |x sin(pi x)|) - lgamma(-x), from
// Gamma(x) Gamma(-x) = -pi / (x sin(pi x)); `negative` says the sign of
// Gamma(x), that of sin(pi x).
DoubleDouble lgamma_negative(double x, bool& negative) {
  double n = round(x);
  DoubleDouble s = sin_pi_parts(x - n);
  negative = (s.hi < 0) != (fmod(n, 2) != 0);
  if (s.hi < 0) s = dd_negate(s);
  DoubleDouble q = dd_multiply({-x, 0}, s);
  return dd_add(dd_add({LogPiHigh, LogPiLow}, dd_negate(log_of(q))), dd_negate(lgamma_positive(-x)));
}

bool is_integer(double x) { return trunc(x) == x; }

const double* zero_row(int i) { return LgammaZeros + LgammaZeroRows[i]; }

// Of the centres of the series in x's interval (its two zeros, and between -3
// and -2 the minimum too), the nearest.
const double* nearest_centre(double x) {
  int i = 2 * (int(-x) - 2);
  const double* right = zero_row(i);
  const double* left = zero_row(i + 1);
  const double* nearest = abs_value(x - right[0]) < abs_value(x - left[0]) ? right : left;
  const double* minimum = zero_row(LgammaZeroCount - 1);
  return i == 0 && abs_value(x - minimum[0]) < abs_value(x - nearest[0]) ? minimum : nearest;
}

// Near lgamma's zeros below -2, where the reflection cancels: the series at
// the nearest centre, in u = (x - x0) / S in two parts (S is a power of two,
// x0 in three), the first three terms exact in two parts more (they may
// cancel) and the others of the rounded sum.
bool near_a_zero(double x, double& result) {
  if (!(x < -2 && x > -17)) return false;
  const double* row = nearest_centre(x);
  double d = x - row[0];
  if (abs_value(d) > row[3]) return false;
  double scale = 1 / row[2];
  DoubleDouble w = two_sum(d * scale, -row[1] * scale);  // u, exact but for x0's third part
  w.lo -= row[9] * scale;
  const double* b = row + 10;  // B2 on
  int terms = int(row[4]);
  double u = w.hi, q = b[terms - 2];
  for (int i = terms - 3; i >= 2; i--) q = b[i] + u * q;
  DoubleDouble square = two_product(u, u), cube = two_product(square.hi, u);
  DoubleDouble first = two_product(row[7], u), second = two_product(b[0], square.hi), third = two_product(b[1], cube.hi);
  DoubleDouble s = two_sum(first.hi, second.hi), s3 = two_sum(s.hi, third.hi), t = two_sum(row[5], s3.hi);
  double small = (row[7] * w.lo + row[8] * u) + b[0] * (square.lo + 2 * u * w.lo) + b[1] * (cube.lo + square.lo * u + 3 * square.hi * w.lo);
  double rest = row[6] + t.lo + s3.lo + s.lo + first.lo + second.lo + third.lo + small;
  result = t.hi + (rest + (square.hi * square.hi) * q);
  return true;
}

}  // namespace

// Poles at zero and the negative integers; beyond 2.55e305 it overflows.
double lgamma(double x) {
  if (!is_finite(x)) return x * x;
  if (x <= 0 && is_integer(x)) return math_pole_error<double>(false);
  if (abs_value(x) < 0x1p-54) return -log(abs_value(x));  // -log|x| - 0.577 x: the second is below its ulp
  double result;
  if (near_a_zero(x, result)) return result;
  bool negative = false;
  DoubleDouble l = x > 0 ? lgamma_positive(x) : lgamma_negative(x, negative);
  result = l.hi + l.lo;
  if (!is_finite(result)) errno = ERANGE;
  return result;
}

float lgammaf(float x) { return float(lgamma(x)); }
long double lgammal(long double x) { return lgamma(double(x)); }

// e^lgamma with its sign; beyond 171.62 it overflows, below -184 it is
// below the smallest subnormal; near zero it is 1/x.
double tgamma(double x) {
  if (is_nan(x) || x == __builtin_inf()) return x + x;
  if (x == 0) return math_pole_error<double>(sign_of(x));
  if (x < 0 && (!is_finite(x) || is_integer(x))) return math_domain_error<double>();
  if (x > 171.7) return math_overflow<double>(false);
  if (abs_value(x) < 0x1p-54) {
    double inverse = 1 / x;
    if (!is_finite(inverse)) errno = ERANGE;
    return inverse;
  }
  bool negative = false;
  if (x < -184) return math_underflow<double>(fmod(trunc(x), 2) == 0);
  DoubleDouble l = x > 0 ? lgamma_positive(x) : lgamma_negative(x, negative);
  double result = exp_finish(exp_parts(l.hi, l.lo));
  if (!is_finite(result) || result < 0x1p-1022) errno = ERANGE;
  return negative ? -result : result;
}

float tgammaf(float x) { return float(tgamma(x)); }
long double tgammal(long double x) { return tgamma(double(x)); }

}  // namespace rt

#include "libc/math/trig.h"

#include <stddef.h>

#include "libc/math/float_kernels.h"
#include "libc/math/math_error.h"
#include "libc/math/trig_reduce.h"
#include "libc/math/trig_tables.h"

namespace rt {

namespace {

template <size_t N>
double polynomial(const double (&c)[N], double z) {
  double p = c[N - 1];
  for (size_t i = N - 1; i-- > 0;) p = c[i] + z * p;
  return p;
}

// sin(hi + lo) = hi + tail, for |hi + lo| <= pi/4: sin hi + lo cos hi.
DoubleDouble sin_kernel(double hi, double lo) {
  double z = hi * hi;
  double tail = hi * z * polynomial(SinCoefficients, z) + lo * (1 - 0.5 * z);
  return {hi, tail};
}

// cos(hi + lo) = c + tail: 1 - hi^2/2 with hi^2 exact, its rounding error
// carried, and cos hi - (1 - hi^2/2) - lo sin hi.
DoubleDouble cos_kernel(double hi, double lo) {
  DoubleDouble z = two_product(hi, hi);
  double w = 0.5 * z.hi;
  double c = 1 - w;
  double tail = ((1 - c) - w) + (z.hi * z.hi * polynomial(CosCoefficients, z.hi) - (0.5 * z.lo + hi * lo));
  return {c, tail};
}

// sin or cos of x (cosine: the sine a quadrant on) as hi + tail.
[[gnu::always_inline]] inline DoubleDouble sine_parts(double x, unsigned shift) {
  ReducedAngle r = reduce_angle(x);
  unsigned quadrant = (r.quadrant + shift) & 3;
  DoubleDouble v = (quadrant & 1) != 0 ? cos_kernel(r.hi, r.lo) : sin_kernel(r.hi, r.lo);
  return quadrant >= 2 ? dd_negate(v) : v;
}

[[gnu::always_inline]] inline DoubleDouble tangent_parts(double x) {
  ReducedAngle r = reduce_angle(x);
  DoubleDouble s = sin_kernel(r.hi, r.lo), c = cos_kernel(r.hi, r.lo);
  s = fast_two_sum(s.hi, s.lo);
  c = fast_two_sum(c.hi, c.lo);
  return (r.quadrant & 1) != 0 ? dd_negate(dd_divide(c, s)) : dd_divide(s, c);
}

}  // namespace

// Beyond 1/4, as cos(pi (1/2 - |f|)), whose argument is exact.
DoubleDouble sin_pi_parts(double f) {
  double a = abs_value(f);
  bool cosine = a > 0.25;
  DoubleDouble r = dd_multiply({2 * PiOver2High, 2 * PiOver2Low}, {cosine ? 0.5 - a : a, 0});
  DoubleDouble v = cosine ? cos_kernel(r.hi, r.lo) : sin_kernel(r.hi, r.lo);
  v = fast_two_sum(v.hi, v.lo);
  return f < 0 ? dd_negate(v) : v;
}

// Below 2^-26, sin x rounds to x and tan x too; cos x to 1.
double sin(double x) {
  if (!is_finite(x)) return x != x ? x + x : math_domain_error<double>();
  if (abs_value(x) < 0x1p-26) return x;
  DoubleDouble s = sine_parts(x, 0);
  return s.hi + s.lo;
}

float sinf(float x) {
  if (!is_finite(x)) return x != x ? x + x : math_domain_error<float>();
  if (abs_value(x) < 0x1p-26f) return x;
  if (abs_value(x) < 0x1p20f) {
    double y = float_sine(x, 0);
    if (!float_rounding_unclear(y)) return float(y);
  }
  DoubleDouble s = sine_parts(x, 0);
  return round_to_float(s.hi, s.lo);
}

long double sinl(long double x) { return sin(double(x)); }

double cos(double x) {
  if (!is_finite(x)) return x != x ? x + x : math_domain_error<double>();
  if (abs_value(x) < 0x1p-27) return 1;
  DoubleDouble c = sine_parts(x, 1);
  return c.hi + c.lo;
}

float cosf(float x) {
  if (!is_finite(x)) return x != x ? x + x : math_domain_error<float>();
  if (abs_value(x) < 0x1p-27f) return 1;
  if (abs_value(x) < 0x1p20f) {
    double y = float_sine(x, 1);
    if (!float_rounding_unclear(y)) return float(y);
  }
  DoubleDouble c = sine_parts(x, 1);
  return round_to_float(c.hi, c.lo);
}

long double cosl(long double x) { return cos(double(x)); }

double tan(double x) {
  if (!is_finite(x)) return x != x ? x + x : math_domain_error<double>();
  if (abs_value(x) < 0x1p-27) return x;
  DoubleDouble t = tangent_parts(x);
  return t.hi + t.lo;
}

float tanf(float x) {
  if (!is_finite(x)) return x != x ? x + x : math_domain_error<float>();
  if (abs_value(x) < 0x1p-27f) return x;
  if (abs_value(x) < 0x1p20f) {
    double y = float_tangent(x);
    if (!float_rounding_unclear(y)) return float(y);
  }
  DoubleDouble t = tangent_parts(x);
  return round_to_float(t.hi, t.lo);
}

long double tanl(long double x) { return tan(double(x)); }

}  // namespace rt

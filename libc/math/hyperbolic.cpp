#include "libc/math/hyperbolic.h"

#include <stddef.h>

#include "libc/errno.h"
#include "libc/math/exp.h"
#include "libc/math/float_kernels.h"
#include "libc/math/log.h"
#include "libc/math/math_error.h"
#include "libc/math/sqrt.h"

namespace rt {

namespace {

// 1/(2k+1)! and 1/(2k)! for k = 1..10: sinh a = a + a^3 (1/3! + a^2/5! + ...)
// and cosh a = 1 + a^2 (1/2! + a^2/4! + ...) leave less than 2^-60 for a <= 1.
constexpr double OddFactorials[] = {
    0x1.5555555555555p-3,  0x1.1111111111111p-7,  0x1.a01a01a01a01ap-13, 0x1.71de3a556c734p-19, 0x1.ae64567f544e4p-26,
    0x1.6124613a86d09p-33, 0x1.ae7f3e733b81fp-41, 0x1.952c77030ad4ap-49, 0x1.2f49b46814157p-57, 0x1.71b8ef6dcf572p-66,
};
constexpr double EvenFactorials[] = {
    0x1p-1,                0x1.5555555555555p-5,  0x1.6c16c16c16c17p-10, 0x1.a01a01a01a01ap-16, 0x1.27e4fb7789f5cp-22,
    0x1.1eed8eff8d898p-29, 0x1.93974a8c07c9dp-37, 0x1.ae7f3e733b81fp-45, 0x1.6827863b97d97p-53, 0x1.e542ba4020225p-62,
};

double series(const double (&c)[10], double z) {
  double p = c[9];
  for (size_t i = 9; i-- > 0;) p = c[i] + z * p;
  return p;
}

// (e^a + sign e^-a) / 2 for 1/4 < a <= 40 in two parts, to about 2^-59 of
// it: both exponentials from one reduction cost less than a division in two
// parts, and e^a's high part is the larger, so that the sum of the high parts
// is exact.
DoubleDouble half_sum_of_exponentials(double a, double sign) {
  ExpParts up, down;
  exp_pair(a, up, down);
  double up_scale = from_bits<double>(uint64_t(1022 + up.e) << 52);
  double down_scale = sign * from_bits<double>(uint64_t(1022 + down.e) << 52);
  DoubleDouble s = fast_two_sum(up.hi * up_scale, down.hi * down_scale);
  return {s.hi, s.lo + (up.lo * up_scale + down.lo * down_scale)};
}

// sinh and cosh of a >= 0 (a <= 40), in two parts: below 1/4 by the
// series, whose tail is then below a hundredth of the result; above, from
// the exponentials, where their difference cancels at most a bit.
DoubleDouble sinh_parts(double a) {
  if (a <= 0.25) return fast_two_sum(a, a * a * a * series(OddFactorials, a * a));
  return half_sum_of_exponentials(a, -1);
}

DoubleDouble cosh_parts(double a) {
  if (a <= 0.25) {
    DoubleDouble square = two_product(a, a);
    return fast_two_sum(1.0, square.hi * series(EvenFactorials, square.hi) + 0.5 * square.lo);
  }
  return half_sum_of_exponentials(a, 1);
}

// e^a / 2 for a above 40, where e^-a is far below its ulp: overflows only
// where the result does.
double half_exp(double a) {
  if (a > 711) return math_overflow<double>(false);
  ExpParts p = exp_parts(a, 0);
  p.e--;
  double result = exp_finish(p);
  if (!is_finite(result)) errno = ERANGE;
  return result;
}

}  // namespace

double sinh(double x) {
  double a = abs_value(x);
  if (!is_finite(x)) return x + x;
  if (a < 0x1p-26) return x;
  double result = a > 40 ? half_exp(a) : [](DoubleDouble s) { return s.hi + s.lo; }(sinh_parts(a));
  return sign_of(x) ? -result : result;
}

float sinhf(float x) { return odd_float_form<float_sinh>(x, 0x1p-12f, 89.5f, sinh); }
long double sinhl(long double x) { return sinh(double(x)); }

double cosh(double x) {
  double a = abs_value(x);
  if (!is_finite(x)) return a;
  if (a < 0x1p-27) return 1;
  if (a > 40) return half_exp(a);
  DoubleDouble c = cosh_parts(a);
  return c.hi + c.lo;
}

float coshf(float x) {
  float a = abs_value(x);
  if (a >= 0x1p-5f && a < 89.5f) {
    double y = float_cosh(a);
    if (!float_rounding_unclear(y)) return float(y);
  }
  return float(cosh(x));
}
long double coshl(long double x) { return cosh(double(x)); }

namespace {

// tanh a for 1/4 < a <= 22: 1 - 2/(E + 1) with E = e^(2a) in two parts;
// 2/(E + 1) = q + rest, rest from the exact residual 2 - q (E + 1) times
// q/2 (1/(E + 1) to 2^-52 suffices there), below 3/4, so that the
// difference cancels at most two bits.
double tanh_of_exponential(double a) {
  ExpParts p2 = exp_parts(2 * a, 0);
  double scale = from_bits<double>(uint64_t(1023 + p2.e) << 52);
  DoubleDouble e = fast_two_sum(p2.hi * scale, p2.lo * scale);
  DoubleDouble d = fast_two_sum(e.hi, 1.0);
  double d_lo = d.lo + e.lo;
  double q = 2 / d.hi;
  DoubleDouble p = near_product(q, d.hi);
  double rest = (((2 - p.hi) - p.lo) - q * d_lo) * (0.5 * q);
  DoubleDouble t = fast_two_sum(1.0, -q);
  return t.hi + (t.lo - rest);
}

}  // namespace

// Beyond 22, tanh is 1 less than half an ulp.
double tanh(double x) {
  double a = abs_value(x);
  if (is_nan(x)) return x + x;
  if (a < 0x1p-27) return x;
  double result;
  if (a > 22) {
    result = 1 - opaque(0x1p-60);
  } else if (a > 0.25) {
    result = tanh_of_exponential(a);
  } else {
    DoubleDouble t = dd_divide(sinh_parts(a), cosh_parts(a));
    result = t.hi + t.lo;
  }
  return sign_of(x) ? -result : result;
}

float tanhf(float x) { return odd_float_form<float_tanh>(x, 0x1p-12f, 40, tanh); }
long double tanhl(long double x) { return tanh(double(x)); }

namespace {

// log(w.hi + w.lo), w.hi normal and positive: log's slope carries the low
// part.
double log_of_parts(DoubleDouble w) { return log_normal(w.hi, w.lo); }

DoubleDouble dd_sqrt(DoubleDouble w) {
  double s = sqrt(w.hi);
  if (s == 0) return {0, 0};
  DoubleDouble ss = near_product(s, s);
  return fast_two_sum(s, (((w.hi - ss.hi) - ss.lo) + w.lo) / (2 * s));
}

}  // namespace

// asinh a = log(a + sqrt(a^2 + 1)), that sum in two parts.
double asinh(double x) {
  double a = abs_value(x);
  if (!is_finite(x)) return x + x;
  if (a < 0x1p-26) return x;
  double result;
  if (a > 0x1p28) {  // log(2a): 1 beside a^2 is below its ulp
    result = log_normal_twice(a);
  } else {
    DoubleDouble square = near_product(a, a);
    DoubleDouble s = two_sum(square.hi, 1.0);
    DoubleDouble root = dd_sqrt(fast_two_sum(s.hi, s.lo + square.lo));
    DoubleDouble w = fast_two_sum(root.hi, a);  // the root is the larger
    result = log_of_parts({w.hi, w.lo + root.lo});
  }
  return sign_of(x) ? -result : result;
}

float asinhf(float x) { return float(asinh(x)); }
long double asinhl(long double x) { return asinh(double(x)); }

// acosh x = log(x + sqrt((x - 1)(x + 1))).
double acosh(double x) {
  if (is_nan(x)) return x + x;
  if (x < 1) return math_domain_error<double>();
  if (x == 1) return 0;
  if (x > 0x1p28) return x == __builtin_inf() ? x : log_normal_twice(x);
  DoubleDouble below = two_sum(x, -1.0), above = two_sum(x, 1.0);
  DoubleDouble p = near_product(below.hi, above.hi);
  DoubleDouble root = dd_sqrt(fast_two_sum(p.hi, p.lo + (below.hi * above.lo + below.lo * above.hi)));
  DoubleDouble w = fast_two_sum(x, root.hi);  // x is the larger
  return log_of_parts({w.hi, w.lo + root.lo});
}

float acoshf(float x) { return float(acosh(x)); }
long double acoshl(long double x) { return acosh(double(x)); }

// atanh a = (log(1 + a) - log(1 - a)) / 2: 1 + a and 1 - a exactly in two
// parts, and the two logarithms (of opposite signs, so that nothing cancels)
// each within 2^-56 of itself.
double atanh(double x) {
  double a = abs_value(x);
  if (is_nan(x)) return x + x;
  if (a < 0x1p-28) return x;
  if (a > 1) return math_domain_error<double>();
  if (a == 1) return math_pole_error<double>(sign_of(x));
  DoubleDouble up = fast_two_sum(1.0, a), down = fast_two_sum(1.0, -a);
  DoubleDouble l_up = log_normal_parts(up.hi, up.lo), l_down = log_normal_parts(down.hi, down.lo);
  DoubleDouble d = two_sum(l_up.hi, -l_down.hi);
  double result = 0.5 * (d.hi + (d.lo + (l_up.lo - l_down.lo)));
  return sign_of(x) ? -result : result;
}

float atanhf(float x) { return float(atanh(x)); }
long double atanhl(long double x) { return atanh(double(x)); }

}  // namespace rt

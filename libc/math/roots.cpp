#include "libc/math/roots.h"

#include "libc/errno.h"
#include "libc/math/double_double.h"
#include "libc/math/sqrt.h"

namespace rt {

namespace {

// The cube root of a positive normal a: a third of the exponent from the
// high word's bits (within 5.9%), three Newton steps (each squares the
// relative error, near enough: 3.1e-3, 9.4e-6, 8.8e-11), then one more with
// the residual a - y^3 computed exactly (to 2^-66), which leaves y within
// about half an ulp.
double positive_cbrt(double a) {
  uint32_t high = uint32_t(to_bits(a) >> 32);
  double y = from_bits<double>(uint64_t(high / 3 + (682u << 20)) << 32);
  for (int i = 0; i < 3; i++) y = y - (y * y * y - a) / (3 * y * y);
  DoubleDouble square = two_product(y, y);
  DoubleDouble cube = two_product(square.hi, y);
  double residual = ((cube.hi - a) + cube.lo) + square.lo * y;
  return y - residual / (3 * square.hi);
}

}  // namespace

double cbrt(double x) {
  if (x == 0 || !is_finite(x)) return x + x;
  double a = abs_value(x), scale = 1;
  if (biased_exponent(a) < 200) {  // so that the residual's low part stays normal
    a *= 0x1p999;
    scale = 0x1p-333;
  } else if (biased_exponent(a) > 2000) {  // so that the steps' cubes stay finite
    a *= 0x1p-999;
    scale = 0x1p333;
  }
  double root = positive_cbrt(a) * scale;
  return sign_of(x) ? -root : root;
}

float cbrtf(float x) { return float(cbrt(x)); }
long double cbrtl(long double x) { return cbrt(double(x)); }

namespace {

// sqrt(a^2 + b^2) for a >= b > 0 of moderate size: the sum of the squares
// in two parts (to 2^-104), its root, and the root's correction by the
// residual.
double moderate_hypot(double a, double b) {
  DoubleDouble pa = near_product(a, a), pb = near_product(b, b);
  DoubleDouble s = fast_two_sum(pa.hi, pb.hi);  // a^2 >= b^2
  double sum_lo = s.lo + pa.lo + pb.lo;
  double h = sqrt(s.hi);
  DoubleDouble hh = near_product(h, h);
  double residual = ((s.hi - hh.hi) - hh.lo) + sum_lo;
  return h + residual / (2 * h);
}

}  // namespace

// An infinity wins over a NaN. Large and small operands are scaled by a
// power of two into the range where the squares neither overflow nor lose
// bits.
double hypot(double x, double y) {
  if (abs_value(x) == __builtin_inf() || abs_value(y) == __builtin_inf()) return __builtin_inf();
  if (is_nan(x) || is_nan(y)) return x + y;
  double a = abs_value(x), b = abs_value(y);
  if (a < b) {
    double t = a;
    a = b;
    b = t;
  }
  if (b == 0 || a > b * 0x1p60) return a + b;
  double scale = 1;
  if (a > 0x1p500) {
    a *= 0x1p-600, b *= 0x1p-600, scale = 0x1p600;
  } else if (b < 0x1p-500) {
    a *= 0x1p600, b *= 0x1p600, scale = 0x1p-600;
  }
  double result = moderate_hypot(a, b) * scale;
  if (!is_finite(result)) errno = ERANGE;
  return result;
}

float hypotf(float x, float y) {
  if (!is_finite(x) || !is_finite(y)) return float(hypot(x, y));
  float result = float(sqrt(double(x) * x + double(y) * y));
  if (!is_finite(result)) errno = ERANGE;
  return result;
}

long double hypotl(long double x, long double y) { return hypot(double(x), double(y)); }

}  // namespace rt

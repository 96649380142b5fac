#include "libc/math/pow.h"

#include "libc/errno.h"
#include "libc/math/double_double.h"
#include "libc/math/exp.h"
#include "libc/math/float_kernels.h"
#include "libc/math/log.h"
#include "libc/math/math_error.h"
#include "libc/math/sqrt.h"

namespace rt {

namespace {

enum class Kind { NotInteger, Odd, Even };

Kind integer_kind(double y) {
  int e = biased_exponent(y) - 1023;
  if (e < 0) return y == 0 ? Kind::Even : Kind::NotInteger;
  if (e >= 53) return Kind::Even;
  uint64_t m = (to_bits(y) & FloatFormat<double>::MantissaMask) | (1ull << 52);
  if ((m & ((1ull << (52 - e)) - 1)) != 0) return Kind::NotInteger;
  return ((m >> (52 - e)) & 1) != 0 ? Kind::Odd : Kind::Even;
}

// The cases that Annex F gives a value of its own: x or y zero, infinite or
// NaN, x one. Returns false when x and y are finite and non-zero.
template <class T>
bool pow_special(T x, T y, Kind kind, T& result) {
  const T inf = T(__builtin_inf());
  if (y == 0 || x == 1) {
    result = 1;
  } else if (x != x || y != y) {
    result = x + y;
  } else if (!is_finite(y)) {
    T ax = abs_value(x);
    result = ax == 1 ? T(1) : ((ax < 1) == (y < 0) ? inf : T(0));
  } else if (x == 0) {
    bool negative = sign_of(x) && kind == Kind::Odd;
    result = y < 0 ? math_pole_error<T>(negative) : (negative ? -T(0) : T(0));
  } else if (!is_finite(x)) {
    T magnitude = y < 0 ? T(0) : inf;
    result = x < 0 && kind == Kind::Odd ? -magnitude : magnitude;
  } else {
    return false;
  }
  return true;
}

// y log x as hi + lo, x finite and positive, not one. An |y| above 2^900
// makes it far beyond any result's range, whatever x: hi is then +-2^1000.
DoubleDouble exponent_of(double x, double y) {
  DoubleDouble l = log_parts(x);
  if (l.hi == 0) return {0, 0};  // (-1)^y
  if (abs_value(y) > 0x1p900) return {(y > 0) == (l.hi > 0) ? 0x1p1000 : -0x1p1000, 0};
  DoubleDouble z = two_product(y, l.hi);
  return fast_two_sum(z.hi, z.lo + y * l.lo);
}

double pow_positive(double x, double y, bool negative) {
  DoubleDouble z = exponent_of(x, y);
  if (z.hi > 709.8) return math_overflow<double>(negative);
  if (z.hi < -745.2) return math_underflow<double>(negative);
  double result = exp_finish(exp_parts(z.hi, z.lo));
  if (!is_finite(result) || result < 0x1p-1022) errno = ERANGE;
  return negative ? -result : result;
}

}  // namespace

namespace {

// The Annex F cases, a negative x, and |x|^y of the sign that y's parity
// gives, in the format T.
template <class T>
T power(T x, T y, T (*positive)(double, double, bool)) {
  Kind kind = integer_kind(y);
  T result;
  if (pow_special(x, y, kind, result)) return result;
  if (x < 0 && kind == Kind::NotInteger) return math_domain_error<T>();
  return positive(abs_value(double(x)), y, x < 0 && kind == Kind::Odd);
}

}  // namespace

// A positive normal x, an |y| below 2^900 (finite, and far from overflowing
// in the exact product) and a y log x below 708 in magnitude go the short
// way: log x to 2^-66 of it, times y to 2^-70 (the low part's product) of
// the product, then e^(hi + lo) within 0.5 + 2^-6 ulp; the error of hi + lo,
// at most 2^-66 708 < 2^-56.5, adds 2^-4.5 ulp. Everything else, Annex F's
// cases and the results near or beyond the range, the careful way.
double pow(double x, double y) {
  if (to_bits(x) - 0x0010000000000000ull < 0x7fe0000000000000ull && abs_value(y) < 0x1p900) {
    DoubleDouble l = log_precise(x);
    DoubleDouble z = near_product(y, l.hi);
    if (abs_value(z.hi) < 708) return exp_normal(z.hi, z.lo + y * l.lo);
  }
  return power(x, y, pow_positive);
}

namespace {

// x^n by squaring, when every product is exact: a result that may lie
// exactly halfway between two floats, where the logarithm's few bits of
// error could round it either way. False when a product was inexact.
bool exact_power(double x, unsigned n, double& result) {
  double power = 1, square = x;
  for (; n != 0; n >>= 1) {
    if ((n & 1) != 0) {
      DoubleDouble p = two_product(power, square);
      if (p.lo != 0 || !is_finite(p.hi)) return false;
      power = p.hi;
    }
    if (n > 1) {
      DoubleDouble s = two_product(square, square);
      if (s.lo != 0 || !is_finite(s.hi)) return false;
      square = s.hi;
    }
  }
  result = power;
  return true;
}

// The float forms' exact cases: y a small positive integer, or half of one
// when x is a square.
bool exact_float_power(double x, double y, double& result) {
  if (!(y > 0 && y <= 64)) return false;
  if (integer_kind(y) != Kind::NotInteger) return exact_power(x, unsigned(y), result);
  if (integer_kind(2 * y) == Kind::NotInteger) return false;
  double root = sqrt(x);
  DoubleDouble check = two_product(root, root);
  return check.hi == x && check.lo == 0 && exact_power(root, unsigned(2 * y), result);
}

// |x|^y in double, 0 when the result may lie outside float's normal range.
// y log2 x = y (hi + lo), hi cut to 29 bits so that 64 y hi is exact; hi + lo
// is within 2^-57 of log2 x (2^-52 of it where hi is 0, x near 1), and |y| is
// below 2^14.5 where hi is not 0, so 64 y log2 x (below 2^13) is within
// 2^-37 of it, and its rounding adds 2^-40: the result within 2^-43.
inline __attribute__((always_inline)) double float_power_fast(double x, double y) {
  FloatLog2Parts l = float_log2_parts(float(x));
  double hi = from_bits<double>(to_bits(l.hi) & ~((1ull << 24) - 1));
  double y64 = y * 64, yr = y64 * l.r;
  double t_hi = y64 * hi;
  double t_lo = (y64 * ((l.hi - hi) + l.lo) + yr * FloatInvLn2) + (yr * l.r) * l.rest;
  double t = t_hi + t_lo;
  if (!(t > -126 * 64 && t < 127 * 64)) return 0;
  return exp2_64ths(t);  // t's rounding: 2^-40 of a 64th
}

float powf_positive(double x, double y, bool negative) {
  double fast = float_power_fast(x, y);
  if (fast != 0 && !float_rounding_unclear(fast)) return float(negative ? -fast : fast);
  double exact;
  if (exact_float_power(x, y, exact)) {
    float result = float(negative ? -exact : exact);
    if (!is_finite(result) || abs_value(result) < 0x1p-126f) errno = ERANGE;
    return result;
  }
  DoubleDouble z = exponent_of(x, y);
  if (z.hi > 89) return math_overflow<float>(negative);
  if (z.hi < -104) return math_underflow<float>(negative);
  float result = exp_finish_float(exp_parts(z.hi, z.lo));
  if (!is_finite(result) || result < 0x1p-126f) errno = ERANGE;
  return negative ? -result : result;
}

__attribute__((noinline)) float powf_other(float x, float y) { return power(x, y, powf_positive); }

}  // namespace

// A positive normal x and a finite non-zero y go straight to the fast path,
// the sign and parity of y and Annex F's cases left for the others.
// The rest out of line, so that the fast path needs no frame of its own.
float powf(float x, float y) {
  uint32_t y_magnitude = to_bits(y) & ~FloatFormat<float>::SignBit;
  if (to_bits(x) - 0x00800000u < 0x7f000000u && y_magnitude - 1 < 0x7f7fffffu) {
    double fast = float_power_fast(x, y);
    if (fast != 0 && !float_rounding_unclear(fast)) return float(fast);
  }
  return powf_other(x, y);
}

long double powl(long double x, long double y) { return pow(double(x), double(y)); }

}  // namespace rt

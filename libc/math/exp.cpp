#include "libc/math/exp.h"

#include "libc/errno.h"
#include "libc/math/double_double.h"
#include "libc/math/exp_tables.h"
#include "libc/math/float_kernels.h"
#include "libc/math/math_error.h"

namespace rt {

namespace {

// 2^e as a double, for e within the normal range.
double power_of_two(int e) { return from_bits<double>(uint64_t(1023 + e) << 52); }

}  // namespace

double exp_finish(ExpParts parts) {
  double y = parts.hi + parts.lo;
  if (parts.e >= -1020 && parts.e <= 1022) return from_bits<double>(to_bits(y) + (uint64_t(int64_t(parts.e)) << 52));
  if (parts.e > 1022) return from_bits<double>(to_bits(y) + (uint64_t(int64_t(parts.e - 1)) << 52)) * 2.0;
  return from_bits<double>(to_bits(y) + (uint64_t(int64_t(parts.e + 1000)) << 52)) * 0x1p-1000;
}

float exp_finish_float(ExpParts parts) {
  double scale = power_of_two(parts.e);
  return round_to_float(parts.hi * scale, parts.lo * scale);
}

namespace {

// The special values and the ends of the range, where the result is an
// infinity, a zero or a NaN whatever the computation; 0 when x is left to it.
// Beyond 709.8 e^x overflows, below -745.2 it is below half the smallest
// subnormal (between them the computation finds where it happens).
template <class T>
bool exp_special(T x, T& result, double over, double under) {
  if (x != x) {
    result = x + x;
  } else if (x > over) {
    result = x == T(__builtin_inf()) ? x : math_overflow<T>(false);
  } else if (x < under) {
    result = x == -T(__builtin_inf()) ? T(0) : math_underflow<T>(false);
  } else {
    return false;
  }
  return true;
}

// errno ERANGE for a result that overflowed or is below the normal range.
template <class T>
T exp_range(T result, T smallest_normal) {
  if (!is_finite(result) || result < smallest_normal) errno = ERANGE;
  return result;
}

// e^x (Base2: 2^x) in plain double arithmetic, where the result is normal
// and finite: |x| < 708 (1020). x = k/128 (ln 2) + r exactly but for
// kd ln2_low's rounding (2^-61 of r's bound at most), |r| <= ln 2/256 (1/256);
// e^r - 1 = p to 2^-60 of e^r (the series), rounded within 2^-60; then
// 2^(j/128) (1 + p) = t_hi + (t_lo + t_hi p) with the sum in parentheses
// below 2^-7 of t_hi, so rounded within 2^-61 of the result; and k / 128's
// power of two goes into the exponent bits. The result is within 0.5 + 2^-6
// ulp of e^x.
template <bool Base2>
[[gnu::always_inline]] inline double fast_exp(double x, double tail = 0) {
  double shifted = x * (Base2 ? 128.0 : ExpScale) + ExpShift;
  int64_t k = int64_t(to_bits(shifted) - ExpShiftBits);
  double kd = shifted - ExpShift;
  double r = Base2 ? x - kd * 0x1p-7 : ((x - kd * ExpLn2High) - kd * ExpLn2Low) + tail;
  double r2 = r * r;
  const double* c = Base2 ? Exp2Series + 1 : ExpSeries;
  double p = (Base2 ? r * Exp2Series[0] : r) + r2 * ((c[0] + r * c[1]) + r2 * (c[2] + r * c[3]));
  int j = int(k & 127);
  double t_hi = Exp2Table[2 * j], t_lo = Exp2Table[2 * j + 1];
  double y = t_hi + (t_lo + t_hi * p);
  return from_bits<double>(to_bits(y) + (uint64_t(k >> 7) << 52));
}

// The rest of exp's domain, out of line so that the common path stays short.
[[gnu::noinline]] double exp_outside(double x) {
  double result;
  if (exp_special(x, result, 709.8, -745.2)) return result;
  return exp_range(exp_finish(exp_parts(x, 0)), 0x1p-1022);
}

}  // namespace

double exp(double x) { return abs_value(x) < 708 ? fast_exp<false>(x) : exp_outside(x); }

double exp_normal(double x, double tail) { return fast_exp<false>(x, tail); }

// The fast path where the result is a normal float: x 64/ln 2 has a
// rounding error below 2^-40 of a 64th, 2^-46.5 of the result.
float expf(float x) {
  float result;
  if (exp_special(x, result, 89.0, -104.0)) return result;
  if (x > -87.3f && x < 88.7f) {
    double y = exp2_64ths(x * FloatExpScale);
    if (!float_rounding_unclear(y)) return float(y);
  }
  return exp_range(exp_finish_float(exp_parts(x, 0)), 0x1p-126f);
}

long double expl(long double x) { return exp(double(x)); }

namespace {

// 2^x: the reduction x = k/128 + f is exact, and e^(f ln 2) is the rest.
ExpParts exp2_parts(double x) {
  double shifted = x * 128 + ExpShift;
  int64_t k = int64_t(to_bits(shifted) - ExpShiftBits);
  double f = x - (shifted - ExpShift) * 0x1p-7;
  DoubleDouble r = two_product(f, 0x1.62e42fefa39efp-1);
  return exp_of_reduced(k, r.hi + (r.lo + f * 0x1.abc9e3b39803fp-56));
}

[[gnu::noinline]] double exp2_outside(double x) {
  double result;
  if (exp_special(x, result, 1024.0, -1080.0)) return result;
  return exp_range(exp_finish(exp2_parts(x)), 0x1p-1022);
}

}  // namespace

double exp2(double x) { return abs_value(x) < 1020 ? fast_exp<true>(x) : exp2_outside(x); }

float exp2f(float x) {
  float result;
  if (exp_special(x, result, 128.0, -151.0)) return result;
  if (x >= -126 && x < 128) {
    double y = exp2_64ths(x * 64.0);
    if (!float_rounding_unclear(y)) return exp_range(float(y), 0x1p-126f);
  }
  return exp_range(exp_finish_float(exp2_parts(x)), 0x1p-126f);
}

long double exp2l(long double x) { return exp2(double(x)); }

namespace {

// 1/n! for n = 2..15: e^x - 1 = x + x^2 (1/2! + x/3! + ...), whose terms
// after x^15 are below 2^-60 of the result for |x| <= 1/4.
constexpr double InverseFactorials[] = {
    0x1p-1,           0x1.5555555555555p-3, 0x1.5555555555555p-5,  0x1.1111111111111p-7,  0x1.6c16c16c16c17p-10,
    0x1.a01a01a01a01ap-13, 0x1.a01a01a01a01ap-16, 0x1.71de3a556c734p-19, 0x1.27e4fb7789f5cp-22, 0x1.ae64567f544e4p-26,
    0x1.1eed8eff8d898p-29, 0x1.6124613a86d09p-33, 0x1.93974a8c07c9dp-37, 0x1.ae7f3e733b81fp-41,
};

double expm1_series(double x) {
  double p = InverseFactorials[13];
  for (int i = 12; i >= 0; i--) p = InverseFactorials[i] + x * p;
  return x + x * x * p;
}

// Away from zero: e^x as parts, less one; the parts carry enough beyond 53
// bits that the difference keeps them where it cancels (|e^x - 1| >= 0.22).
double expm1_parts(double x) {
  ExpParts parts = exp_parts(x, 0);
  if (parts.e > 1000) return exp_finish(parts);
  double scale = power_of_two(parts.e);
  DoubleDouble d = two_sum(parts.hi * scale, -1.0);
  return d.hi + (d.lo + parts.lo * scale);
}

}  // namespace

// Below -40, e^x - 1 is -1 less than half an ulp.
double expm1(double x) {
  if (x != x) return x + x;
  if (x > 709.8) return x == __builtin_inf() ? x : math_overflow<double>(false);
  if (x < -40) return x == -__builtin_inf() ? -1.0 : opaque(0x1p-60) - 1.0;
  if (abs_value(x) < 0x1p-54) return x;
  if (abs_value(x) <= 0.25) return expm1_series(x);
  double result = expm1_parts(x);
  if (!is_finite(result)) errno = ERANGE;
  return result;
}

float expm1f(float x) { return float(expm1(x)); }
long double expm1l(long double x) { return expm1(double(x)); }

}  // namespace rt

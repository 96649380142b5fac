#include "libc/math/log.h"

#include "libc/math/float_kernels.h"
#include "libc/math/log_tables.h"
#include "libc/math/math_error.h"

namespace rt {

namespace {

// log(1 + r) - r for |r| <= 0.0040, by its Taylor series: the next term,
// r^9/9, is below 2^-75.
double log1p_tail(double r) {
  double r2 = r * r;
  double odd = 0x1.5555555555555p-2 + r2 * (0x1.999999999999ap-3 + r2 * 0x1.2492492492492p-3);  // 1/3, 1/5, 1/7
  double even = -0.5 + r2 * (-0.25 + r2 * (-0x1.5555555555555p-3 + r2 * -0.125));            // -1/2, -1/4, -1/6, -1/8
  return r2 * (even + r * odd);
}

}  // namespace

// x = 2^e m, m in [1, 2); c = 1 + i/128 the nearest table point (c = 2 as
// c = 1 for m/2) and 1/c
// rounded to 21 bits; then log x = e ln 2 - log(1/c) + log(1 + r) with
// r = m/c - 1 exact in two parts: m's high 32 bits times 1/c, less one, and
// m's low bits times 1/c.
DoubleDouble log_parts(double x) {
  int e = 0;
  if (biased_exponent(x) == 0) {
    x *= 0x1p54;
    e = -54;
  }
  uint64_t bits = to_bits(x);
  e += int(bits >> 52) - 1023;
  uint64_t fraction = bits & FloatFormat<double>::MantissaMask;
  int i = int((fraction + (1ull << 44)) >> 45);
  double m = from_bits<double>(fraction | (1023ull << 52));
  if (i == 128) {  // c = 2: as m/2 near 1, so that nothing cancels below 1
    i = 0;
    e++;
    m *= 0.5;
  }
  double m_hi = from_bits<double>(to_bits(m) & ~((1ull << 21) - 1));
  double inverse = LogTable[3 * i];
  double a = m_hi * inverse - 1.0;
  double b = (m - m_hi) * inverse;
  DoubleDouble r = two_sum(a, b);  // a and b cancel when x is near 1
  DoubleDouble s1 = two_sum(e * LogLn2High, LogTable[3 * i + 1]);
  DoubleDouble s2 = two_sum(s1.hi, r.hi);
  double lo = s1.lo + s2.lo + r.lo + (e * LogLn2Low + LogTable[3 * i + 2]) + log1p_tail(r.hi);
  return fast_two_sum(s2.hi, lo);
}

namespace {

// NaN, zero, negative and infinite x: whatever the logarithm, the result.
template <class T>
bool log_special(T x, T& result) {
  if (x != x) {
    result = x + x;
  } else if (x == 0) {
    result = math_pole_error<T>(true);
  } else if (x < 0) {
    result = math_domain_error<T>();
  } else if (!is_finite(x)) {
    result = x;
  } else {
    return false;
  }
  return true;
}

constexpr DoubleDouble One{1, 0};
constexpr DoubleDouble InvLn2{InvLn2High, InvLn2Low};
constexpr DoubleDouble InvLn10{InvLn10High, InvLn10Low};

double rounded(DoubleDouble l, double) { return l.hi + l.lo; }
float rounded(DoubleDouble l, float) { return round_to_float(l.hi, l.lo); }

// log x times the scale (in two parts), rounded once to T.
template <class T>
T scaled_log(T x, DoubleDouble scale) {
  T result;
  if (log_special(x, result)) return result;
  DoubleDouble l = log_parts(x);
  return rounded(scale.hi == 1 ? l : dd_multiply(l, scale), T());
}

}  // namespace

double log(double x) { return scaled_log(x, One); }
namespace {

// The fast path's value when it rounds clearly, else the correctly rounded
// slow one.
float float_log_result(float x, double fast, DoubleDouble scale) {
  if (!float_rounding_unclear(fast)) return float(fast);
  DoubleDouble l = log_parts(x);
  return rounded(scale.hi == 1 ? l : dd_multiply(l, scale), float());
}

template <double (*Fast)(float)>
float float_log(float x, DoubleDouble scale) {
  float result;
  if (log_special(x, result)) return result;
  return float_log_result(x, Fast(x), scale);
}

double float_log10(float x) { return float_log2(x) * FloatLog10Of2; }

}  // namespace

float logf(float x) { return float_log<float_ln>(x, One); }
long double logl(long double x) { return log(double(x)); }
double log2(double x) { return scaled_log(x, InvLn2); }
float log2f(float x) { return float_log<float_log2>(x, InvLn2); }
long double log2l(long double x) { return log2(double(x)); }
double log10(double x) { return scaled_log(x, InvLn10); }
float log10f(float x) { return float_log<float_log10>(x, InvLn10); }
long double log10l(long double x) { return log10(double(x)); }

// log(1 + x): near zero by the series; elsewhere of u = 1 + x rounded, with
// the rounding error of u, (x - (u - 1)) / u, added as log's slope there.
double log1p(double x) {
  if (x != x) return x + x;
  if (x <= -1) return x == -1 ? math_pole_error<double>(true) : math_domain_error<double>();
  if (!is_finite(x)) return x;
  if (abs_value(x) < 0x1p-9) return x + log1p_tail(x);
  DoubleDouble u = two_sum(1.0, x);
  DoubleDouble l = log_parts(u.hi);
  return l.hi + (l.lo + u.lo / u.hi);
}

// 1 + x is exact in double for a float x from 2^-29 to 2^53 (and above -1),
// so log's parts round once; beyond, log x plus 1/x. Below, log1p x rounds
// to x as log1p's double does.
float log1pf(float x) {
  float a = abs_value(x);
  if (!(a >= 0x1p-29f && x > -1 && is_finite(x))) return float(log1p(x));
  if (x < 0x1p53f) {
    DoubleDouble l = log_parts(1.0 + double(x));
    return round_to_float(l.hi, l.lo);
  }
  DoubleDouble l = log_parts(x);
  return round_to_float(l.hi, l.lo + 1 / double(x));
}
long double log1pl(long double x) { return log1p(double(x)); }

}  // namespace rt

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

// The fast logarithm's base: the table of -log_b(1/c) for LogTable's 1/c,
// log_b 2 and 1/ln b in two parts, and the series.
struct LogBase {
  const double* table;
  double of2_high, of2_low, scale_high, scale_low;
  const double* series;
};

constexpr LogBase BaseE{LnTable, LnOf2High, LnOf2Low, LnScaleHigh, LnScaleLow, LnSeries};
constexpr LogBase Base2{Log2Table, Log2Of2High, Log2Of2Low, Log2ScaleHigh, Log2ScaleLow, Log2Series};
constexpr LogBase Base10{Log10Table, Log10Of2High, Log10Of2Low, Log10ScaleHigh, Log10ScaleLow, Log10Series};

// x = 2^e m, m in [1, 2), c = 1 + i/256 nearest m, and r = m/c' - 1 as
// below, for a normal x > 0.
struct LogReduction {
  int e, i;
  double inverse;
  DoubleDouble r;
};

[[gnu::always_inline]] inline LogReduction reduce_for_log(double x) {
  uint64_t bits = to_bits(x);
  uint64_t fraction = bits & FloatFormat<double>::MantissaMask;
  int i = int((fraction + (1ull << 43)) >> 44);
  double m = from_bits<double>(fraction | (1023ull << 52));
  double m_hi = from_bits<double>(to_bits(m) & ~((1ull << 21) - 1));
  double inverse = LogFastInverse[i];
  return {int(bits >> 52) - 1023, i, inverse, fast_two_sum(m_hi * inverse - 1.0, (m - m_hi) * inverse)};
}

// log_b x as hi + lo (lo not yet added) for a normal x > 0, in plain double
// arithmetic. x = 2^e m, m in [1, 2), c = 1 + i/256 the nearest table point
// (up to c = 2), 1/c' = LogFastInverse's value near 1/c, r = m/c' - 1 =
// a + b with a = m_hi/c' - 1 exact (32 by 21 bits) and |b| < 2^-31, held as
// r_hi + r_lo (exact where a and b cancel, which is near c' = 1, where
// a + b is exact; elsewhere within 2^-84). Then
//   log_b x = w + r_hi/ln b + [r_lo/ln b + q(r)],  w = e log_b 2 + T,
// q = log_b(1 + r) - r/ln b; w is exact (T's high part lies on the grid of
// 2^-43, as log_b 2's high part does; for c = 2 it is that part, so that e
// = -1, x just below 1, gives w = 0) and w + r_hi/ln b's head is summed
// exactly (|w| > |r|/ln b unless w is 0, since |r| <= 2^-9/c' + 2^-20 and
// |w| >= |log_b((1 - 2^-9) c'/c)|); r_hi/ln b is split as r_hi's 26-bit head
// times the 26-bit high part of 1/ln b (exact) and the rest. What is rounded
// is then below 2^-56 of the result: the series' truncation 2^-56.8 of
// log(1 + r), its rounding 2^-70, lo's sum 2^-70, the tables' parts 2^-96.
// Near x = 1 (w = 0) every term is relative to r, so that holds there too:
// the result is within 0.5 + 2^-4 ulp of the exact value. The tail t, if
// any, is log's slope times t: t/x = t (1/c') 2^-e / (1 + r), to r^2 of it
// as t (1/c') (1 - r) 2^-e, which near x = 1 (c' = 1) is below 2^-70 of
// the result, since t is below 2^-53 of x.
template <const LogBase& base, bool WithTail = false>
[[gnu::always_inline]] inline DoubleDouble fast_log(double x, double tail = 0) {
  LogReduction reduced = reduce_for_log(x);
  int e = reduced.e, i = reduced.i;
  double inverse = reduced.inverse;
  DoubleDouble r = reduced.r;
  double r2 = r.hi * r.hi;
  const double* c = base.series;
  double q = r2 * ((c[0] + r.hi * c[1]) + r2 * ((c[2] + r.hi * c[3]) + r2 * c[4]));
  double w = e * base.of2_high + base.table[2 * i];
  if constexpr (WithTail) r.lo += (tail * inverse) * (1 - r.hi) * from_bits<double>(uint64_t(1023 - e) << 52);
  double lead = r.hi, rest = r.lo;
  if constexpr (base.scale_low != 0) {
    double head = from_bits<double>(to_bits(r.hi) & ~((1ull << 27) - 1));
    lead = head * base.scale_high;
    rest = (r.hi - head) * base.scale_high + r.hi * base.scale_low + r.lo * base.scale_high;
  }
  DoubleDouble s = fast_two_sum(w, lead);
  double lo = s.lo + (e * base.of2_low + base.table[2 * i + 1]) + rest + q;
  return {s.hi, lo};
}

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

// Out of line, so that the common path stays short: the subnormal x by the
// careful logarithm, and the special values.
[[gnu::noinline]] double log_outside(double x, DoubleDouble scale) {
  if (x > 0 && is_finite(x)) return rounded(dd_multiply(log_parts(x), scale), 0.0);
  double result = 0;
  log_special(x, result);
  return result;
}

// Zero, subnormal, negative, infinite and NaN x together: their bits less
// the smallest normal's lie above the largest finite's.
template <const LogBase& base>
double logarithm(double x, DoubleDouble scale) {
  if (to_bits(x) - 0x0010000000000000ull >= 0x7fe0000000000000ull) return log_outside(x, scale);
  DoubleDouble l = fast_log<base>(x);
  return l.hi + l.lo;
}

}  // namespace

double log(double x) { return logarithm<BaseE>(x, One); }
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
double log2(double x) { return logarithm<Base2>(x, InvLn2); }
float log2f(float x) { return float_log<float_log2>(x, InvLn2); }
long double log2l(long double x) { return log2(double(x)); }
double log10(double x) { return logarithm<Base10>(x, InvLn10); }
float log10f(float x) { return float_log<float_log10>(x, InvLn10); }
long double log10l(long double x) { return log10(double(x)); }

// As fast_log in base e, with the r^2/2 term exact (r_hi's 26-bit head
// squared, and head times the rest) and the series to r^7: every term left
// out or rounded is below 2^-66 of the result, near x = 1 too, where each
// is relative to r.
DoubleDouble log_precise(double x) {
  LogReduction reduced = reduce_for_log(x);
  int e = reduced.e, i = reduced.i;
  DoubleDouble r = reduced.r;
  double head = from_bits<double>(to_bits(r.hi) & ~((1ull << 27) - 1)), rest = r.hi - head;
  double r2 = r.hi * r.hi;
  const double* c = LnSeriesLong;
  double q = r2 * r.hi * ((c[0] + r.hi * c[1]) + r2 * ((c[2] + r.hi * c[3]) + r2 * c[4]));
  DoubleDouble s = fast_two_sum(e * LnOf2High + LnTable[2 * i], r.hi);
  DoubleDouble u = fast_two_sum(s.hi, -0.5 * (head * head));
  double lo = (s.lo + u.lo) + (e * LnOf2Low + LnTable[2 * i + 1]) + (r.lo * (1 - r.hi) - head * rest) + q;
  return {u.hi, lo};
}

DoubleDouble log_normal_parts(double x, double tail) { return fast_log<BaseE, true>(x, tail); }

double log_normal(double x, double tail) {
  DoubleDouble l = fast_log<BaseE, true>(x, tail);
  return l.hi + l.lo;
}

double log_normal_twice(double x) {
  DoubleDouble l = fast_log<BaseE>(x);
  DoubleDouble s = fast_two_sum(l.hi, LnOf2High);
  return s.hi + (s.lo + (l.lo + LnOf2Low));
}

// log(1 + x): near zero by the series; elsewhere of u = 1 + x rounded, with
// the rounding error of u, (x - (u - 1)) / u, added as log's slope there.
double log1p(double x) {
  if (x != x) return x + x;
  if (x <= -1) return x == -1 ? math_pole_error<double>(true) : math_domain_error<double>();
  if (!is_finite(x)) return x;
  if (abs_value(x) < 0x1p-9) return x + log1p_tail(x);
  DoubleDouble u = two_sum(1.0, x);
  DoubleDouble l = fast_log<BaseE, true>(u.hi, u.lo);  // u.hi is normal: x > -1 + 2^-53
  return l.hi + l.lo;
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

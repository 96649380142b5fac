// The float functions' fast paths: each computes its result in double, within
// 2^-37 of the exact value's size (each kernel says why), and the caller
// rounds that to float unless it lies so near a float rounding boundary that
// the exact value might lie on the other side; then the caller takes its slow,
// correctly rounded path. That happens about once in 2^12 calls.
#pragma once

#include "libc/math/float_bits.h"
#include "libc/math/float_tables.h"
#include "libc/math/sqrt.h"

// No fused multiply-add unless written: every architecture gives the same bits.
#if defined(__clang__)
#pragma clang fp contract(off)
#endif

namespace rt {

namespace float_kernel {

// Adding it rounds a value below 2^51 to an integer, which the low bits of
// the sum then hold (its own low 32 bits are clear).
constexpr double Shift = 0x1.8p52;

// A relative error of 2^-37 is at most 2^16 ulps of the double result.
constexpr uint64_t MarginUlps = 1u << 16;

// The low 32 bits are enough, and cheaper on 32-bit machines.
inline int64_t nearest_integer(double t, double& rounded) {
  double shifted = t + Shift;
  rounded = shifted - Shift;
  return int32_t(uint32_t(to_bits(shifted)));
}

}  // namespace float_kernel

// True when y, within the margin of the exact value, might round to a float
// other than the exact value's: a float midpoint (the 29 bits that double has
// beyond float being one half) lies within the margin of y. y must lie in
// float's normal range, where the midpoints sit at that bit. Only the low
// word matters.
inline bool float_rounding_unclear(double y) {
  using float_kernel::MarginUlps;
  constexpr uint32_t Half = 1u << 28, Mask = (1u << 29) - 1;
  return ((uint32_t(to_bits(y)) + uint32_t(MarginUlps) - Half) & Mask) <= 2 * MarginUlps;
}

// 2^((64 k + f)/64), |f| <= 1/2 (a little more), within double's normal
// range: 2^(j/64) for j = k mod 64 from the table (within 2^-53), the fit
// of 2^(f/64) within 2^-47.5 and its evaluation within about 2^-52.
inline double exp2_64ths(int64_t k, double f) {
  const double* c = FloatExp2Coefficients;
  double f2 = f * f;
  double table = FloatExp2Table[k & 63];
  double y = table + (table * f) * ((c[0] + f * c[1]) + f2 * (c[2] + f * c[3]));
  return from_bits<double>(to_bits(y) + (uint64_t(k >> 6) << 52));
}

// 2^(t/64) for |t| < 2^20: t = k + f exactly.
inline double exp2_64ths(double t) {
  double rounded;
  int64_t k = float_kernel::nearest_integer(t, rounded);
  return exp2_64ths(k, t - rounded);
}

// A positive finite float x = 2^e m, c = 1 + i/128 the nearest table point
// to m (c = 2 taken as c = 1 for m/2, so that nothing cancels near 1), and
// r = m/c - 1, exact: m's 24 bits times 1/c's 24 bits fit a double, and the
// difference from 1 is exact too. |r| <= 2^-7.9.
struct FloatLogReduced {
  int e;
  const double* entry;  // 1/c, -ln(1/c), -log2(1/c) high and low
  double r;
};

inline FloatLogReduced reduce_float_log(float x) {
  int e = 0;
  if (biased_exponent(x) == 0) {
    x *= 0x1p23f;
    e = -23;
  }
  uint32_t bits = to_bits(x);
  e += int(bits >> 23) - 127;
  uint32_t fraction = bits & FloatFormat<float>::MantissaMask;
  int i = int((fraction + (1u << 15)) >> 16);
  double m = from_bits<double>((uint64_t(fraction) << 29) | 0x3ff0000000000000ull);
  if (i == 128) {
    i = 0;
    e++;
    m *= 0.5;
  }
  const double* entry = FloatLogTable + 4 * i;
  return {e, entry, m * entry[0] - 1.0};
}

// (log(1 + r) - r) / r^2 for |r| <= 2^-7.9 (times 1/ln 2 with the log2
// coefficients): the series' next term is below 2^-50 of log(1 + r).
inline double float_log1p_rest(const double* c, double r) {
  double r2 = r * r;
  return (c[0] + r * c[1]) + r2 * ((c[2] + r * c[3]) + r2 * c[4]);
}

inline double float_log1p_small(double r) { return r + (r * r) * float_log1p_rest(FloatLog1pCoefficients, r); }

// The natural logarithm of a positive finite float. Where e ln 2 and -ln(1/c)
// cancel (e = -1, c near 2) their difference is exact and |log x| >= 2^-9,
// so the tables' errors of 2^-54 stay within 2^-44 of the result; elsewhere
// it is within a few 2^-53 of it (c = 1 and e = 0: the series alone).
inline double float_ln(float x) {
  FloatLogReduced l = reduce_float_log(x);
  return (l.e * FloatLn2 + l.entry[1]) + float_log1p_small(l.r);
}

// log2 x = hi + lo + r / ln 2 + r^2 rest: hi = e + -log2(1/c) (exact where
// they cancel), lo its rounding error and the table's low part; the sum
// within 2^-52 of log2 x where e = 0 and c = 1 (hi and lo are 0), else
// within 2^-52 of 1/128 + 2^-53 of log2 x.
struct FloatLog2Parts {
  double hi, lo, r, rest;
};

inline FloatLog2Parts float_log2_parts(float x) {
  FloatLogReduced l = reduce_float_log(x);
  double e = l.e;
  double hi = e + l.entry[2];
  double error = (e - hi) + l.entry[2];  // exact: |e| >= |-log2(1/c)| or e = 0
  return {hi, error + l.entry[3], l.r, float_log1p_rest(FloatLog2pCoefficients, l.r)};
}

inline double float_log2(float x) {
  FloatLog2Parts l = float_log2_parts(x);
  return l.hi + (l.lo + (l.r * FloatInvLn2 + (l.r * l.r) * l.rest));
}

// x reduced by the multiple k of pi/2 nearest it, |x| < 2^20: x - k P1 is
// exact (k P1 exact, and within a factor 2 of x), then the two roundings of
// the other parts: r within 2^-52 of its size plus 2^-92, which for every
// float below 2^20 (none lies within 2^-30 of a multiple of pi/2) is within
// 2^-51 of r.
struct FloatAngle {
  double r;
  unsigned quadrant;
};

inline FloatAngle reduce_float_angle(float x) {
  double kd;
  int64_t k = float_kernel::nearest_integer(double(x) * FloatTwoOverPi, kd);
  double r = ((double(x) - kd * FloatPiOver2Part1) - kd * FloatPiOver2Part2) - kd * FloatPiOver2Part3;
  return {r, unsigned(k) & 3};
}

// sin r and cos r for |r| <= pi/4 (a little more), each within about 2^-51
// of its size: the fits' errors are 2^-55 and 2^-50 of r^3 and r^4.
inline double float_sin_small(double r) {
  const double* s = FloatSinCoefficients;
  double z = r * r;
  return r + r * z * (s[0] + z * (s[1] + z * (s[2] + z * (s[3] + z * (s[4] + z * s[5])))));
}

inline double float_cos_small(double r) {
  const double* c = FloatCosCoefficients;
  double z = r * r;
  return (1 - 0.5 * z) + z * z * (c[0] + z * (c[1] + z * (c[2] + z * (c[3] + z * c[4]))));
}

// sin x (shift 0) or cos x (shift 1), |x| < 2^20.
inline double float_sine(float x, unsigned shift) {
  FloatAngle a = reduce_float_angle(x);
  unsigned quadrant = (a.quadrant + shift) & 3;
  double v = (quadrant & 1) != 0 ? float_cos_small(a.r) : float_sin_small(a.r);
  return quadrant >= 2 ? -v : v;
}

// tan x, |x| < 2^20: a quotient of two values each within 2^-51.
inline double float_tangent(float x) {
  FloatAngle a = reduce_float_angle(x);
  double s = float_sin_small(a.r), c = float_cos_small(a.r);
  return (a.quadrant & 1) != 0 ? -c / s : s / c;
}

// e^a and e^-a for 2^-5 <= a < 89.5, each within 2^-50.5 (the products'
// roundings of 2^-53 of 64 a / ln 2, and 2^-51 from the kernel).
struct FloatExpPair {
  double up, down;
};

inline FloatExpPair float_exp_pair(double a) {
  double t = a * FloatExpScale;
  return {exp2_64ths(t), exp2_64ths(-t)};
}

// sinh a for 2^-12 <= a < 89.5: below 2^-5 the series to a^7 (the next term
// below 2^-58 of it); above, (e^a - e^-a) / 2, whose cancellation costs at
// most a factor 16, so within 2^-46.
inline double float_sinh(double a) {
  if (a < 0x1p-5) {
    double z = a * a;
    const double* h = FloatSinhCoefficients;
    return a + a * z * (h[0] + z * (h[1] + z * h[2]));
  }
  FloatExpPair e = float_exp_pair(a);
  return 0.5 * (e.up - e.down);
}

// cosh a for 2^-5 <= a < 89.5, within 2^-50.
inline double float_cosh(double a) {
  FloatExpPair e = float_exp_pair(a);
  return 0.5 * (e.up + e.down);
}

// tanh a for 2^-12 <= a < 40: below 2^-5 the series to a^9 (the next term
// below 2^-55 of it); above, (e^2a - 1) / (e^2a + 1), e^2a - 1 cancelling by
// at most a factor 17: within 2^-46.
inline double float_tanh(double a) {
  if (a < 0x1p-5) {
    double z = a * a;
    const double* c = FloatTanhCoefficients;
    return a + a * z * ((c[0] + z * c[1]) + (z * z) * (c[2] + z * c[3]));
  }
  double e = exp2_64ths(2 * a * FloatExpScale);
  return (e - 1) / (e + 1);
}

// atan q for a finite q >= 0: beyond 1 as pi/2 - atan(1/q); then with c =
// i/16 the nearest table point, atan q = atan c + atan u, u = (q - c) /
// (1 + q c) with q - c exact and |u| <= 1/32, whose series is within 2^-53
// of it: in all within 2^-51 of the result.
inline double float_atan(double q) {
  bool inverted = q > 1;
  double a = inverted ? 1 / q : q;
  int i = int(a * 16 + 0.5);
  double c = i * 0.0625;
  double u = (a - c) / (1 + a * c);
  double z = u * u;
  const double* t = FloatAtanCoefficients;
  double v = FloatAtanTable[i] + (u + u * z * ((t[0] + z * t[1]) + (z * z) * (t[2] + z * t[3])));
  return inverted ? FloatPiOver2 - v : v;
}

// sqrt(1 - a^2) for a float 0 < a < 1: (1 - a)(1 + a) has only its
// product's rounding, so this is within 2^-52 of it.
inline double float_cosine_of_asin(double a) { return sqrt((1 - a) * (1 + a)); }

// The float form of an odd function: Fast of |x| for |x| in [low, high),
// with x's sign, where it rounds clearly; else the double function's value.
template <double (*Fast)(double)>
inline float odd_float_form(float x, float low, float high, double (*slow)(double)) {
  float a = abs_value(x);
  if (a >= low && a < high) {
    double y = Fast(a);
    if (!float_rounding_unclear(y)) return float(sign_of(x) ? -y : y);
  }
  return float(slow(x));
}

}  // namespace rt

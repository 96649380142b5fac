// libc/math/exp.cpp: the exponentials exp, exp2 and expm1, and the parts of
// e^x that pow and the hyperbolic functions build on.
#pragma once

#include "base/c_names.h"
#include "libc/math/exp_tables.h"
#include "libc/math/double_double.h"  // with it, no contraction of a * b + c

namespace rt {

RT_C double exp(double x);
RT_C float expf(float x);
RT_C long double expl(long double x);
RT_C double exp2(double x);
RT_C float exp2f(float x);
RT_C long double exp2l(long double x);
RT_C double expm1(double x);
RT_C float expm1f(float x);
RT_C long double expm1l(long double x);

// e^(x + tail) = (hi + lo) 2^e, hi + lo within [0.99, 2), to about 2^-60 of
// it; |x| at most 746 and |tail| far below one ulp of x.
struct ExpParts {
  double hi, lo;
  int e;
};

// Adding it rounds a value below 2^51 to an integer, which the low bits of
// the sum then hold.
inline constexpr double ExpShift = 0x1.8p52;
inline constexpr uint64_t ExpShiftBits = 0x4338000000000000ull;

// The exponential at r2 = r * 128 / ln 2 + index, already reduced: e^r with
// |r| <= ln 2 / 256 (a little more rounding away from nearest).
inline ExpParts exp_of_reduced(int64_t k, double r) {
  double r2 = r * r;
  // e^r - 1 by its Taylor series: the next term is below 2^-60 of the result.
  double p = r + r2 * (0.5 + r * (0x1.5555555555555p-3 + r * (0x1.5555555555555p-5 + r * 0x1.1111111111111p-7)));
  int j = int(k & 127);
  double t_hi = Exp2Table[2 * j], t_lo = Exp2Table[2 * j + 1];
  return {t_hi, t_lo + t_hi * p, int(k >> 7)};
}

// Inline, so that the functions built on it (pow, the hyperbolic ones) pay
// no call.
inline ExpParts exp_parts(double x, double tail) {
  double shifted = x * ExpScale + ExpShift;
  int64_t k = int64_t(to_bits(shifted) - ExpShiftBits);
  double kd = shifted - ExpShift;
  double r = (x - kd * ExpLn2High) - kd * ExpLn2Low + tail;
  return exp_of_reduced(k, r);
}

// e^(x + tail) by the fast path, within 0.5 + 2^-6 ulp, for |x| < 708 and
// |tail| at most an ulp of x: the result is normal.
double exp_normal(double x, double tail);

// e^x and e^-x as parts, for |x| at most 746, from one reduction: -x =
// -k/128 ln 2 - r, and e^-r - 1 is the series' even part less its odd part
// (the series to r^6, so that each is within 2^-60 of its value).
inline void exp_pair(double x, ExpParts& up, ExpParts& down) {
  double shifted = x * ExpScale + ExpShift;
  int64_t k = int64_t(to_bits(shifted) - ExpShiftBits);
  double kd = shifted - ExpShift;
  double r = (x - kd * ExpLn2High) - kd * ExpLn2Low, r2 = r * r;
  double odd = r * (1 + r2 * (ExpSeries[1] + r2 * ExpSeries[3]));
  double even = r2 * (ExpSeries[0] + r2 * (ExpSeries[2] + r2 * ExpSeries[4]));
  int j = int(k & 127), j_down = int(-k & 127);
  up = {Exp2Table[2 * j], Exp2Table[2 * j + 1] + Exp2Table[2 * j] * (even + odd), int(k >> 7)};
  down = {Exp2Table[2 * j_down], Exp2Table[2 * j_down + 1] + Exp2Table[2 * j_down] * (even - odd), int(-k >> 7)};
}

// The parts rounded to double once (twice in the subnormal range, still
// within one ulp); past the range, infinity and overflow.
double exp_finish(ExpParts parts);

// The parts rounded to float once; the result must lie within double's
// normal range, as every float result does.
float exp_finish_float(ExpParts parts);

}  // namespace rt

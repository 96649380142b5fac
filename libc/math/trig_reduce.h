// libc/math/trig_reduce.cpp: the reduction of a trigonometric argument to
// within pi/4 of a multiple of pi/2.
#pragma once

#include "libc/math/double_double.h"
#include "libc/math/trig_tables.h"

namespace rt {

// x = k pi/2 + (hi + lo), |hi + lo| at most about pi/4, to about 2^-100 of
// the remainder; quadrant is k mod 4. x finite.
struct ReducedAngle {
  double hi, lo;
  unsigned quadrant;
};

// |x| from 2^20 up, out of line: Payne and Hanek's reduction.
ReducedAngle reduce_large(double x);

inline constexpr double ReduceShift = 0x1.8p52;
inline constexpr uint64_t ReduceShiftBits = 0x4338000000000000ull;

// Below 2^20 (so that k fits 20 bits): x - k pi/2 with pi/2 in four parts,
// the first three short enough that their products with k are exact.
inline ReducedAngle reduce_medium(double x) {
  double shifted = x * TwoOverPi + ReduceShift;
  unsigned k = unsigned(to_bits(shifted) - ReduceShiftBits);
  double kd = shifted - ReduceShift;
  double a = x - kd * PiOver2Part1;  // exact: the two are close and short
  DoubleDouble s = two_sum(a, -kd * PiOver2Part2);
  DoubleDouble t = two_sum(s.hi, -kd * PiOver2Part3);
  DoubleDouble r = fast_two_sum(t.hi, (s.lo + t.lo) - kd * PiOver2Part4);
  return {r.hi, r.lo, k & 3};
}

inline ReducedAngle reduce_angle(double x) {
  double ax = abs_value(x);
  if (ax <= 0x1.921fb54442d18p-1) return {x, 0, 0};
  if (ax < 0x1p20) return reduce_medium(x);
  return reduce_large(x);
}

}  // namespace rt

// libc/math/trig_reduce.cpp: the reduction of a trigonometric argument to
// within pi/4 of a multiple of pi/2.
#pragma once

#include "libc/math/double_double.h"

namespace rt {

// x = k pi/2 + (hi + lo), |hi + lo| at most about pi/4, to about 2^-100 of
// the remainder; quadrant is k mod 4. x finite.
struct ReducedAngle {
  double hi, lo;
  unsigned quadrant;
};
ReducedAngle reduce_angle(double x);

}  // namespace rt

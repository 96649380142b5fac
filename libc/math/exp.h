// libc/math/exp.cpp: the exponentials exp, exp2 and expm1, and the parts of
// e^x that pow and the hyperbolic functions build on.
#pragma once

#include "base/c_names.h"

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
ExpParts exp_parts(double x, double tail);

// e^(x + tail) by the fast path, within 0.5 + 2^-6 ulp, for |x| < 708 and
// |tail| at most an ulp of x: the result is normal.
double exp_normal(double x, double tail);

// The parts rounded to double once (twice in the subnormal range, still
// within one ulp); past the range, infinity and overflow.
double exp_finish(ExpParts parts);

// The parts rounded to float once; the result must lie within double's
// normal range, as every float result does.
float exp_finish_float(ExpParts parts);

}  // namespace rt

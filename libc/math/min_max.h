// libc/math/min_max.cpp: fmin, fmax and fdim.
#pragma once

#include "base/c_names.h"

namespace rt {

// Picks one operand or subtracts the two; the long double forms work in double precision.
RT_C double fmin(double x, double y);
RT_C float fminf(float x, float y);
RT_C long double fminl(long double x, long double y);
RT_C double fmax(double x, double y);
RT_C float fmaxf(float x, float y);
RT_C long double fmaxl(long double x, long double y);
// Zero unless x > y; a NaN operand gives NaN, unlike in fmin.
RT_C double fdim(double x, double y);
RT_C float fdimf(float x, float y);
RT_C long double fdiml(long double x, long double y);

}  // namespace rt

// libc/math/roots.cpp: the cube root and the hypotenuse.
#pragma once

#include "base/c_names.h"

namespace rt {

RT_C double cbrt(double x);
RT_C float cbrtf(float x);
RT_C long double cbrtl(long double x);
RT_C double hypot(double x, double y);
RT_C float hypotf(float x, float y);
RT_C long double hypotl(long double x, long double y);

}  // namespace rt

// libc/math/trig.cpp: sin, cos and tan.
#pragma once

#include "base/c_names.h"
#include "libc/math/double_double.h"

namespace rt {

RT_C double sin(double x);
RT_C float sinf(float x);
RT_C long double sinl(long double x);
RT_C double cos(double x);
RT_C float cosf(float x);
RT_C long double cosl(long double x);
RT_C double tan(double x);
RT_C float tanf(float x);
RT_C long double tanl(long double x);

// sin(pi f) for |f| <= 1/2, in two parts: the reflection of the gamma
// functions.
DoubleDouble sin_pi_parts(double f);

}  // namespace rt

// libc/math/inverse_trig.cpp: atan, atan2, asin and acos.
#pragma once

#include "base/c_names.h"

namespace rt {

// The long double forms compute in double and so gain no precision; atan2 takes y first, and asin
// and acos beyond [-1, 1] set errno EDOM.
RT_C double atan(double x);
RT_C float atanf(float x);
RT_C long double atanl(long double x);
RT_C double atan2(double y, double x);
RT_C float atan2f(float y, float x);
RT_C long double atan2l(long double y, long double x);
RT_C double asin(double x);
RT_C float asinf(float x);
RT_C long double asinl(long double x);
RT_C double acos(double x);
RT_C float acosf(float x);
RT_C long double acosl(long double x);

}  // namespace rt

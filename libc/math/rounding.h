// libc/math/rounding.cpp: rounding to integral values.
#pragma once

#include "base/c_names.h"

namespace rt {

// Rounds on the bits or by steps that are exact, except rint, which lets the floating-point unit
// round; the long double forms work in double.
RT_C double ceil(double x);
RT_C float ceilf(float x);
RT_C long double ceill(long double x);
RT_C double floor(double x);
RT_C float floorf(float x);
RT_C long double floorl(long double x);
RT_C double trunc(double x);
RT_C float truncf(float x);
RT_C long double truncl(long double x);
// Halves go away from zero: round(-2.5) is -3.
RT_C double round(double x);
RT_C float roundf(float x);
RT_C long double roundl(long double x);
// A NaN or a value out of range gives the lowest long.
RT_C long lround(double x);
RT_C long lroundf(float x);
RT_C long lroundl(long double x);
RT_C long long llround(double x);
RT_C long long llroundf(float x);
RT_C long long llroundl(long double x);
// In the current direction: to nearest, rint(2.5) is 2.
RT_C double rint(double x);
RT_C float rintf(float x);
RT_C long double rintl(long double x);
RT_C long lrint(double x);
RT_C long lrintf(float x);
RT_C long lrintl(long double x);
RT_C long long llrint(double x);
RT_C long long llrintf(float x);
RT_C long long llrintl(long double x);
// Agrees with rint but never raises inexact.
RT_C double nearbyint(double x);
RT_C float nearbyintf(float x);
RT_C long double nearbyintl(long double x);

}  // namespace rt

// libc/math/hyperbolic.cpp: sinh, cosh, tanh and their inverses.
#pragma once

#include "base/c_names.h"

namespace rt {

// The hyperbolic functions and their inverses, each in double, float and long double. The inverses
// are real only on part of the line: acosh from 1 up, atanh between its poles at -1 and 1.
RT_C double sinh(double x);
RT_C float sinhf(float x);
RT_C long double sinhl(long double x);
RT_C double cosh(double x);
RT_C float coshf(float x);
RT_C long double coshl(long double x);
RT_C double tanh(double x);
RT_C float tanhf(float x);
RT_C long double tanhl(long double x);
RT_C double asinh(double x);
RT_C float asinhf(float x);
RT_C long double asinhl(long double x);
RT_C double acosh(double x);
RT_C float acoshf(float x);
RT_C long double acoshl(long double x);
RT_C double atanh(double x);
RT_C float atanhf(float x);
RT_C long double atanhl(long double x);

}  // namespace rt

// libc/math/erf.cpp: the error function and its complement.
#pragma once

#include "base/c_names.h"

namespace rt {

RT_C double erf(double x);
RT_C float erff(float x);
RT_C long double erfl(long double x);
RT_C double erfc(double x);
RT_C float erfcf(float x);
RT_C long double erfcl(long double x);

}  // namespace rt

// libc/math/pow.cpp: x raised to the power y.
#pragma once

#include "base/c_names.h"

namespace rt {

RT_C double pow(double x, double y);
RT_C float powf(float x, float y);
RT_C long double powl(long double x, long double y);

}  // namespace rt

// libc/math/fma.cpp: x * y + z rounded once.
#pragma once

#include "base/c_names.h"

namespace rt {

RT_C double fma(double x, double y, double z);
RT_C float fmaf(float x, float y, float z);
RT_C long double fmal(long double x, long double y, long double z);

}  // namespace rt

// libc/math/sqrt.cpp: the square root, on each unit's own correctly rounded
// instruction.
#pragma once

#include "base/c_names.h"

namespace rt {

RT_C double sqrt(double x);
RT_C float sqrtf(float x);
RT_C long double sqrtl(long double x);

}  // namespace rt

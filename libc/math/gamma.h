// libc/math/gamma.cpp: the gamma function and the logarithm of its magnitude.
#pragma once

#include "base/c_names.h"

namespace rt {

RT_C double tgamma(double x);
RT_C float tgammaf(float x);
RT_C long double tgammal(long double x);
RT_C double lgamma(double x);
RT_C float lgammaf(float x);
RT_C long double lgammal(long double x);

}  // namespace rt

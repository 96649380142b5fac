// libc/math/remainder.cpp: the exact remainders fmod, remainder and remquo.
#pragma once

#include "base/c_names.h"

namespace rt {

// Divides |x| by |y| exactly, by shift and subtract, in double for every form.
RT_C double fmod(double x, double y);
RT_C float fmodf(float x, float y);
RT_C long double fmodl(long double x, long double y);
// The quotient goes to nearest: remainder(5, 3) is -1, fmod(5, 3) is 2.
RT_C double remainder(double x, double y);
RT_C float remainderf(float x, float y);
RT_C long double remainderl(long double x, long double y);
// *quo keeps the quotient's low 31 bits, negated when the signs differ.
RT_C double remquo(double x, double y, int* quo);
RT_C float remquof(float x, float y, int* quo);
RT_C long double remquol(long double x, long double y, int* quo);

}  // namespace rt

// libc/math/fma.cpp: x * y + z rounded once.
#pragma once

#include "base/c_names.h"

namespace rt {

RT_C double fma(double x, double y, double z);
RT_C float fmaf(float x, float y, float z);
RT_C long double fmal(long double x, long double y, long double z);

#if !defined(__aarch64__)
// fma and fmaf for finite, non-zero operands, as a processor without the FMA
// instructions computes them (the tests reach that path on any processor).
double fma_without_unit(double x, double y, double z);
float fmaf_without_unit(float x, float y, float z);
#endif

}  // namespace rt

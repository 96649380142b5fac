// libc/math/manipulate.cpp: the exact manipulations of the floating-point
// formats: parts, scaling, exponents, neighbours, signs and NaNs.
#pragma once

#include "base/c_names.h"

namespace rt {

// ilogb of zero and of a NaN (infinity gives INT_MAX too).
inline constexpr int FP_ILOGB0 = -2147483647;
inline constexpr int FP_ILOGBNAN = 2147483647;

// The fraction's magnitude is in [1/2, 1): 8.0 gives 0.5 and stores 4. Zero, infinity and NaN
// store 0.
RT_C double frexp(double value, int* exp);
RT_C float frexpf(float value, int* exp);
RT_C long double frexpl(long double value, int* exp);
RT_C double ldexp(double x, int exp);
RT_C float ldexpf(float x, int exp);
RT_C long double ldexpl(long double x, int exp);
// Both parts keep value's sign: -2.5 gives -0.5 and stores -2; an infinity leaves a zero fraction.
RT_C double modf(double value, double* iptr);
RT_C float modff(float value, float* iptr);
RT_C long double modfl(long double value, long double* iptr);
RT_C double scalbn(double x, int n);
RT_C float scalbnf(float x, int n);
RT_C long double scalbnl(long double x, int n);
RT_C double scalbln(double x, long n);
RT_C float scalblnf(float x, long n);
RT_C long double scalblnl(long double x, long n);
RT_C int ilogb(double x);
RT_C int ilogbf(float x);
RT_C int ilogbl(long double x);
// Zero is a pole here, -infinity with ERANGE, where ilogb reports EDOM.
RT_C double logb(double x);
RT_C float logbf(float x);
RT_C long double logbl(long double x);
// Equal operands return y, so the sign of a zero y survives. A step from a non-zero x to a
// subnormal, zero or infinity sets ERANGE.
RT_C double nextafter(double x, double y);
RT_C float nextafterf(float x, float y);
RT_C long double nextafterl(long double x, long double y);
// y is compared in long double, so a difference too small for double still picks the direction.
RT_C double nexttoward(double x, long double y);
RT_C float nexttowardf(float x, long double y);
RT_C long double nexttowardl(long double x, long double y);
RT_C double copysign(double x, double y);
RT_C float copysignf(float x, float y);
RT_C long double copysignl(long double x, long double y);
// The tag's digits become the payload, cut to 51 bits: "0x1f" gives 31, an invalid digit 0.
RT_C double nan(const char* tagp);
RT_C float nanf(const char* tagp);
RT_C long double nanl(const char* tagp);
RT_C double fabs(double x);
RT_C float fabsf(float x);
RT_C long double fabsl(long double x);

}  // namespace rt

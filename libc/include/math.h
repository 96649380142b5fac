/* <math.h>: the mathematical library, C17 7.12. long double is double on
 * these targets, so each l form is its double form. Errors are reported both
 * ways: errno (EDOM, ERANGE) and the floating-point exceptions of <fenv.h>. */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

/* Each operation evaluates in its own type (FLT_EVAL_METHOD 0). */
typedef float float_t;
typedef double double_t;

/* These are compiler builtins rather than library calls, so they can stand in static initializers. */
#define HUGE_VAL (__builtin_huge_val())
#define HUGE_VALF (__builtin_huge_valf())
#define HUGE_VALL (__builtin_huge_vall())
#define INFINITY (__builtin_inff())
/* A NaN compares unequal to everything, itself included, so test for it with isnan and not with
   ==. */
#define NAN (__builtin_nanf(""))

#define FP_NAN 0
#define FP_INFINITE 1
#define FP_ZERO 2
#define FP_SUBNORMAL 3
#define FP_NORMAL 4

/* Equal to -INT_MAX, one above INT_MIN, so it can be negated without overflow. */
#define FP_ILOGB0 (-2147483647)
#define FP_ILOGBNAN 2147483647

#define MATH_ERRNO 1
#define MATH_ERREXCEPT 2
#define math_errhandling (MATH_ERRNO | MATH_ERREXCEPT)

/* The builtin fixes the order of its first five arguments, which is not the numeric order of the
   constants: normal comes before subnormal and zero. */
#define fpclassify(x) __builtin_fpclassify(FP_NAN, FP_INFINITE, FP_NORMAL, FP_SUBNORMAL, FP_ZERO, (x))
#define isfinite(x) __builtin_isfinite(x)
#define isinf(x) __builtin_isinf(x)
#define isnan(x) __builtin_isnan(x)
#define isnormal(x) __builtin_isnormal(x)
/* Looks at the sign bit alone, so it is true for -0.0, where x < 0 is false. */
#define signbit(x) __builtin_signbit(x)
/* Unlike the operators, these comparisons raise no FE_INVALID for a quiet NaN operand; they just
   give 0. */
#define isgreater(x, y) __builtin_isgreater((x), (y))
#define isgreaterequal(x, y) __builtin_isgreaterequal((x), (y))
#define isless(x, y) __builtin_isless((x), (y))
#define islessequal(x, y) __builtin_islessequal((x), (y))
/* False when an operand is NaN, whereas != would be true. */
#define islessgreater(x, y) __builtin_islessgreater((x), (y))
#define isunordered(x, y) __builtin_isunordered((x), (y))

/* The functions of one argument and one result type, in all three types. */
#define __RT_MATH_1(name) \
  double name(double x);  \
  float name##f(float x); \
  long double name##l(long double x);
/* Pasting suffixes makes three prototypes of one name: __RT_MATH_2(pow) declares pow, powf and
   powl. The expansion ends in its own semicolon, so the uses below have none. */
#define __RT_MATH_2(name)          \
  double name(double x, double y); \
  float name##f(float x, float y); \
  long double name##l(long double x, long double y);

__RT_MATH_1(sqrt)
__RT_MATH_1(exp)
__RT_MATH_1(exp2)
__RT_MATH_1(expm1)
__RT_MATH_1(log)
__RT_MATH_1(log2)
__RT_MATH_1(log10)
__RT_MATH_1(log1p)
__RT_MATH_1(sin)
__RT_MATH_1(cos)
__RT_MATH_1(tan)
__RT_MATH_1(asin)
__RT_MATH_1(acos)
__RT_MATH_1(atan)
__RT_MATH_1(sinh)
__RT_MATH_1(cosh)
__RT_MATH_1(tanh)
__RT_MATH_1(asinh)
__RT_MATH_1(acosh)
__RT_MATH_1(atanh)
__RT_MATH_1(cbrt)
__RT_MATH_1(erf)
__RT_MATH_1(erfc)
__RT_MATH_1(tgamma)
__RT_MATH_1(lgamma)
__RT_MATH_1(ceil)
__RT_MATH_1(floor)
__RT_MATH_1(trunc)
__RT_MATH_1(round)
__RT_MATH_1(rint)
__RT_MATH_1(nearbyint)
__RT_MATH_1(logb)
__RT_MATH_1(fabs)
__RT_MATH_2(pow)
__RT_MATH_2(atan2)
__RT_MATH_2(hypot)
__RT_MATH_2(fmod)
__RT_MATH_2(remainder)
__RT_MATH_2(fmin)
__RT_MATH_2(fmax)
__RT_MATH_2(fdim)
__RT_MATH_2(nextafter)
__RT_MATH_2(copysign)

double fma(double x, double y, double z);
/* The product is not rounded before the addition; only the final sum is. */
float fmaf(float x, float y, float z);
long double fmal(long double x, long double y, long double z);
/* The quotient is rounded to nearest, ties to even, and quo need hold only its sign and low bits:
   5 by 3 leaves -1, with 2 in quo. */
double remquo(double x, double y, int* quo);
float remquof(float x, float y, int* quo);
long double remquol(long double x, long double y, int* quo);
/* Halves go away from zero whatever the rounding mode, so 2.5 gives 3; lrint follows the mode and
   gives 2 under FE_TONEAREST. */
long lround(double x);
long lroundf(float x);
long lroundl(long double x);
long long llround(double x);
long long llroundf(float x);
long long llroundl(long double x);
long lrint(double x);
long lrintf(float x);
long lrintl(long double x);
long long llrint(double x);
long long llrintf(float x);
long long llrintl(long double x);
/* Splits a value into a fraction from 0.5 up to 1 and a power of two: 8.0 gives 0.5 with exponent
   4, which ldexp puts together again. */
double frexp(double value, int* exp);
float frexpf(float value, int* exp);
long double frexpl(long double value, int* exp);
double ldexp(double x, int exp);
float ldexpf(float x, int exp);
long double ldexpl(long double x, int exp);
/* Both parts keep the sign: -3.75 gives -0.75 and stores -3.0. */
double modf(double value, double* iptr);
float modff(float value, float* iptr);
long double modfl(long double value, long double* iptr);
double scalbn(double x, int n);
float scalbnf(float x, int n);
long double scalbnl(long double x, int n);
double scalbln(double x, long n);
float scalblnf(float x, long n);
long double scalblnl(long double x, long n);
int ilogb(double x);
int ilogbf(float x);
int ilogbl(long double x);
double nexttoward(double x, long double y);
/* The target keeps its wider type: narrowed to float, one just above 1.0f could become 1.0f itself
   and no step would be taken. */
float nexttowardf(float x, long double y);
long double nexttowardl(long double x, long double y);
double nan(const char* tagp);
float nanf(const char* tagp);
long double nanl(const char* tagp);

#undef __RT_MATH_1
#undef __RT_MATH_2

#ifdef __cplusplus
}
#endif

#include "libc/math/sqrt.h"

#include "libc/math/float_bits.h"
#include "libc/math/math_error.h"

namespace rt {

namespace {

double root(double x) {
#if defined(__aarch64__)
  __asm__("fsqrt %d0, %d1" : "=w"(x) : "w"(x));
#elif defined(__SSE2_MATH__)
  __asm__("sqrtsd %1, %0" : "=x"(x) : "x"(x));
#else
  // The x87 unit, its precision control at double, as UEFI leaves it.
  __asm__("fsqrt" : "+t"(x));
#endif
  return x;
}

float root(float x) {
#if defined(__aarch64__)
  __asm__("fsqrt %s0, %s1" : "=w"(x) : "w"(x));
#elif defined(__SSE_MATH__)
  __asm__("sqrtss %1, %0" : "=x"(x) : "x"(x));
#else
  x = float(root(double(x)));  // exact: 53 bits hold float's root and more
#endif
  return x;
}

}  // namespace

// -0 has the root -0; below it the domain ends.
double sqrt(double x) { return x < 0 ? math_domain_error<double>() : root(x); }
float sqrtf(float x) { return x < 0 ? math_domain_error<float>() : root(x); }
long double sqrtl(long double x) { return sqrt(double(x)); }

}  // namespace rt

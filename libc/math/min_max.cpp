#include "libc/math/min_max.h"

#include "libc/errno.h"
#include "libc/math/float_bits.h"

namespace rt {

namespace {

// A quiet NaN counts as missing data: the other operand wins; a signaling
// one gives a quiet NaN and invalid, as IEEE 754's minNum and maxNum say. -0
// is below +0.
template <class T>
T pick(T x, T y, bool want_max) {
  if (is_signaling(x) || is_signaling(y)) return x + y;
  if (is_nan(x)) return is_nan(y) ? x + y : y;
  if (is_nan(y)) return x;
  if (x == y) return sign_of(x) == want_max ? y : x;
  return (x < y) == want_max ? y : x;
}

template <class T>
T positive_difference(T x, T y) {
  if (is_nan(x) || is_nan(y)) return x + y;
  if (!(x > y)) return 0;
  T result = x - y;
  if (!is_finite(result)) errno = ERANGE;
  return result;
}

}  // namespace

double fmin(double x, double y) { return pick(x, y, false); }
float fminf(float x, float y) { return pick(x, y, false); }
long double fminl(long double x, long double y) { return pick(double(x), double(y), false); }
double fmax(double x, double y) { return pick(x, y, true); }
float fmaxf(float x, float y) { return pick(x, y, true); }
long double fmaxl(long double x, long double y) { return pick(double(x), double(y), true); }
double fdim(double x, double y) { return positive_difference(x, y); }
float fdimf(float x, float y) { return positive_difference(x, y); }
long double fdiml(long double x, long double y) { return positive_difference(double(x), double(y)); }

}  // namespace rt

#include "libc/math/manipulate.h"

#include "libc/errno.h"
#include "libc/math/fenv.h"
#include "libc/math/float_bits.h"
#include "libc/math/math_error.h"
#include "libc/math/rounding.h"

namespace rt {

namespace {

// x's exponent when x is finite and not zero: ilogb's value.
int exponent_of(double x) {
  int biased = biased_exponent(x);
  if (biased != 0) return biased - 1023;
  return biased_exponent(x * 0x1p54) - 1023 - 54;
}

// x times 2^n, rounded once: the steps before the last are exact, or the
// result is beyond the range either way. errno ERANGE when it overflows or
// underflows to zero.
double scale(double value, long n) {
  double x = value;
  if (n > 1023) {
    x *= 0x1p1023;
    n -= 1023;
    if (n > 1023) {
      x *= 0x1p1023;
      n = n - 1023 > 1023 ? 1023 : n - 1023;
    }
  } else if (n < -1022) {
    x *= 0x1p-969;  // 2^(-1022 + 53): keeps every bit of a normal x
    n += 969;
    if (n < -1022) {
      x *= 0x1p-969;
      n = n + 969 < -1022 ? -1022 : n + 969;
    }
  }
  double result = x * from_bits<double>(uint64_t(1023 + n) << 52);
  if (is_finite(value) && !is_finite(result)) errno = ERANGE;
  if (value != 0 && result == 0) errno = ERANGE;
  return result;
}

// float scaling through double: the product is exact there for every
// exponent that can matter, and rounds once when it becomes float.
float scale_float(float x, long n) {
  n = n > 400 ? 400 : (n < -400 ? -400 : n);
  float result = float(double(x) * from_bits<double>(uint64_t(1023 + n) << 52));
  if (is_finite(x) && !is_finite(result)) errno = ERANGE;
  if (x != 0 && result == 0) errno = ERANGE;
  return result;
}

// The neighbour of x towards +infinity (up) or -infinity; past the largest
// value that is infinity, whatever the rounding direction.
template <class T>
T step(T x, bool up) {
  if (x == 0) return from_bits<T>(up ? 1 : (FloatFormat<T>::SignBit | 1));
  FloatBits<T> bits = to_bits(x);
  bits = (up != sign_of(x)) ? bits + 1 : bits - 1;
  T result = from_bits<T>(bits);
  if (!is_finite(result) || biased_exponent(result) == 0) {
    errno = ERANGE;
    feraiseexcept(FE_INEXACT | (is_finite(result) ? FE_UNDERFLOW : FE_OVERFLOW));
  }
  return result;
}

template <class T, class U>
T next(T x, U y) {
  if (x != x || y != y) return x + T(y);
  if (U(x) == y) return T(y);
  return step(x, U(x) < y);
}

// The payload of nan("n-char-sequence"): the sequence read as strtoull would,
// in base 16 after 0x, 8 after a 0, 10 otherwise; another text gives none.
uint64_t nan_payload(const char* tag) {
  unsigned base = 10;
  if (tag[0] == '0') {
    base = (tag[1] == 'x' || tag[1] == 'X') ? 16 : 8;
    tag += base == 16 ? 2 : 1;
  }
  uint64_t payload = 0;
  for (; *tag != 0; tag++) {
    char c = *tag;
    unsigned digit = c >= '0' && c <= '9' ? unsigned(c - '0')
                     : (c | 0x20) >= 'a' && (c | 0x20) <= 'z' ? unsigned((c | 0x20) - 'a' + 10) : 99;
    if (digit >= base) return 0;
    payload = payload * base + digit;
  }
  return payload;
}

}  // namespace

double frexp(double value, int* exp) {
  if (value == 0 || !is_finite(value)) {
    *exp = 0;
    return value + value;
  }
  int e = exponent_of(value) + 1;
  *exp = e;
  uint64_t bits = to_bits(biased_exponent(value) == 0 ? value * 0x1p54 : value);
  return from_bits<double>((bits & ~(uint64_t(0x7ff) << 52)) | (uint64_t(1022) << 52));
}

float frexpf(float value, int* exp) { return float(frexp(value, exp)); }
long double frexpl(long double value, int* exp) { return frexp(double(value), exp); }
double ldexp(double x, int exp) { return scalbn(x, exp); }  // one body: on IA32 a copy ran 4 times slower
float ldexpf(float x, int exp) { return scale_float(x, exp); }
long double ldexpl(long double x, int exp) { return scale(double(x), exp); }
double scalbn(double x, int n) { return scale(x, n); }
float scalbnf(float x, int n) { return scale_float(x, n); }
long double scalbnl(long double x, int n) { return scale(double(x), n); }
double scalbln(double x, long n) { return scale(x, n); }
float scalblnf(float x, long n) { return scale_float(x, n); }
long double scalblnl(long double x, long n) { return scale(double(x), n); }

double modf(double value, double* iptr) {
  double integral = trunc(value);
  *iptr = integral;
  if (is_nan(value)) return value + value;
  return copysign(is_finite(value) ? value - integral : 0.0, value);
}

float modff(float value, float* iptr) {
  double integral;
  float fraction = float(modf(value, &integral));
  *iptr = float(integral);
  return fraction;
}

long double modfl(long double value, long double* iptr) {
  double integral;
  double fraction = modf(double(value), &integral);
  *iptr = integral;
  return fraction;
}

int ilogb(double x) {
  if (x == 0 || !is_finite(x)) {
    (void)math_domain_error<double>();
    return x == 0 ? FP_ILOGB0 : FP_ILOGBNAN;
  }
  return exponent_of(x);
}

int ilogbf(float x) { return ilogb(x); }
int ilogbl(long double x) { return ilogb(double(x)); }

double logb(double x) {
  if (x == 0) return math_pole_error<double>(true);
  if (!is_finite(x)) return x * x;
  return exponent_of(x);
}

float logbf(float x) { return float(logb(x)); }
long double logbl(long double x) { return logb(double(x)); }
double nextafter(double x, double y) { return next(x, y); }
float nextafterf(float x, float y) { return next(x, y); }
long double nextafterl(long double x, long double y) { return next(double(x), double(y)); }
double nexttoward(double x, long double y) { return next(x, y); }
float nexttowardf(float x, long double y) { return next(x, y); }
long double nexttowardl(long double x, long double y) { return next(double(x), y); }

double copysign(double x, double y) { return copy_sign(x, y); }

float copysignf(float x, float y) {
  return from_bits<float>((to_bits(x) & ~FloatFormat<float>::SignBit) | (to_bits(y) & FloatFormat<float>::SignBit));
}

long double copysignl(long double x, long double y) { return copysign(double(x), double(y)); }

double nan(const char* tagp) {
  return from_bits<double>(0x7ff8000000000000ull | (nan_payload(tagp) & 0x7ffffffffffffull));
}

float nanf(const char* tagp) { return from_bits<float>(0x7fc00000u | uint32_t(nan_payload(tagp) & 0x3fffff)); }
long double nanl(const char* tagp) { return nan(tagp); }
double fabs(double x) { return abs_value(x); }
float fabsf(float x) { return abs_value(x); }
long double fabsl(long double x) { return fabs(double(x)); }

}  // namespace rt

#include "libc/math/remainder.h"

#include "libc/math/float_bits.h"
#include "libc/math/math_error.h"

namespace rt {

namespace {

constexpr uint64_t Leading = 1ull << 52;

// A finite, non-zero |x| as m * 2^e with m in [2^52, 2^53).
void unpack(double x, uint64_t& m, int& e) {
  int biased = biased_exponent(x);
  m = to_bits(x) & FloatFormat<double>::MantissaMask;
  if (biased == 0) {
    int shift = __builtin_clzll(m) - 11;
    m <<= shift;
    e = -1074 - shift;
  } else {
    m |= Leading;
    e = biased - 1075;
  }
}

// m * 2^e, positive, exactly representable.
double pack(uint64_t m, int e) {
  if (m == 0) return 0;
  int shift = __builtin_clzll(m) - 11;
  m <<= shift;
  e -= shift;
  int biased = e + 1075;
  if (biased >= 1) return from_bits<double>((uint64_t(biased) << 52) | (m & FloatFormat<double>::MantissaMask));
  return from_bits<double>(m >> (1 - biased));
}

struct Division {
  double remainder;   // |x| - q |y|, in [0, |y|)
  unsigned quotient;  // the low bits of q
};

// |x| divided by |y|, both finite and non-zero, by shift and subtract: exact,
// with no 64-bit division (which IA32 has not).
Division divide(double x, double y) {
  uint64_t mx, my;
  int ex, ey;
  unpack(x, mx, ex);
  unpack(y, my, ey);
  if (ex < ey) return {abs_value(x), 0};
  unsigned quotient = 0;
  for (int n = ex - ey; n > 0; n--) {
    if (mx >= my) {
      mx -= my;
      quotient++;
    }
    mx <<= 1;
    quotient <<= 1;
  }
  if (mx >= my) {
    mx -= my;
    quotient++;
  }
  return {pack(mx, ey), quotient};
}

// The remainder of the quotient rounded to nearest (ties to even), its sign
// that of x; quotient's low bits with the sign of x / y.
double nearest_remainder(double x, double y, int* quo) {
  *quo = 0;
  if (is_nan(x) || is_nan(y)) return x + y;
  if (!is_finite(x) || y == 0) return math_domain_error<double>();
  if (!is_finite(y) || x == 0) return x;
  Division d = divide(x, y);
  double ay = abs_value(y);
  double r = d.remainder;
  if (2 * r > ay || (2 * r == ay && (d.quotient & 1) != 0)) {
    r -= ay;
    d.quotient++;
  }
  int q = int(d.quotient & 0x7fffffff);
  *quo = sign_of(x) != sign_of(y) ? -q : q;
  return sign_of(x) ? -r : r;
}

}  // namespace

double fmod(double x, double y) {
  if (is_nan(x) || is_nan(y)) return x + y;
  if (!is_finite(x) || y == 0) return math_domain_error<double>();
  if (!is_finite(y) || x == 0) return x;
  double r = divide(x, y).remainder;
  return sign_of(x) ? -r : r;
}

// The float forms through double: the remainder is exact, so the same there.
float fmodf(float x, float y) { return float(fmod(x, y)); }
long double fmodl(long double x, long double y) { return fmod(double(x), double(y)); }

double remainder(double x, double y) {
  int quo;
  return nearest_remainder(x, y, &quo);
}

float remainderf(float x, float y) { return float(remainder(x, y)); }
long double remainderl(long double x, long double y) { return remainder(double(x), double(y)); }
double remquo(double x, double y, int* quo) { return nearest_remainder(x, y, quo); }
float remquof(float x, float y, int* quo) { return float(nearest_remainder(x, y, quo)); }
long double remquol(long double x, long double y, int* quo) { return nearest_remainder(double(x), double(y), quo); }

}  // namespace rt

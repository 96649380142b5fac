#include "libc/math/erf.h"

#include <stddef.h>

#include "libc/errno.h"
#include "libc/math/double_double.h"
#include "libc/math/erf_tables.h"
#include "libc/math/exp.h"
#include "libc/math/math_error.h"

namespace rt {

namespace {

// erf x for |x| <= 1/2, in two parts: x E0 exact, the rest beside it.
DoubleDouble erf_small(double x) {
  double z = x * x;
  double p = ErfCoefficients[12];
  for (size_t i = 12; i-- > 1;) p = ErfCoefficients[i] + z * p;
  DoubleDouble lead = two_product(x, ErfCoefficients[0]);
  return fast_two_sum(lead.hi, lead.lo + x * ErfE0Low + x * (z * p));
}

// erfc x = (y.hi + y.lo) 2^e.
struct ErfcParts {
  DoubleDouble y;
  int e;
};

// g(1/x) of erfc x = e^(-x^2) g(1/x), 1/2 <= x < 28, in two parts: 1/x in two
// parts too, the first two terms of the polynomial in two parts.
DoubleDouble erfc_factor(double x) {
  size_t piece = 0;
  while (piece + 1 < sizeof ErfcPieces / sizeof ErfcPieces[0] && x >= ErfcPieces[piece + 1][0]) piece++;
  const double* c = ErfcPieces[piece];
  double t = 1 / x;
  DoubleDouble tx = near_product(t, x);
  double t_lo = ((1 - tx.hi) - tx.lo) * t;  // the rest of 1/x: t is near enough 1/x for it
  double u = t - c[1];
  // c[6] + c[7] u + ... + c[19] u^13 by Estrin's scheme, whose pairs run side
  // by side: it is a correction below u^2 c[6] of the result.
  double u2 = u * u, u4 = u2 * u2, u8 = u4 * u4;
  double p03 = (c[6] + u * c[7]) + u2 * (c[8] + u * c[9]), p47 = (c[10] + u * c[11]) + u2 * (c[12] + u * c[13]);
  double p8b = (c[14] + u * c[15]) + u2 * (c[16] + u * c[17]), pcd = c[18] + u * c[19];
  double p = (p03 + u4 * p47) + u8 * (p8b + u4 * pcd);
  DoubleDouble linear = near_product(u, c[4]);
  DoubleDouble sum = two_sum(c[2], linear.hi);
  double slope = c[4] + 2 * u * p;
  return fast_two_sum(sum.hi, sum.lo + c[3] + linear.lo + u * c[5] + u * u * p + t_lo * slope);
}

// e^(-x^2), x^2 exact, times the factor.
ErfcParts erfc_parts(double x) {
  DoubleDouble square = near_product(x, x);
  ExpParts e = exp_parts(-square.hi, -square.lo);
  return {dd_multiply({e.hi, e.lo}, erfc_factor(x)), e.e};
}

// erfc x for 1/2 <= x < 28, rounded twice only where it is subnormal.
double erfc_large(double x) {
  ErfcParts p = erfc_parts(x);
  double scaled = p.y.hi + p.y.lo;
  if (p.e >= -1000) return scaled * from_bits<double>(uint64_t(1023 + p.e) << 52);
  double result = scaled * from_bits<double>(uint64_t(1023 + p.e + 200) << 52) * 0x1p-200;
  if (result < 0x1p-1022) errno = ERANGE;
  return result;
}

// 1 - erfc x for 1/2 <= x < 6, erfc in two parts.
double erf_from_erfc(double x) {
  ErfcParts p = erfc_parts(x);
  double scale = from_bits<double>(uint64_t(1023 + p.e) << 52);
  DoubleDouble d = two_sum(1.0, -p.y.hi * scale);
  return d.hi + (d.lo - p.y.lo * scale);
}

}  // namespace

// Beyond 6, erf x is 1 less than half an ulp.
double erf(double x) {
  if (is_nan(x) || x == 0) return x + x;
  double a = abs_value(x);
  if (a <= 0.5) {
    DoubleDouble e = erf_small(x);
    return e.hi + e.lo;
  }
  double result = a >= 6 ? 1 - opaque(0x1p-60) : erf_from_erfc(a);
  return sign_of(x) ? -result : result;
}

float erff(float x) { return float(erf(x)); }
long double erfl(long double x) { return erf(double(x)); }

// Beyond 27.3, erfc x is below half the smallest subnormal; below -6 it is
// 2 less than half an ulp.
double erfc(double x) {
  if (is_nan(x)) return x + x;
  if (abs_value(x) <= 0.5) {  // 1 - erf x cancels less than a bit
    DoubleDouble e = erf_small(x);
    DoubleDouble d = two_sum(1.0, -e.hi);
    return d.hi + (d.lo - e.lo);
  }
  if (x > 27.3) return x == __builtin_inf() ? 0 : math_underflow<double>(false);
  if (x < -6) return 2 - opaque(0x1p-60);
  return x > 0 ? erfc_large(x) : 2 - erfc_large(-x);
}

float erfcf(float x) { return float(erfc(x)); }
long double erfcl(long double x) { return erfc(double(x)); }

}  // namespace rt

// libc/math/log.cpp: the logarithms log, log2, log10 and log1p, and the
// logarithm in two parts that pow builds on.
#pragma once

#include "base/c_names.h"
#include "libc/math/double_double.h"

namespace rt {

RT_C double log(double x);
RT_C float logf(float x);
RT_C long double logl(long double x);
RT_C double log2(double x);
RT_C float log2f(float x);
RT_C long double log2l(long double x);
RT_C double log10(double x);
RT_C float log10f(float x);
RT_C long double log10l(long double x);
RT_C double log1p(double x);
RT_C float log1pf(float x);
RT_C long double log1pl(long double x);

// log(x + tail) by the fast path, within 0.5 + 2^-4 ulp, for a normal x > 0
// below 2^1000 and |tail| at most an ulp of x (log's slope carries it); and
// log(2x), for
// x >= 2^28, where log 2 is below a twentieth of the result.
double log_normal(double x, double tail);
// The same unrounded: hi + lo, lo not below hi's ulp, within 2^-56 of it.
DoubleDouble log_normal_parts(double x, double tail);
double log_normal_twice(double x);

// log x as hi + lo (lo not below hi's ulp) to 2^-66 of it, for a normal
// x > 0: pow's logarithm.
DoubleDouble log_precise(double x);

// log x as hi + lo, to about 2^-68 of it, for finite x > 0.
DoubleDouble log_parts(double x);

}  // namespace rt

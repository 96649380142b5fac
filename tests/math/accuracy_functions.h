// The functions that the accuracy program checks: the library's, MPFR's
// exact counterpart, the ranges their inputs come from and their hard cases.
#pragma once

#include <mpfr.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "math/math_inputs.h"

namespace rt_test {

// Inputs uniform in [low, high], or with a uniform exponent (log) between
// 2^low and 2^high, of either sign when signed.
struct Range {
  double low, high;
  bool log = false;
  bool signed_ = false;
  double pick(Random& random) const {
    double x = log ? std::exp2(random.uniform(low, high)) : random.uniform(low, high);
    if (log) x = std::nextafter(x, (random.next() & 1) ? INFINITY : 0.0);
    return signed_ && (random.next() & 1) ? -x : x;
  }
};

struct MathFunction {
  const char* name;
  int arity;
  std::function<double(double, double)> ours;
  std::function<float(float, float)> ours_float;  // empty: no float form checked
  std::function<double(double, double)> host;     // the host's double function, for the exhaustive filter
  std::function<int(mpfr_ptr, mpfr_srcptr, mpfr_srcptr)> oracle;
  std::vector<Range> ranges;
  std::vector<Range> second_ranges;
  std::function<std::vector<std::pair<double, double>>()> hard_cases;
  double bound = 1.0;        // the largest error allowed, in ulps, for double
  double float_bound = 0.5;  // and for float: 0.5 is correctly rounded
  int ulp_floor = -1022;      // errors in ulps of at least 2^ulp_floor: an absolute bound near zeros
  double share = 1.0;        // of the sample size asked for: MPFR's slow functions take less
};

std::vector<MathFunction> math_functions();

}  // namespace rt_test

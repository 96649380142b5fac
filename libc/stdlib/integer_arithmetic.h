// libc/stdlib/integer_arithmetic.cpp: absolute values and quotient with
// remainder of the standard integer types.
#pragma once

#include "base/c_names.h"

namespace rt {

struct div_t {
  int quot;
  int rem;
};
struct ldiv_t {
  long quot;
  long rem;
};
struct lldiv_t {
  long long quot;
  long long rem;
};

RT_C int abs(int value);
RT_C long labs(long value);
RT_C long long llabs(long long value);
RT_C div_t div(int numerator, int denominator);
RT_C ldiv_t ldiv(long numerator, long denominator);
RT_C lldiv_t lldiv(long long numerator, long long denominator);

}  // namespace rt

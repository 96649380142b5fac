// The quotient is truncated toward zero, as C's division is.
#include "libc/stdlib/integer_arithmetic.h"

namespace rt {

int abs(int value) { return value < 0 ? -value : value; }
long labs(long value) { return value < 0 ? -value : value; }
long long llabs(long long value) { return value < 0 ? -value : value; }

div_t div(int numerator, int denominator) { return {numerator / denominator, numerator % denominator}; }

ldiv_t ldiv(long numerator, long denominator) { return {numerator / denominator, numerator % denominator}; }

lldiv_t lldiv(long long numerator, long long denominator) {
  return {numerator / denominator, numerator % denominator};
}

}  // namespace rt

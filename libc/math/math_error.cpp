#include "libc/math/math_error.h"

#include <float.h>

#include "libc/errno.h"
#include "libc/math/float_bits.h"

namespace rt {

// The NaN of 0/0 has its sign bit set on x86 and clear on AArch64: the
// division raises invalid, and the result is the same positive NaN on both.
template <class T>
T math_domain_error() {
  errno = EDOM;
  T zero = opaque(T(0));
  (void)opaque(zero / zero);
  return __builtin_nan("");
}

template <class T>
T math_pole_error(bool negative) {
  errno = ERANGE;
  return (negative ? T(-1) : T(1)) / opaque(T(0));
}

template <class T>
T math_overflow(bool negative) {
  errno = ERANGE;
  T largest = sizeof(T) == sizeof(float) ? T(FLT_MAX) : T(DBL_MAX);
  return opaque(negative ? -largest : largest) * T(2);
}

template <class T>
T math_underflow(bool negative) {
  errno = ERANGE;
  T smallest = sizeof(T) == sizeof(float) ? T(FLT_MIN) : T(DBL_MIN);
  return opaque(negative ? -smallest : smallest) * smallest;
}

template <class T>
T math_check_tiny(T result) {
  if (result != 0 && biased_exponent(result) == 0) errno = ERANGE;
  return result;
}

template double math_domain_error<double>();
template float math_domain_error<float>();
template double math_pole_error<double>(bool);
template float math_pole_error<float>(bool);
template double math_overflow<double>(bool);
template float math_overflow<float>(bool);
template double math_underflow<double>(bool);
template float math_underflow<float>(bool);
template double math_check_tiny<double>(double);
template float math_check_tiny<float>(float);

}  // namespace rt

// The decimal digits of a double, correctly rounded (to nearest, ties to even)
// to a number of significant digits or to a place after the point: a fast path
// through one 64-by-128-bit product for results of up to 18 digits, and an
// exact path through big integers for everything else and for the rare product
// too close to a rounding decision. Implemented by libc/stdio/float_digits.cpp.
#pragma once

#include <stdint.h>

namespace rt {

// The longest exact decimal expansion of a double has 767 significant digits;
// the exact path writes nine at a time.
inline constexpr int FloatDigitCapacity = 800;

// Digit[0] has the weight 10^Exponent; the digits after Count are zeros. A value
// that rounds to zero has Count 0.
struct FloatDigits {
  int Count;
  int Exponent;
  char Digit[FloatDigitCapacity];
};

// The finite, non-negative double of Bits (the sign bit is ignored) rounded to
// Significant digits (1 or more).
void SignificantDigits(uint64_t Bits, int Significant, FloatDigits& Out);
// The same rounded at the place 10^-Precision (Precision 0 or more).
void FixedDigits(uint64_t Bits, int Precision, FloatDigits& Out);

}  // namespace rt

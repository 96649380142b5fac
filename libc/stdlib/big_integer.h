// Unsigned integers of up to BigIntegerWords 32-bit words, for the exact paths
// of decimal conversion: the digits of any double, and the comparison of any
// decimal string (cut to 800 digits) with a halfway point between doubles.
// Implemented by libc/stdlib/big_integer.cpp.
#pragma once

#include <stdint.h>

namespace rt {

inline constexpr int BigIntegerWords = 160;

struct BigInteger {
  int Count;  // words in use; Word[Count - 1] is not 0 (0 has Count 0)
  uint32_t Word[BigIntegerWords];

  void Set(uint64_t Value);
  bool IsZero() const { return Count == 0; }
  void MultiplySmall(uint32_t Factor, uint32_t Addend = 0);
  void MultiplyByPowerOfFive(int Exponent);
  void ShiftLeft(int Bits);
  // Divides by Divisor in place and returns the remainder.
  uint32_t DivideSmall(uint32_t Divisor);
  // For a fraction of Bits bits: multiplies by Factor and returns the part at
  // and above 2^Bits, which is removed.
  uint32_t MultiplyFraction(uint32_t Factor, int Bits);
};

// -1, 0 or 1 as A is below, equal to or above B.
int Compare(const BigInteger& A, const BigInteger& B);

}  // namespace rt

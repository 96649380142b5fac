// Decimal and hexadecimal text to the bit pattern of a double or a float,
// correctly rounded (to nearest, ties to even) however many digits the text
// has, with integers only: one 64-by-128-bit product for almost every input
// and big integers for the few too close to a halfway point to decide so.
// Implemented by libc/stdlib/strtod.cpp; strtod and its family, which return
// floating-point values, by libc/stdlib/strtod_float.cpp.
#pragma once

#include <stdint.h>

#include "base/c_names.h"

namespace rt {

struct FloatLayout {
  int FractionBits;  // 52 or 23
  int Bias;          // 1023 or 127
  int SignBit;       // 63 or 31
};

inline constexpr FloatLayout DoubleLayout = {52, 1023, 63};
inline constexpr FloatLayout SingleLayout = {23, 127, 31};

// What strtod reads from Text: the bit pattern of the value in Layout, the
// end of what it read (Text itself when nothing was a number), and ERANGE in
// Error when the value overflows or underflows (a subnormal or zero result
// that is not exact), else 0.
struct ParsedFloat {
  uint64_t Bits;
  const char* End;
  int Error;
};

ParsedFloat ParseFloat(const char* Text, const FloatLayout& Layout);

RT_C double strtod(const char* __restrict nptr, char** __restrict endptr);
RT_C float strtof(const char* __restrict nptr, char** __restrict endptr);
RT_C long double strtold(const char* __restrict nptr, char** __restrict endptr);
RT_C double atof(const char* nptr);

}  // namespace rt

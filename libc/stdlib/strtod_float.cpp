// The strtod family's floating-point edge: the bit patterns that
// libc/stdlib/strtod.cpp computes, as the values they are.
#include "libc/errno.h"
#include "libc/stdlib/strtod.h"

namespace rt {

namespace {

ParsedFloat Parse(const char* Text, char** End, const FloatLayout& Layout) {
  const ParsedFloat Parsed = ParseFloat(Text, Layout);
  if (End != nullptr) *End = const_cast<char*>(Parsed.End);
  if (Parsed.Error != 0) errno = Parsed.Error;
  return Parsed;
}

}  // namespace

double strtod(const char* __restrict nptr, char** __restrict endptr) {
  const uint64_t Bits = Parse(nptr, endptr, DoubleLayout).Bits;
  double Value;
  __builtin_memcpy(&Value, &Bits, sizeof(Value));
  return Value;
}

float strtof(const char* __restrict nptr, char** __restrict endptr) {
  const uint32_t Bits = uint32_t(Parse(nptr, endptr, SingleLayout).Bits);
  float Value;
  __builtin_memcpy(&Value, &Bits, sizeof(Value));
  return Value;
}

// long double is double on the firmware targets.
long double strtold(const char* __restrict nptr, char** __restrict endptr) {
  return strtod(nptr, endptr);
}

double atof(const char* nptr) { return strtod(nptr, nullptr); }

}  // namespace rt

// The floating-point conversions of the ISO C formatter (a A e E f F g G),
// from a double's bit pattern, in exact integer arithmetic. Implemented by
// libc/stdio/format_float.cpp.
#pragma once

#include <stdint.h>

#include "libc/stdio/format_output.h"

namespace rt {

void FormatFloat(FormatOutput& Out, const ConversionSpec& Spec, uint64_t Bits);

}  // namespace rt

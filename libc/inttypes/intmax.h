// libc/inttypes/intmax.cpp: the greatest-width integer calls of <inttypes.h>.
// intmax_t is 64 bits on every target, so each is its long long call.
#pragma once

#include <stdint.h>

#include "base/c_names.h"

namespace rt {

struct imaxdiv_t {
  intmax_t quot;
  intmax_t rem;
};

RT_C intmax_t imaxabs(intmax_t value);
RT_C imaxdiv_t imaxdiv(intmax_t numerator, intmax_t denominator);
RT_C intmax_t strtoimax(const char* __restrict text, char** __restrict end, int base);
RT_C uintmax_t strtoumax(const char* __restrict text, char** __restrict end, int base);

}  // namespace rt

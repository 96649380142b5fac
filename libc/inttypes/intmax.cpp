/*
 * Each call hands its arguments unchanged to the long long routine, whose overflow and error
 * handling it thereby inherits.
 */
#include "libc/inttypes/intmax.h"

#include "libc/stdlib/integer_arithmetic.h"
#include "libc/stdlib/strtol.h"

namespace rt {

// Different widths would let the forwarding below cut values short.
static_assert(sizeof(intmax_t) == sizeof(long long) && sizeof(uintmax_t) == sizeof(long long));

intmax_t imaxabs(intmax_t value) { return llabs(value); }

imaxdiv_t imaxdiv(intmax_t numerator, intmax_t denominator) {
  // The two structs are distinct types, hence the copy by member.
  const lldiv_t result = lldiv(numerator, denominator);
  return {result.quot, result.rem};
}

intmax_t strtoimax(const char* __restrict text, char** __restrict end, int base) {
  return strtoll(text, end, base);
}

uintmax_t strtoumax(const char* __restrict text, char** __restrict end, int base) {
  return strtoull(text, end, base);
}

}  // namespace rt

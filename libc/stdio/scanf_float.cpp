/*
 * Picks the conversion by Length, which must match the type Target points to, or the store has the
 * wrong size.
 */
#include "libc/stdio/scanf_float.h"

#include "libc/stdlib/strtod.h"

namespace rt {

void store_floating(void* Target, char Length, const char* Text) {
  if (Length == 'L') {
    *static_cast<long double*>(Target) = strtold(Text, nullptr);
  } else if (Length == 'l') {
    *static_cast<double*>(Target) = strtod(Text, nullptr);
  } else {
    *static_cast<float*>(Target) = strtof(Text, nullptr);
  }
}

}  // namespace rt

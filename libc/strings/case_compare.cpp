/*
 * Folds both strings byte by byte through tolower until they differ, end or reach the limit, which
 * is SIZE_MAX for the unbounded call.
 */
#include "libc/strings/case_compare.h"

#include <stdint.h>

#include "libc/ctype/ctype.h"

namespace rt {

int strcasecmp(const char* first, const char* second) { return strncasecmp(first, second, SIZE_MAX); }

int strncasecmp(const char* first, const char* second, size_t length) {
  // Unsigned bytes keep tolower's argument in range.
  const auto* a = reinterpret_cast<const unsigned char*>(first);
  const auto* b = reinterpret_cast<const unsigned char*>(second);
  for (size_t index = 0; index < length; ++index) {
    const int x = tolower(a[index]), y = tolower(b[index]);
    if (x != y || x == 0) return x - y;
  }
  return 0;
}

}  // namespace rt

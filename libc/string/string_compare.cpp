// Bytes compare as unsigned char. "C", "POSIX" and "C.UTF-8" all collate by
// byte value (in UTF-8 that is code-point order), so strcoll is strcmp and
// strxfrm a copy.
#include "libc/string/string_compare.h"

#include "libc/string/memory_copy.h"
#include "libc/string/string_length.h"

namespace rt {

int strcmp(const char* first, const char* second) {
  const auto* a = reinterpret_cast<const unsigned char*>(first);
  const auto* b = reinterpret_cast<const unsigned char*>(second);
  while (*a != 0 && *a == *b) {
    ++a;
    ++b;
  }
  return int(*a) - int(*b);
}

int strncmp(const char* first, const char* second, size_t length) {
  const auto* a = reinterpret_cast<const unsigned char*>(first);
  const auto* b = reinterpret_cast<const unsigned char*>(second);
  for (size_t index = 0; index < length; ++index) {
    if (a[index] != b[index] || a[index] == 0) return int(a[index]) - int(b[index]);
  }
  return 0;
}

int strcoll(const char* first, const char* second) { return strcmp(first, second); }

size_t strxfrm(char* __restrict destination, const char* __restrict source, size_t length) {
  // What fits, as glibc does; a result of length or more says it was cut.
  const size_t needed = strlen(source);
  memcpy(destination, source, needed < length ? needed + 1 : length);
  return needed;
}

}  // namespace rt

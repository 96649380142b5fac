// On the primitives: measure, then copy with memcpy.
#include "libc/string/string_copy.h"

#include "libc/string/memory_copy.h"
#include "libc/string/string_length.h"

namespace rt {

char* strcpy(char* __restrict destination, const char* __restrict source) {
  memcpy(destination, source, strlen(source) + 1);
  return destination;
}

char* strncpy(char* __restrict destination, const char* __restrict source, size_t length) {
  const size_t kept = strnlen(source, length);
  memcpy(destination, source, kept);
  // Zeros fill what is left: "ab" with length 5 gets three. A source of length bytes or more
  // leaves none to write, so the result has no terminator.
  memset(destination + kept, 0, length - kept);
  return destination;
}

char* strcat(char* __restrict destination, const char* __restrict source) {
  strcpy(destination + strlen(destination), source);
  return destination;
}

char* strncat(char* __restrict destination, const char* __restrict source, size_t length) {
  char* end = destination + strlen(destination);
  // The source need not be terminated within length bytes. The destination needs room for its old
  // text, kept bytes and one terminator.
  const size_t kept = strnlen(source, length);
  memcpy(end, source, kept);
  end[kept] = 0;
  return destination;
}

}  // namespace rt

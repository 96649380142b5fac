#include "libc/string/strdup.h"

#include "base/base.h"
#include "libc/stdlib/malloc.h"

namespace rt {

namespace {

char* copy_of(const char* text, size_t length) {
  auto* copy = static_cast<char*>(malloc(length + 1));
  if (copy == nullptr) return nullptr;
  CopyMem(copy, text, length);
  copy[length] = '\0';
  return copy;
}

}  // namespace

char* strdup(const char* text) { return copy_of(text, StrLen8(text)); }

char* strndup(const char* text, size_t limit) {
  // Bytes past the limit are never read: text need not be terminated within it.
  size_t length = 0;
  while (length < limit && text[length] != '\0') ++length;
  return copy_of(text, length);
}

}  // namespace rt

// Aligned words from the one that holds the first byte, whose bytes before the
// start are made non-zero.
#include "libc/string/string_length.h"

#include "libc/string/memory_search.h"
#include "libc/string/word.h"

namespace rt {

// A lambda, not the function itself, so that the word loop inlines the test.
constexpr auto zero_bytes = [](word::Word value) { return word::ZeroBytes(value); };

RT_WORD_READS size_t strlen(const char* string) {
  const unsigned char* cursor = word::AlignDown(string);
  const auto* start = reinterpret_cast<const unsigned char*>(string);
  const word::Word first = word::ZeroBytes(word::LoadAligned(cursor) | word::BelowStart(string));
  const unsigned char* end =
      first != 0 ? cursor + word::FirstMarked(first) : word::FindMarked(cursor, UINTPTR_MAX, zero_bytes);
  return size_t(end - start);
}

size_t strnlen(const char* string, size_t limit) {
  const void* end = memchr(string, 0, limit);
  return end == nullptr ? limit : size_t(static_cast<const char*>(end) - string);
}

}  // namespace rt

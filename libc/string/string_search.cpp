// strchr reads aligned words as strlen does, testing each for the terminator
// and for the character at once. The set searches build a 256-bit map of the
// set first; strstr compares at each position whose first byte matches
// (time up to haystack x needle).
#include "libc/string/string_search.h"

#include "libc/string/string_compare.h"
#include "libc/string/string_length.h"
#include "libc/string/word.h"

namespace rt {
namespace {

// Bit b of the map is set for each byte b of the set, the terminator included,
// so that a scan for "not in the set" stops at the end too.
struct byte_set {
  uint32_t bits[8];
};

byte_set make_set(const char* members) {
  byte_set set = {{1, 0, 0, 0, 0, 0, 0, 0}};
  for (const unsigned char* cursor = reinterpret_cast<const unsigned char*>(members); *cursor != 0; ++cursor) {
    set.bits[*cursor >> 5] |= uint32_t(1) << (*cursor & 31);
  }
  return set;
}

inline bool holds(const byte_set& set, unsigned char byte) { return (set.bits[byte >> 5] >> (byte & 31)) & 1; }

// The bytes before the first one that the set holds (inside) or does not hold.
size_t span(const char* string, const char* members, bool inside) {
  const byte_set set = make_set(members);
  const auto* bytes = reinterpret_cast<const unsigned char*>(string);
  size_t length = 0;
  if (inside) {
    while (bytes[length] != 0 && holds(set, bytes[length])) ++length;
  } else {
    while (!holds(set, bytes[length])) ++length;
  }
  return length;
}

}  // namespace

RT_WORD_READS char* strchr(const char* string, int value) {
  const auto wanted = static_cast<unsigned char>(value);
  const word::Word pattern = word::Broadcast(wanted), below = word::BelowStart(string);
  const unsigned char* cursor = word::AlignDown(string);
  const word::Word data = word::LoadAligned(cursor);
  const word::Word first = word::ZeroBytes(data | below) | word::ZeroBytes((data ^ pattern) | below);
  auto marks = [pattern](word::Word data) { return word::ZeroBytes(data) | word::ZeroBytes(data ^ pattern); };
  const unsigned char* found =
      first != 0 ? cursor + word::FirstMarked(first) : word::FindMarked(cursor, UINTPTR_MAX, marks);
  return *found == wanted ? reinterpret_cast<char*>(const_cast<unsigned char*>(found)) : nullptr;
}

char* strrchr(const char* string, int value) {
  const auto wanted = static_cast<char>(value);
  const char* last = nullptr;
  for (;; ++string) {
    if (*string == wanted) last = string;
    if (*string == 0) return const_cast<char*>(last);
  }
}

size_t strspn(const char* string, const char* accept) { return span(string, accept, true); }

size_t strcspn(const char* string, const char* reject) { return span(string, reject, false); }

char* strpbrk(const char* string, const char* accept) {
  string += strcspn(string, accept);
  return *string != 0 ? const_cast<char*>(string) : nullptr;
}

char* strstr(const char* haystack, const char* needle) {
  if (needle[0] == 0) return const_cast<char*>(haystack);
  const size_t rest = strlen(needle + 1);
  for (const char* cursor = strchr(haystack, needle[0]); cursor != nullptr; cursor = strchr(cursor + 1, needle[0])) {
    // strncmp stops at the haystack's end, where the needle's byte differs.
    if (strncmp(cursor + 1, needle + 1, rest) == 0) return const_cast<char*>(cursor);
  }
  return nullptr;
}

}  // namespace rt

// memcmp compares a word at a time (on AArch64 when both addresses share their
// alignment) and ranks the first differing word by its byte-reversed value,
// which orders it as its first differing byte does. memchr reads aligned words.
#include "libc/string/memory_search.h"

#include "libc/string/word.h"

namespace rt {
namespace {

using word::Bytes;
using word::Word;

// The words' order as that of their first differing bytes (little-endian).
inline int rank(Word first, Word second) {
  if constexpr (Bytes == 8) {
    first = __builtin_bswap64(first);
    second = __builtin_bswap64(second);
  } else {
    first = __builtin_bswap32(uint32_t(first));
    second = __builtin_bswap32(uint32_t(second));
  }
  return first < second ? -1 : 1;
}

RT_NO_LIBCALLS int compare_bytes(const unsigned char* a, const unsigned char* b, size_t length) {
  for (size_t index = 0; index < length; ++index) {
    if (a[index] != b[index]) return int(a[index]) - int(b[index]);
  }
  return 0;
}

}  // namespace

RT_NO_LIBCALLS int memcmp(const void* first, const void* second, size_t length) {
  const auto* a = static_cast<const unsigned char*>(first);
  const auto* b = static_cast<const unsigned char*>(second);
#if defined(RT_UNALIGNED_WORDS)
  if (length < Bytes) return compare_bytes(a, b, length);
  size_t done = 0;
  for (; done + 2 * Bytes <= length; done += 2 * Bytes) {
    const Word x = word::Load(a + done), y = word::Load(b + done);
    const Word x2 = word::Load(a + done + Bytes), y2 = word::Load(b + done + Bytes);
    if (((x ^ y) | (x2 ^ y2)) != 0) return x != y ? rank(x, y) : rank(x2, y2);
  }
  if (done + Bytes <= length) {
    const Word x = word::Load(a + done), y = word::Load(b + done);
    if (x != y) return rank(x, y);
  }
  // The last word again, overlapping bytes already found equal.
  const Word x = word::Load(a + length - Bytes), y = word::Load(b + length - Bytes);
  return x == y ? 0 : rank(x, y);
#else
  size_t done = 0;
  if (((uintptr_t(a) ^ uintptr_t(b)) & (Bytes - 1)) == 0 && length >= 2 * Bytes) {
    for (; !word::Aligned(a + done); ++done) {
      if (a[done] != b[done]) return int(a[done]) - int(b[done]);
    }
    for (; done + Bytes <= length; done += Bytes) {
      const Word x = word::LoadAligned(a + done), y = word::LoadAligned(b + done);
      if (x != y) return rank(x, y);
    }
  }
  return compare_bytes(a + done, b + done, length - done);
#endif
}

RT_WORD_READS void* memchr(const void* memory, int value, size_t length) {
  if (length == 0) return nullptr;
  const auto* start = static_cast<const unsigned char*>(memory);
  // A length past the top of memory (memchr as an unbounded search) ends there.
  const uintptr_t room = UINTPTR_MAX - uintptr_t(start);
  const uintptr_t end = uintptr_t(start) + (length < room ? length : room);
  const Word pattern = word::Broadcast(static_cast<unsigned char>(value));
  const unsigned char* cursor = word::AlignDown(start);
  const Word first = word::ZeroBytes((word::LoadAligned(cursor) ^ pattern) | word::BelowStart(start));
  auto marks = [pattern](Word data) { return word::ZeroBytes(data ^ pattern); };
  const unsigned char* found = first != 0 ? cursor + word::FirstMarked(first) : word::FindMarked(cursor, end, marks);
  return found != nullptr && uintptr_t(found) < end ? const_cast<unsigned char*>(found) : nullptr;
}

RT_NO_LIBCALLS void* memccpy(void* __restrict destination, const void* __restrict source, int value,
                             size_t length) {
  auto* to = static_cast<unsigned char*>(destination);
  const auto* from = static_cast<const unsigned char*>(source);
  const auto stop = static_cast<unsigned char>(value);
  for (size_t index = 0; index < length; ++index) {
    to[index] = from[index];
    if (from[index] == stop) return to + index + 1;
  }
  return nullptr;
}

}  // namespace rt

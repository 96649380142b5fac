// Copy and fill, per architecture. Up to eight words are moved by overlapping
// word accesses from both ends (all loads before any store, so this serves
// memmove too); up to LongCopy bytes by a word loop; beyond that x86 hands the
// rest to `rep movsq` (by words) / `rep stosb`, which the processor runs in
// cache-line steps. AArch64 code is built for strict alignment: it stores aligned words, loading
// aligned source words and joining pairs of them by shifts where the two
// addresses differ in alignment.
#include "libc/string/memory_copy.h"

#include "libc/string/word.h"

namespace rt {
namespace {

using word::Bytes;
using word::Word;

#if defined(RT_UNALIGNED_WORDS)

constexpr size_t LongCopy = 512;

// Length <= 2 words; every load happens before the first store.
RT_NO_LIBCALLS RT_ALWAYS_INLINE void move_short(unsigned char* to, const unsigned char* from, size_t length) {
  if (length >= Bytes) {
    const Word head = word::Load(from), tail = word::Load(from + length - Bytes);
    word::Store(to, head);
    word::Store(to + length - Bytes, tail);
  } else if (length >= 4) {
    const uint32_t head = *reinterpret_cast<const word::Unaligned32*>(from);
    const uint32_t tail = *reinterpret_cast<const word::Unaligned32*>(from + length - 4);
    *reinterpret_cast<word::Unaligned32*>(to) = head;
    *reinterpret_cast<word::Unaligned32*>(to + length - 4) = tail;
  } else if (length >= 2) {
    const uint16_t head = *reinterpret_cast<const word::Unaligned16*>(from);
    const uint16_t tail = *reinterpret_cast<const word::Unaligned16*>(from + length - 2);
    *reinterpret_cast<word::Unaligned16*>(to) = head;
    *reinterpret_cast<word::Unaligned16*>(to + length - 2) = tail;
  } else if (length == 1) {
    *to = *from;
  }
}

// Forward by words, the last (overlapping) word loaded first: right for any
// destination below the source, overlapping or not. Length > 8 words.
RT_NO_LIBCALLS void move_forward(unsigned char* to, const unsigned char* from, size_t length) {
  const Word tail = word::Load(from + length - Bytes);
  size_t done = 0;
  for (; done + 4 * Bytes <= length; done += 4 * Bytes) {
    const Word w0 = word::Load(from + done), w1 = word::Load(from + done + Bytes);
    const Word w2 = word::Load(from + done + 2 * Bytes), w3 = word::Load(from + done + 3 * Bytes);
    word::Store(to + done, w0);
    word::Store(to + done + Bytes, w1);
    word::Store(to + done + 2 * Bytes, w2);
    word::Store(to + done + 3 * Bytes, w3);
  }
  for (; done + Bytes <= length; done += Bytes) word::Store(to + done, word::Load(from + done));
  word::Store(to + length - Bytes, tail);
}

// Backward by words, the first word loaded first: right for a destination above
// an overlapping source. Length > 8 words.
RT_NO_LIBCALLS void move_backward(unsigned char* to, const unsigned char* from, size_t length) {
  const Word head = word::Load(from);
  size_t left = length;
  for (; left >= 4 * Bytes; left -= 4 * Bytes) {
    const Word w3 = word::Load(from + left - Bytes), w2 = word::Load(from + left - 2 * Bytes);
    const Word w1 = word::Load(from + left - 3 * Bytes), w0 = word::Load(from + left - 4 * Bytes);
    word::Store(to + left - Bytes, w3);
    word::Store(to + left - 2 * Bytes, w2);
    word::Store(to + left - 3 * Bytes, w1);
    word::Store(to + left - 4 * Bytes, w0);
  }
  for (; left >= Bytes; left -= Bytes) word::Store(to + left - Bytes, word::Load(from + left - Bytes));
  word::Store(to, head);
}

// Whole words by the string instruction, then the last bytes: the processor
// runs `rep movsq` (`movsl` on IA32) in cache-line steps as it runs `movsb`,
// and an emulator, which takes a string instruction one element at a time,
// moves a large copy several times faster by words than by bytes.
inline void copy_string_op(unsigned char* to, const unsigned char* from, size_t length) {
  size_t words = length / Bytes;
#if defined(__x86_64__)
  __asm__ volatile("rep movsq" : "+D"(to), "+S"(from), "+c"(words) : : "memory");
#else
  __asm__ volatile("rep movsl" : "+D"(to), "+S"(from), "+c"(words) : : "memory");
#endif
  move_short(to, from, length % Bytes);
}

// Count to 2 * Count words: Count from each end, all loaded before any is stored.
template <int Count>
RT_NO_LIBCALLS RT_ALWAYS_INLINE void move_ends(unsigned char* to, const unsigned char* from, size_t length) {
  Word head[Count], tail[Count];
  for (int index = 0; index < Count; ++index) {
    head[index] = word::Load(from + index * Bytes);
    tail[index] = word::Load(from + length - (index + 1) * Bytes);
  }
  for (int index = 0; index < Count; ++index) {
    word::Store(to + index * Bytes, head[index]);
    word::Store(to + length - (index + 1) * Bytes, tail[index]);
  }
}

// Up to 8 words without a loop.
RT_NO_LIBCALLS RT_ALWAYS_INLINE void move_up_to_8_words(unsigned char* to, const unsigned char* from, size_t length) {
  if (length <= 2 * Bytes) return move_short(to, from, length);
  if (length <= 4 * Bytes) return move_ends<2>(to, from, length);
  move_ends<4>(to, from, length);
}

RT_NO_LIBCALLS RT_ALWAYS_INLINE void copy_forward(unsigned char* to, const unsigned char* from, size_t length) {
  if (length <= 8 * Bytes) return move_up_to_8_words(to, from, length);
  if (length < LongCopy) return move_forward(to, from, length);
  copy_string_op(to, from, length);
}

RT_NO_LIBCALLS RT_ALWAYS_INLINE void fill(unsigned char* to, unsigned char value, size_t length) {
  const Word pattern = word::Broadcast(value);
  if (length >= Bytes) {
    if (length >= LongCopy) {
      __asm__ volatile("rep stosb" : "+D"(to), "+c"(length) : "a"(value) : "memory");
      return;
    }
    word::Store(to + length - Bytes, pattern);
    size_t done = 0;
    for (; done + 4 * Bytes <= length; done += 4 * Bytes) {
      word::Store(to + done, pattern);
      word::Store(to + done + Bytes, pattern);
      word::Store(to + done + 2 * Bytes, pattern);
      word::Store(to + done + 3 * Bytes, pattern);
    }
    for (; done + Bytes <= length; done += Bytes) word::Store(to + done, pattern);
  } else if (length >= 4) {
    *reinterpret_cast<word::Unaligned32*>(to) = uint32_t(pattern);
    *reinterpret_cast<word::Unaligned32*>(to + length - 4) = uint32_t(pattern);
  } else {
    for (size_t done = 0; done < length; ++done) to[done] = value;
  }
}

#else  // aligned words only

// Source words are loaded aligned and joined by shifts when the two addresses
// differ in alignment. Every word loaded holds at least one source byte, so no
// read reaches another page; the words are loaded one ahead of the store that
// would overwrite them, which keeps an overlapping move in its direction exact.

constexpr unsigned WordBits = 8 * Bytes;

// Whole words to an aligned destination from a source that is not aligned.
RT_NO_LIBCALLS RT_WORD_READS void join_forward(unsigned char* to, const unsigned char* from, size_t words) {
  const unsigned low = unsigned(uintptr_t(from) & (Bytes - 1)) * 8, high = WordBits - low;
  const unsigned char* source = word::AlignDown(from);
  Word previous = word::LoadAligned(source);
  for (; words >= 2; words -= 2, to += 2 * Bytes, source += 2 * Bytes) {
    const Word first = word::LoadAligned(source + Bytes), second = word::LoadAligned(source + 2 * Bytes);
    word::StoreAligned(to, (previous >> low) | (first << high));
    word::StoreAligned(to + Bytes, (first >> low) | (second << high));
    previous = second;
  }
  if (words != 0) word::StoreAligned(to, (previous >> low) | (word::LoadAligned(source + Bytes) << high));
}

// Whole words below an aligned destination end from below a source end that is not aligned.
RT_NO_LIBCALLS RT_WORD_READS void join_backward(unsigned char* to_end, const unsigned char* from_end, size_t words) {
  const unsigned low = unsigned(uintptr_t(from_end) & (Bytes - 1)) * 8, high = WordBits - low;
  const unsigned char* source = word::AlignDown(from_end);
  Word next = word::LoadAligned(source);
  for (; words >= 2; words -= 2, to_end -= 2 * Bytes, source -= 2 * Bytes) {
    const Word first = word::LoadAligned(source - Bytes), second = word::LoadAligned(source - 2 * Bytes);
    word::StoreAligned(to_end - Bytes, (first >> low) | (next << high));
    word::StoreAligned(to_end - 2 * Bytes, (second >> low) | (first << high));
    next = second;
  }
  if (words != 0) word::StoreAligned(to_end - Bytes, (word::LoadAligned(source - Bytes) >> low) | (next << high));
}

// Whole words between aligned addresses, four a step (load and store pairs).
RT_NO_LIBCALLS void copy_aligned_forward(unsigned char* to, const unsigned char* from, size_t words) {
  for (; words >= 4; words -= 4, to += 4 * Bytes, from += 4 * Bytes) {
    const Word w0 = word::LoadAligned(from), w1 = word::LoadAligned(from + Bytes);
    const Word w2 = word::LoadAligned(from + 2 * Bytes), w3 = word::LoadAligned(from + 3 * Bytes);
    word::StoreAligned(to, w0);
    word::StoreAligned(to + Bytes, w1);
    word::StoreAligned(to + 2 * Bytes, w2);
    word::StoreAligned(to + 3 * Bytes, w3);
  }
  for (; words > 0; --words, to += Bytes, from += Bytes) word::StoreAligned(to, word::LoadAligned(from));
}

RT_NO_LIBCALLS void copy_aligned_backward(unsigned char* to_end, const unsigned char* from_end, size_t words) {
  for (; words >= 4; words -= 4, to_end -= 4 * Bytes, from_end -= 4 * Bytes) {
    const Word w3 = word::LoadAligned(from_end - Bytes), w2 = word::LoadAligned(from_end - 2 * Bytes);
    const Word w1 = word::LoadAligned(from_end - 3 * Bytes), w0 = word::LoadAligned(from_end - 4 * Bytes);
    word::StoreAligned(to_end - Bytes, w3);
    word::StoreAligned(to_end - 2 * Bytes, w2);
    word::StoreAligned(to_end - 3 * Bytes, w1);
    word::StoreAligned(to_end - 4 * Bytes, w0);
  }
  for (; words > 0; --words, to_end -= Bytes, from_end -= Bytes) {
    word::StoreAligned(to_end - Bytes, word::LoadAligned(from_end - Bytes));
  }
}

RT_NO_LIBCALLS void move_forward(unsigned char* to, const unsigned char* from, size_t length) {
  size_t done = 0;
  if (length >= 4 * Bytes) {
    for (; !word::Aligned(to + done); ++done) to[done] = from[done];
    const size_t words = (length - done) / Bytes;
    if (word::Aligned(from + done)) {
      copy_aligned_forward(to + done, from + done, words);
      done += words * Bytes;
    } else {
      join_forward(to + done, from + done, words);
      done += words * Bytes;
    }
  }
  for (; done < length; ++done) to[done] = from[done];
}

RT_NO_LIBCALLS void move_backward(unsigned char* to, const unsigned char* from, size_t length) {
  size_t left = length;
  if (length >= 4 * Bytes) {
    for (; !word::Aligned(to + left); --left) to[left - 1] = from[left - 1];
    const size_t words = left / Bytes;
    if (word::Aligned(from + left)) {
      copy_aligned_backward(to + left, from + left, words);
      left -= words * Bytes;
    } else {
      join_backward(to + left, from + left, words);
      left -= words * Bytes;
    }
  }
  for (; left > 0; --left) to[left - 1] = from[left - 1];
}

inline void copy_forward(unsigned char* to, const unsigned char* from, size_t length) {
  move_forward(to, from, length);
}

RT_NO_LIBCALLS void fill(unsigned char* to, unsigned char value, size_t length) {
  size_t done = 0;
  if (length >= 2 * Bytes) {
    const Word pattern = word::Broadcast(value);
    for (; !word::Aligned(to + done); ++done) to[done] = value;
    for (; done + Bytes <= length; done += Bytes) word::StoreAligned(to + done, pattern);
  }
  for (; done < length; ++done) to[done] = value;
}

#endif

}  // namespace

RT_NO_LIBCALLS void* memcpy(void* __restrict destination, const void* __restrict source, size_t length) {
  copy_forward(static_cast<unsigned char*>(destination), static_cast<const unsigned char*>(source), length);
  return destination;
}

RT_NO_LIBCALLS void* memmove(void* destination, const void* source, size_t length) {
  auto* to = static_cast<unsigned char*>(destination);
  const auto* from = static_cast<const unsigned char*>(source);
#if defined(RT_UNALIGNED_WORDS)
  if (length <= 8 * Bytes) {
    move_up_to_8_words(to, from, length);
    return destination;
  }
#endif
  // A destination that does not start inside the source may be copied forward.
  if (uintptr_t(to) - uintptr_t(from) >= length) {
    copy_forward(to, from, length);
  } else {
    move_backward(to, from, length);
  }
  return destination;
}

RT_NO_LIBCALLS void* memset(void* destination, int value, size_t length) {
  fill(static_cast<unsigned char*>(destination), static_cast<unsigned char>(value), length);
  return destination;
}

}  // namespace rt

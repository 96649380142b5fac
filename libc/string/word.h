// Word-at-a-time helpers of the string primitives: the byte patterns, the test
// for a zero byte in a word, and word loads at any address. Every architecture
// here is little-endian, so the lowest flagged byte of a word comes first.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "base/base.h"
#include "uefi/arch.h"

// The primitives' loops must stay loops: both compilers recognise a byte or
// word copy loop as memcpy or memset and would call the function being written.
#if defined(__clang__)
#define RT_NO_LIBCALLS __attribute__((no_builtin))
#else
#define RT_NO_LIBCALLS __attribute__((optimize("no-tree-loop-distribute-patterns")))
#endif

// The short paths of the primitives, which a call of their own would slow.
#define RT_ALWAYS_INLINE __attribute__((always_inline)) inline

// Text is read a word at a time at addresses that are multiples of the word,
// so that a read never reaches into another page; the bytes of such a word past
// the terminator are never used, which the address sanitizer of the host tests
// cannot tell from an overrun.
#define RT_WORD_READS __attribute__((no_sanitize("address")))

// x86 loads and stores words at any address at full speed; AArch64 code is
// built for strict alignment, so only aligned words are touched there.
// RT_STRICT_ALIGNMENT builds the AArch64 form on x86, for the host tests.
#if (defined(RT_ARCH_IA32) || defined(RT_ARCH_X64)) && !defined(RT_STRICT_ALIGNMENT)
#define RT_UNALIGNED_WORDS 1
#endif

namespace rt::word {

using Word = uintptr_t;
inline constexpr size_t Bytes = sizeof(Word);
inline constexpr Word Ones = ~Word(0) / 0xFF;  // 0x0101...01
inline constexpr Word Highs = Ones << 7;       // 0x8080...80

typedef Word __attribute__((may_alias)) AliasedWord;
typedef Word __attribute__((aligned(1), may_alias)) UnalignedWord;
typedef uint32_t __attribute__((aligned(1), may_alias)) Unaligned32;
typedef uint16_t __attribute__((aligned(1), may_alias)) Unaligned16;

inline Word Load(const void* Address) { return *static_cast<const UnalignedWord*>(Address); }
inline void Store(void* Address, Word Value) { *static_cast<UnalignedWord*>(Address) = Value; }

RT_WORD_READS inline Word LoadAligned(const void* Address) { return Word(ReadAlignedWord(Address)); }
inline void StoreAligned(void* Address, Word Value) {
  *static_cast<AliasedWord*>(__builtin_assume_aligned(Address, Bytes)) = Value;
}

inline Word Broadcast(unsigned char Byte) { return Ones * Byte; }

// A bit set in the high bit of each zero byte; the lowest one is exact (a false
// mark only ever follows a true zero below it).
inline Word ZeroBytes(Word Value) { return (Value - Ones) & ~Value & Highs; }

inline size_t FirstMarked(Word Marks) { return size_t(__builtin_ctzll(Marks)) / 8; }

inline bool Aligned(const void* Address) { return (uintptr_t(Address) & (Bytes - 1)) == 0; }

inline const unsigned char* AlignDown(const void* Address) {
  return reinterpret_cast<const unsigned char*>(uintptr_t(Address) & ~uintptr_t(Bytes - 1));
}

// All ones in the bytes of an aligned word that lie before Address, so that a
// word read from below the start can be made to hold no zero there.
inline Word BelowStart(const void* Address) {
  const unsigned Shift = unsigned(uintptr_t(Address) & (Bytes - 1)) * 8;
  return (Word(1) << Shift) - 1;
}

// The first marked byte after the aligned word at cursor, which holds none:
// pairs of words at addresses that are multiples of a pair, so that no read
// crosses into another page either. Null once the words reach limit unmarked.
template <typename Marker>
RT_WORD_READS inline const unsigned char* FindMarked(const unsigned char* cursor, uintptr_t limit, Marker marks) {
  cursor += Bytes;
  if ((uintptr_t(cursor) & Bytes) != 0) {
    if (uintptr_t(cursor) >= limit) return nullptr;
    const Word found = marks(LoadAligned(cursor));
    if (found != 0) return cursor + FirstMarked(found);
    cursor += Bytes;
  }
  for (;; cursor += 2 * Bytes) {
    if (uintptr_t(cursor) >= limit) return nullptr;
    const Word low = marks(LoadAligned(cursor)), high = marks(LoadAligned(cursor + Bytes));
    if ((low | high) != 0) return low != 0 ? cursor + FirstMarked(low) : cursor + Bytes + FirstMarked(high);
  }
}

}  // namespace rt::word

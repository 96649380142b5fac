// Inside the format engine: the state of one format item, where the arguments
// of a call come from, the fill that every store of a repeated character goes
// through, and the digits of a number. Nothing here is for the engine's callers
// (print/format.h); the tests reach the fill and the digits through it.
#pragma once

#include <stdarg.h>

#include "base/base.h"
#include "print/format.h"

namespace rt {

// The item bits of the option word: the engine clears them at every item and
// sets them from its flags and conversion.
inline constexpr UINT32 FmtAlignLeft = 0x0001;
inline constexpr UINT32 FmtSignPlus = 0x0002;
inline constexpr UINT32 FmtSignSpace = 0x0004;
inline constexpr UINT32 FmtGroupDigits = 0x0008;
inline constexpr UINT32 FmtValue64 = 0x0010;
inline constexpr UINT32 FmtZeroFill = 0x0020;
inline constexpr UINT32 FmtHex = 0x0080;
inline constexpr UINT32 FmtHasWidth = 0x0200;
inline constexpr UINT32 FmtTextUcs2 = 0x0400;
inline constexpr UINT32 FmtHasPrecision = 0x0800;
inline constexpr UINT32 FmtDigits = 0x1000;
inline constexpr UINT32 FmtUncounted = 0x4000;  // a string to count as it is copied
inline constexpr UINT32 FmtCallerBits = FmtOutUcs2 | FmtFormatUcs2 | FmtMeasureOnly;

// Room for a GUID (36 characters) or a 64-bit number's digits, and a terminator.
inline constexpr UINTN LocalTextSize = 38;

// Where the arguments of one call come from: an array of UINTN slots, or a
// va_list.
struct ArgumentSource {
  va_list* VarArgs;
  const UINTN* Slots;

  UINT32 Take32() {
    if (Slots != nullptr) return UINT32(*Slots++);
    return va_arg(*VarArgs, unsigned int);
  }

  UINT64 Take64() {
    if (Slots != nullptr) {
#if RT_WORD_BYTES == 4
      UINT64 Low = Slots[0];
      UINT64 High = Slots[1];
      Slots += 2;
      return Low | (High << 32);
#else
      return *Slots++;
#endif
    }
    return va_arg(*VarArgs, unsigned long long);
  }

  UINTN TakeWord() {
    if (Slots != nullptr) return *Slots++;
    return va_arg(*VarArgs, UINTN);
  }

  const VOID* TakePointer() {
    if (Slots != nullptr) return reinterpret_cast<const VOID*>(*Slots++);
    return va_arg(*VarArgs, const VOID*);
  }
};

// One format item: what the parser read, and the text that its conversion
// prepared for the output stage.
struct FormatItem {
  UINT32 Conversion;  // the character that ended the item
  UINT32 Next;        // the format character after it
  UINT32 Flags;       // the caller bits and the item bits above
  UINT32 FieldWidth;
  UINT32 Precision;
  UINT32 Count;      // characters of the text, and of a number's prefix
  CHAR8 Prefix;      // 0, or before a number's zeros: ' ', '+' or '-'
  bool ConsumeNext;  // a line end that takes the next format character with it
  const VOID* Text;  // for a number: its digits and commas, 8-bit
  CHAR16 OneCharacter[2];
  CHAR8 Local[LocalTextSize];
};

// Stores Character Repeat times from Position on, each as Width bytes (1: the low
// byte; 2: low byte, then high byte), never at or past Limit, and returns the
// position after the last one stored. The count is never negative, so that a
// fill of up to 2^32 - 1 characters keeps its meaning on IA32 too. The work is
// bounded by the room before Limit, never by Repeat.
template <UINTN Width>
inline UINT8* FillCharsOf(UINT8* Position, UINT16 Character, const UINT8* Limit, UINTN Repeat) {
  static_assert(Width == 1 || Width == 2);
  if (Position >= Limit) return Position;
  UINTN Room = UINTN(Limit - Position) / Width;
  if (Repeat > Room) Repeat = Room;
  UINT8* End = Position + Repeat * Width;
  // A word of copies at a time while whole words fit, then one by one.
  constexpr UINTN Ones = ~UINTN(0) / (Width == 1 ? 0xFF : 0xFFFF);
  const UINTN Pattern = Ones * (Width == 1 ? UINT8(Character) : Character);
  for (; UINTN(End - Position) >= sizeof(UINTN); Position += sizeof(UINTN)) {
    __builtin_memcpy(Position, &Pattern, sizeof(UINTN));
  }
  for (; Position < End; Position += Width) {
    Position[0] = UINT8(Character);
    if constexpr (Width == 2) Position[1] = UINT8(Character >> 8);
  }
  return Position;
}

// The same for a width known only at run time; a Repeat of zero or less stores
// nothing. For tests: the engine knows its width.
inline UINT8* FillChars(UINT8* Position, UINT16 Character, const UINT8* Limit, INTN Repeat,
                        UINTN Width) {
  if (Repeat <= 0) return Position;
  return Width == 2 ? FillCharsOf<2>(Position, Character, Limit, UINTN(Repeat))
                    : FillCharsOf<1>(Position, Character, Limit, UINTN(Repeat));
}

// The lowest bit set in each Char (1 or 2 bytes) of a word that is 0. The
// lowest of them marks the first such character exactly: a borrow only runs
// on from a character that is 0 itself.
template <typename Char>
constexpr UINTN ZeroChars(UINTN Word) {
  constexpr UINTN Ones = ~UINTN(0) / (sizeof(Char) == 1 ? 0xFF : 0xFFFF);
  constexpr UINTN Highs = Ones << (8 * sizeof(Char) - 1);
  return (Word - Ones) & ~Word & Highs;
}

// The same for the Chars equal to Character.
template <typename Char>
constexpr UINTN CharsEqual(UINTN Word, UINT16 Character) {
  constexpr UINTN Ones = ~UINTN(0) / (sizeof(Char) == 1 ? 0xFF : 0xFFFF);
  return ZeroChars<Char>(Word ^ (Ones * Character));
}

// The index of the first Char that Marks (of ZeroChars) marks; Marks is not 0.
template <typename Char>
inline UINTN FirstMarked(UINTN Marks) {
  const UINTN Bit =
      sizeof(UINTN) == 8 ? UINTN(__builtin_ctzll(Marks)) : UINTN(__builtin_ctz(UINT32(Marks)));
  return Bit / (8 * sizeof(Char));
}

// The characters of Text before its terminator, Limit at most, a word at a
// time; its characters are Width bytes (1 or 2). The words are read at their
// own alignment, the first one from before Text with the characters in front
// of Text taken as not 0, and none that starts at or past Limit. One function
// for both widths: the masks follow the width.
inline UINT32 CountText(const VOID* Text, UINT32 Limit, UINTN Width) {
  const auto* Bytes = static_cast<const UINT8*>(Text);
  const UINTN Shift = Width - 1;      // characters to bytes
  if ((UINTN(Bytes) & Shift) != 0) {  // a UCS-2 text at an odd address
    UINT32 Count = 0;
    while (Count < Limit && ReadUnaligned16(Bytes + 2 * Count) != 0) ++Count;
    return Count;
  }
  const UINTN Ones = ~UINTN(0) / (Width == 1 ? 0xFF : 0xFFFF);
  const UINTN Highs = Ones << (8 * Width - 1);
  const UINTN Skip = UINTN(Bytes) % sizeof(UINTN);  // bytes before Text in its word
  const UINT8* const Start = Bytes - Skip;
  UINTN Word = ReadAlignedWord(Start) | ((UINTN(1) << (8 * Skip)) - 1);
  UINTN End = sizeof(UINTN);  // bytes from Start to the end of the word read last
  UINTN Marks;
  while ((Marks = (Word - Ones) & ~Word & Highs) == 0) {
    if ((End - Skip) >> Shift >= Limit) return Limit;
    Word = ReadAlignedWord(Start + End);
    End += sizeof(UINTN);
  }
  const UINTN Count = (End - sizeof(UINTN) + FirstMarked<UINT8>(Marks) - Skip) >> Shift;
  return Count < Limit ? UINT32(Count) : Limit;
}

// Stores a zero byte at Buffer and then the digits of Value in Radix (10 or 16),
// least significant first, from "0123456789ABCDEF"; 0 gives the one digit 0.
// Returns the address of the most significant digit, so the digit count is the
// result minus Buffer. Buffer needs room for 21 bytes. The engine's own digits,
// out of line for tests.
CHAR8* ValueToDigits(CHAR8* Buffer, UINT64 Value, UINT32 Radix);

}  // namespace rt

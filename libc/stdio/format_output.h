// Inside the ISO C formatter: one conversion as parsed, and the writer that
// every conversion stores through, which counts all it is given and stores
// what the sink has room for. Nothing here is for the formatter's callers.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "libc/stdio/format_sink.h"

namespace rt {

inline constexpr unsigned FlagMinus = 1;  // left-aligned
inline constexpr unsigned FlagPlus = 2;
inline constexpr unsigned FlagSpace = 4;
inline constexpr unsigned FlagHash = 8;   // the alternative form
inline constexpr unsigned FlagZero = 16;  // zeros in place of the width's spaces
inline constexpr unsigned FlagQuote = 32;  // grouping (none in the "C" locale)
inline constexpr unsigned FlagI = 64;      // the locale's digits (the same in "C")
inline constexpr unsigned FlagMinusWritten = 128;  // '-' among the flags, not from a '*'

struct ConversionSpec {
  unsigned Flags;
  int Width;      // 0 when none
  int Precision;  // -1 when none
  char Length;    // 0, 'H' (hh), 'h', 'l', 'q' (ll), 'j', 'z', 't', 'L'
  char Conversion;
};

// Count bytes (at most 16) from From to To, in a few fixed-size moves that
// may overlap: most pieces of a line are short, and a call to memcpy costs
// more than they do.
inline void CopyShort(char* To, const char* From, size_t Count) {
  if (Count >= 8) {
    uint64_t Head, Tail;
    __builtin_memcpy(&Head, From, 8);
    __builtin_memcpy(&Tail, From + Count - 8, 8);
    __builtin_memcpy(To, &Head, 8);
    __builtin_memcpy(To + Count - 8, &Tail, 8);
  } else if (Count >= 4) {
    uint32_t Head, Tail;
    __builtin_memcpy(&Head, From, 4);
    __builtin_memcpy(&Tail, From + Count - 4, 4);
    __builtin_memcpy(To, &Head, 4);
    __builtin_memcpy(To + Count - 4, &Tail, 4);
  } else if (Count != 0) {
    const char First = From[0], Middle = From[Count / 2], Last = From[Count - 1];
    To[0] = First;
    To[Count / 2] = Middle;
    To[Count - 1] = Last;
  }
}

// Count copies (at most 16) of Character at To, the same way.
inline void FillShort(char* To, char Character, size_t Count) {
  const uint64_t Pattern = 0x0101010101010101ull * uint8_t(Character);
  if (Count >= 8) {
    __builtin_memcpy(To, &Pattern, 8);
    __builtin_memcpy(To + Count - 8, &Pattern, 8);
  } else if (Count >= 4) {
    __builtin_memcpy(To, &Pattern, 4);
    __builtin_memcpy(To + Count - 4, &Pattern, 4);
  } else if (Count != 0) {
    To[0] = Character;
    To[Count / 2] = Character;
    To[Count - 1] = Character;
  }
}

// The sink's position and end are kept here, in the writer itself, and given
// back to the sink only at a drain and at the end (Finish): every store reads
// them, and through the sink they would be one more load away.
struct FormatOutput {
  char* Position;
  char* End;
  FormatSink& Sink;
  uint64_t Total;  // everything given, stored or not
  bool Counting;   // the sink takes no more: count only

  size_t Room() const { return size_t(End - Position); }
  void Finish() { Sink.Position = Position; }

  __attribute__((always_inline)) void Write(const char* Text, size_t Count) {
    Total += Count;
    if (Count <= 16 && Count <= Room()) {
      CopyShort(Position, Text, Count);
      Position += Count;
      return;
    }
    StoreSlowly(Text, Count, false);
  }

  __attribute__((always_inline)) void Put(char Character) {
    ++Total;
    if (Position < End) {
      *Position++ = Character;
      return;
    }
    StoreSlowly(&Character, 1, false);
  }

  void Fill(char Character, size_t Count) {
    Total += Count;
    if (Count <= 16 && Count <= Room()) {
      FillShort(Position, Character, Count);
      Position += Count;
      return;
    }
    StoreSlowly(&Character, Count, true);
  }

  // A longer text or fill, or one that does not fit: drains the sink as often
  // as it makes room, and counts the rest (Total already includes it). With
  // Repeat, Count copies of Text's one character.
  __attribute__((noinline)) void StoreSlowly(const char* Text, size_t Count, bool Repeat) {
    while (Count > 0 && !Counting) {
      const size_t Left = Room();
      if (Left == 0) {
        Sink.Position = Position;
        if (!Sink.Drain(Sink)) Counting = true;
        Position = Sink.Position;
        End = Sink.End;
        continue;
      }
      const size_t Piece = Count < Left ? Count : Left;
      if (Repeat) {
        __builtin_memset(Position, *Text, Piece);
      } else {
        __builtin_memcpy(Position, Text, Piece);
        Text += Piece;
      }
      Position += Piece;
      Count -= Piece;
    }
  }

  // The spaces or zeros that pad Length characters of a conversion to its
  // width, before or after it.
  void PadBefore(const ConversionSpec& Spec, size_t Length) {
    if ((Spec.Flags & FlagMinus) == 0 && size_t(Spec.Width) > Length) Fill(' ', Spec.Width - Length);
  }
  void PadAfter(const ConversionSpec& Spec, size_t Length) {
    if ((Spec.Flags & FlagMinus) != 0 && size_t(Spec.Width) > Length) Fill(' ', Spec.Width - Length);
  }
};

}  // namespace rt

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

struct FormatOutput {
  FormatSink& Sink;
  uint64_t Total;  // everything given, stored or not
  bool Counting;   // the sink takes no more: count only

  void Write(const char* Text, size_t Count) {
    Total += Count;
    if (Count <= size_t(Sink.End - Sink.Position)) {
      __builtin_memcpy(Sink.Position, Text, Count);
      Sink.Position += Count;
      return;
    }
    WriteSlowly(Text, Count);
  }

  void Put(char Character) {
    ++Total;
    if (Sink.Position < Sink.End) {
      *Sink.Position++ = Character;
      return;
    }
    WriteSlowly(&Character, 1);
  }

  void Fill(char Character, size_t Count) {
    Total += Count;
    while (Count > 0 && !Counting) {
      const size_t Room = size_t(Sink.End - Sink.Position);
      if (Room == 0) {
        if (!Sink.Drain(Sink)) Counting = true;
        continue;
      }
      const size_t Piece = Count < Room ? Count : Room;
      __builtin_memset(Sink.Position, Character, Piece);
      Sink.Position += Piece;
      Count -= Piece;
    }
  }

  // The part of Text that does not fit: drains the sink as often as it makes
  // room, and counts the rest. Total already includes Text.
  void WriteSlowly(const char* Text, size_t Count) {
    while (Count > 0 && !Counting) {
      size_t Room = size_t(Sink.End - Sink.Position);
      if (Room == 0) {
        if (!Sink.Drain(Sink)) Counting = true;
        continue;
      }
      const size_t Piece = Count < Room ? Count : Room;
      __builtin_memcpy(Sink.Position, Text, Piece);
      Sink.Position += Piece;
      Text += Piece;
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

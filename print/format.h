// The format engine: the system's only formatter. It writes UCS-2 or 8-bit text
// from a UCS-2 or 8-bit format in its own printf-like language, with the firmware
// conversions %g (EFI_GUID*), %t (EFI_TIME*) and %r (EFI_STATUS), %a for 8-bit and
// %s/%S for UCS-2 strings, comma grouping, upper-case hexadecimal for %x and %X,
// and line ends normalised to CR LF. It allocates nothing and keeps no state, so
// it may be entered again from within itself.
//
// Arguments. With VarArgs they are read with va_arg in the types the caller
// passes: %d %x %X, '*' and %c read an unsigned int (32 bits), %ld %lx %lX a
// 64-bit integer, %a %s %S %g %t a pointer, %r an EFI_STATUS and %p a UINTN.
// With an argument array every slot is one UINTN: a 32-bit integer takes one slot
// (its low 32 bits), a 64-bit integer two slots on IA32 (low half first) and one
// on X64 and AArch64, and a pointer, an EFI_STATUS or a %p value one slot. %p
// prints the whole UINTN, so a 64-bit pointer is not cut to 32 bits.
#pragma once

#include <stdarg.h>

#include "uefi/types.h"

namespace rt {

// The option word. Callers pass only FmtOutUcs2, FmtFormatUcs2 and FmtMeasureOnly;
// the engine keeps the state of the current format item in the other bits.
inline constexpr UINT32 FmtAlignLeft = 0x0001;
inline constexpr UINT32 FmtSignPlus = 0x0002;
inline constexpr UINT32 FmtSignSpace = 0x0004;
inline constexpr UINT32 FmtGroupDigits = 0x0008;
inline constexpr UINT32 FmtValue64 = 0x0010;
inline constexpr UINT32 FmtZeroFill = 0x0020;
inline constexpr UINT32 FmtOutUcs2 = 0x0040;
inline constexpr UINT32 FmtHex = 0x0080;
inline constexpr UINT32 FmtFormatUcs2 = 0x0100;
inline constexpr UINT32 FmtHasWidth = 0x0200;
inline constexpr UINT32 FmtTextUcs2 = 0x0400;
inline constexpr UINT32 FmtHasPrecision = 0x0800;
inline constexpr UINT32 FmtDigits = 0x1000;
inline constexpr UINT32 FmtMeasureOnly = 0x2000;
inline constexpr UINT32 FmtCallerBits = FmtOutUcs2 | FmtFormatUcs2 | FmtMeasureOnly;

// Formats Format into Buffer, which holds Size output characters, the terminator
// included. Returns the characters stored, terminator not counted; output that
// does not fit is cut at Size - 1 characters and still terminated, and Size 0
// stores nothing. With FmtMeasureOnly, or with a null Buffer, nothing is stored
// and the result is the length of the complete output, whatever Size is (it
// saturates at 0xFFFFFFFF). Arguments come from ArgArray when it is not null
// (VarArgs is then not touched and may be null), and otherwise from *VarArgs,
// which the engine advances past the arguments it took.
UINT32 FormatEngine(VOID* Buffer, UINTN Size, UINT32 Options, const VOID* Format,
                    va_list* VarArgs, const UINTN* ArgArray);

// FormatEngine with the variable arguments that follow Format.
UINT32 FormatFlagged(VOID* Buffer, UINTN Size, UINT32 Options, const VOID* Format, ...);
// The same with options 0: an 8-bit format into 8-bit output.
UINT32 FormatNarrow(CHAR8* Buffer, UINTN Size, const CHAR8* Format, ...);

// Stores Character Repeat times from Position on, each as Width bytes (1: the low
// byte; 2: low byte, then high byte), never at or past Limit, and returns the
// position after the last one stored. A Repeat of zero or less stores nothing.
// The work is bounded by the room before Limit, never by Repeat.
inline UINT8* FillChars(UINT8* Position, UINT16 Character, const UINT8* Limit, INTN Repeat,
                        UINTN Width);

// The same for a width known at compile time and a count that is never negative:
// the engine's form, so that a fill of up to 2^32 - 1 characters keeps its meaning
// on IA32 too.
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

inline UINT8* FillChars(UINT8* Position, UINT16 Character, const UINT8* Limit, INTN Repeat,
                        UINTN Width) {
  if (Repeat <= 0) return Position;
  return Width == 2 ? FillCharsOf<2>(Position, Character, Limit, UINTN(Repeat))
                    : FillCharsOf<1>(Position, Character, Limit, UINTN(Repeat));
}

// Stores a zero byte at Buffer and then the digits of Value in Radix (10 or 16),
// least significant first, from "0123456789ABCDEF"; 0 gives the one digit 0.
// Returns the address of the most significant digit, so the digit count is the
// result minus Buffer. Buffer needs room for 21 bytes.
CHAR8* ValueToDigits(CHAR8* Buffer, UINT64 Value, UINT32 Radix);

}  // namespace rt

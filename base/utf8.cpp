#include "base/utf8.h"

namespace rt {

namespace {

constexpr UINT32 ReplacementCharacter = 0xFFFD;

bool IsHighSurrogate(UINT32 Unit) { return Unit >= 0xD800 && Unit <= 0xDBFF; }
bool IsLowSurrogate(UINT32 Unit) { return Unit >= 0xDC00 && Unit <= 0xDFFF; }

// The character at *String, which moves past it.
UINT32 NextCharacter(const CHAR16** String) {
  UINT32 Unit = *(*String)++;
  if (IsHighSurrogate(Unit) && IsLowSurrogate(**String)) {
    UINT32 Low = *(*String)++;
    return 0x10000 + ((Unit - 0xD800) << 10) + (Low - 0xDC00);
  }
  return IsHighSurrogate(Unit) || IsLowSurrogate(Unit) ? ReplacementCharacter : Unit;
}

UINTN EncodedLength(UINT32 Character) {
  if (Character < 0x80) return 1;
  if (Character < 0x800) return 2;
  return Character < 0x10000 ? 3 : 4;
}

}  // namespace

UINT32 Utf8Decode(Utf8State* State, UINT8 Byte) {
  UINT32 needed = *State & 3;
  UINT32 value = *State >> 2;
  if (needed == 0) {
    if (Byte < 0x80) return Byte;
    needed = Byte < 0xC2 ? 0 : Byte < 0xE0 ? 1 : Byte < 0xF0 ? 2 : Byte < 0xF5 ? 3 : 0;
    if (needed == 0) return Utf8Invalid;
    *State = (UINT32(Byte & (0x3F >> needed)) << 2) | needed;
    return Utf8Pending;
  }
  // The second byte after E0 and F0 excludes overlong forms, after ED the
  // surrogates, after F4 what lies above U+10FFFF. A 3-byte character's second
  // byte is due while the value is its lead's four bits; a 4-byte one's third
  // byte comes after a value of at least 0x10.
  UINT32 low = 0x80;
  UINT32 high = 0xBF;
  if (needed == 3) {
    if (value == 0) low = 0x90;
    if (value == 4) high = 0x8F;
  } else if (needed == 2 && value < 0x10) {
    if (value == 0) low = 0xA0;
    if (value == 0xD) high = 0x9F;
  }
  if (Byte < low || Byte > high) {
    *State = 0;
    return Utf8Broken;
  }
  value = (value << 6) | (Byte & 0x3F);
  *State = --needed == 0 ? 0 : (value << 2) | needed;
  return needed == 0 ? value : Utf8Pending;
}

CHAR8* EncodeUtf8(CHAR8* Destination, UINT32 Character) {
  UINTN Length = EncodedLength(Character);
  if (Length == 1) {
    *Destination++ = CHAR8(Character);
    return Destination;
  }
  // The lead byte: Length high bits set, then the top bits of the character.
  *Destination++ = CHAR8((0xF00 >> Length) | (Character >> (6 * (Length - 1))));
  for (UINTN Index = Length - 1; Index > 0; --Index) {
    *Destination++ = CHAR8(0x80 | ((Character >> (6 * (Index - 1))) & 0x3F));
  }
  return Destination;
}

UINTN Utf8SizeOf16(const CHAR16* String) {
  UINTN Size = 1;
  while (*String != 0) Size += EncodedLength(NextCharacter(&String));
  return Size;
}

CHAR8* NarrowToUtf8(CHAR8* Destination, const CHAR16* String) {
  while (*String != 0) Destination = EncodeUtf8(Destination, NextCharacter(&String));
  *Destination++ = 0;
  return Destination;
}

BOOLEAN WidenFromUtf8(CHAR16* Destination, UINTN Capacity, const CHAR8* String) {
  UINTN Used = 0;
  Utf8State State = 0;
  while (*String != 0) {
    UINT32 Character = Utf8Decode(&State, UINT8(*String++));
    if (Character == Utf8Pending) continue;
    if (Character > 0x10FFFF) return FALSE;
    UINTN Units = Character < 0x10000 ? 1 : 2;
    if (Used + Units >= Capacity) return FALSE;
    if (Units == 2) {
      Destination[Used++] = CHAR16(0xD800 + ((Character - 0x10000) >> 10));
      Character = 0xDC00 + ((Character - 0x10000) & 0x3FF);
    }
    Destination[Used++] = CHAR16(Character);
  }
  // Text that ends inside a character is no UTF-8 either.
  if (State != 0 || Used >= Capacity) return FALSE;
  Destination[Used] = 0;
  return TRUE;
}

}  // namespace rt

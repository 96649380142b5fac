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

// The character that the UTF-8 bytes at *String begin, which moves past them;
// FALSE for bytes that are not UTF-8.
bool DecodeUtf8(const CHAR8** String, UINT32* Character) {
  const auto* Bytes = reinterpret_cast<const UINT8*>(*String);
  UINT32 Lead = Bytes[0];
  UINTN Length = Lead < 0x80 ? 1 : Lead < 0xC2 ? 0 : Lead < 0xE0 ? 2 : Lead < 0xF0 ? 3 : Lead < 0xF5 ? 4 : 0;
  if (Length == 0) return false;
  UINT32 Value = Length == 1 ? Lead : Lead & (0x7F >> Length);
  for (UINTN Index = 1; Index < Length; ++Index) {
    if ((Bytes[Index] & 0xC0) != 0x80) return false;
    Value = (Value << 6) | (Bytes[Index] & 0x3F);
  }
  // The shortest form only; no surrogate and nothing above U+10FFFF.
  if (EncodedLength(Value) != Length || (Value >= 0xD800 && Value <= 0xDFFF) || Value > 0x10FFFF) {
    return false;
  }
  *String += Length;
  *Character = Value;
  return true;
}

}  // namespace

UINTN Utf8SizeOf16(const CHAR16* String) {
  UINTN Size = 1;
  while (*String != 0) Size += EncodedLength(NextCharacter(&String));
  return Size;
}

CHAR8* NarrowToUtf8(CHAR8* Destination, const CHAR16* String) {
  while (*String != 0) {
    UINT32 Character = NextCharacter(&String);
    UINTN Length = EncodedLength(Character);
    if (Length == 1) {
      *Destination++ = CHAR8(Character);
      continue;
    }
    // The lead byte: Length high bits set, then the top bits of the character.
    *Destination++ = CHAR8((0xF00 >> Length) | (Character >> (6 * (Length - 1))));
    for (UINTN Index = Length - 1; Index > 0; --Index) {
      *Destination++ = CHAR8(0x80 | ((Character >> (6 * (Index - 1))) & 0x3F));
    }
  }
  *Destination++ = 0;
  return Destination;
}

BOOLEAN WidenFromUtf8(CHAR16* Destination, UINTN Capacity, const CHAR8* String) {
  UINTN Used = 0;
  while (*String != 0) {
    UINT32 Character;
    if (!DecodeUtf8(&String, &Character)) return FALSE;
    UINTN Units = Character < 0x10000 ? 1 : 2;
    if (Used + Units >= Capacity) return FALSE;
    if (Units == 2) {
      Destination[Used++] = CHAR16(0xD800 + ((Character - 0x10000) >> 10));
      Character = 0xDC00 + ((Character - 0x10000) & 0x3FF);
    }
    Destination[Used++] = CHAR16(Character);
  }
  if (Used >= Capacity) return FALSE;
  Destination[Used] = 0;
  return TRUE;
}

}  // namespace rt

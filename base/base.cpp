/*
 * Implements the string, memory and byte-order primitives as plain loops. The string lengths,
 * comparison and widening rely on finding a zero unit; the fills and copies go by a count. ZeroMem
 * works through SetMem, and the wider unaligned reads are built from the narrower ones, so they
 * share one little-endian order.
 */
#include "base/base.h"

namespace rt {

UINTN StrLen8(const CHAR8* String) {
  UINTN Length = 0;
  while (String[Length] != 0) ++Length;
  return Length;
}

UINTN StrLen16(const CHAR16* String) {
  UINTN Length = 0;
  while (String[Length] != 0) ++Length;
  return Length;
}

UINTN StrSize16(const CHAR16* String) { return (StrLen16(String) + 1) * sizeof(CHAR16); }

INTN StrCompare16(const CHAR16* First, const CHAR16* Second) {
  while (*First != 0 && *First == *Second) {
    ++First;
    ++Second;
  }
  return INTN(*First) - INTN(*Second);
}

CHAR16* WidenString(CHAR16* Destination, const CHAR8* Source) {
  UINTN Index = 0;
  do {
    // The UINT8 step stops sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
    Destination[Index] = CHAR16(UINT8(Source[Index]));
  } while (Source[Index++] != 0);
  return Destination;
}

CHAR8* CopyBounded8(CHAR8* Destination, const CHAR8* Source, UINTN Length) {
  UINTN Index = 0;
  for (; Index < Length && Source[Index] != 0; ++Index) Destination[Index] = Source[Index];
  for (; Index < Length; ++Index) Destination[Index] = 0;
  return Destination;
}

VOID* SetMem(VOID* Buffer, UINTN Length, UINT8 Value) {
  // Volatile keeps each store, so the loop is neither dropped nor turned into a memset call.
  auto* Bytes = static_cast<volatile UINT8*>(Buffer);
  for (UINTN Index = 0; Index < Length; ++Index) Bytes[Index] = Value;
  return Buffer;
}

VOID* ZeroMem(VOID* Buffer, UINTN Length) { return SetMem(Buffer, Length, 0); }

VOID* CopyMem(VOID* Destination, const VOID* Source, UINTN Length) {
  auto* To = static_cast<UINT8*>(Destination);
  const auto* From = static_cast<const UINT8*>(Source);
  // Overlapping blocks stay correct because the direction lets each source byte be read before it
  // is overwritten.
  if (To < From) {
    for (UINTN Index = 0; Index < Length; ++Index) To[Index] = From[Index];
  } else {
    for (UINTN Index = Length; Index > 0; --Index) To[Index - 1] = From[Index - 1];
  }
  return Destination;
}

UINT16 ReadUnaligned16(const VOID* Address) {
  const auto* Bytes = static_cast<const UINT8*>(Address);
  return UINT16(Bytes[0] | (UINT16(Bytes[1]) << 8));
}

UINT32 ReadUnaligned32(const VOID* Address) {
  const auto* Bytes = static_cast<const UINT8*>(Address);
  return UINT32(ReadUnaligned16(Bytes)) | (UINT32(ReadUnaligned16(Bytes + 2)) << 16);
}

UINT64 ReadUnaligned64(const VOID* Address) {
  const auto* Bytes = static_cast<const UINT8*>(Address);
  return UINT64(ReadUnaligned32(Bytes)) | (UINT64(ReadUnaligned32(Bytes + 4)) << 32);
}

}  // namespace rt

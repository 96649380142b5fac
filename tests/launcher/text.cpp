// Pool buffers and the text of the report.
#include "base/base.h"
#include "tests/launcher/launcher.h"
#include "tests/status_names.h"

namespace launcher {

// Allocates pool memory and builds growing byte buffers and the report's UTF-8 text in it. The
// text and number helpers format small pieces and hand them to Append, the one place where a
// buffer grows. Pool calls go through State.Boot, which must be set first. A request for 0 bytes
// asks for 1, so that null can mean failure.
VOID* Allocate(UINTN Size) {
  VOID* Memory = nullptr;
  if (EFI_ERROR(State.Boot->AllocatePool(EfiLoaderData, Size == 0 ? 1 : Size, &Memory))) {
    return nullptr;
  }
  return Memory;
}

// A zeroed Buffer is a valid empty one. Capacity doubles from 256: 250 bytes held plus 300 new
// ones need 550, so it becomes 1024. Once Lost is set, later bytes are dropped too, which keeps
// the contents an unbroken prefix. Bytes must not point into the buffer itself, whose block may be
// freed before the copy.
void Append(Buffer& Into, const VOID* Bytes, UINTN Count) {
  if (Into.Lost || Count == 0) return;
  if (Into.Length + Count > Into.Capacity) {
    UINTN Capacity = Into.Capacity == 0 ? 256 : Into.Capacity;
    while (Capacity < Into.Length + Count) Capacity *= 2;
    auto* Grown = static_cast<UINT8*>(Allocate(Capacity));
    if (Grown == nullptr) {
      Into.Lost = true;
      return;
    }
    if (Into.Length != 0) CopyMem(Grown, Into.Data, Into.Length);
    if (Into.Data != nullptr) (void)State.Boot->FreePool(Into.Data);
    Into.Data = Grown;
    Into.Capacity = Capacity;
  }
  CopyMem(Into.Data + Into.Length, Bytes, Count);
  Into.Length += Count;
}

void AppendText(Buffer& Into, const CHAR8* Text) { Append(Into, Text, StrLen8(Text)); }

void AppendWide(Buffer& Into, const CHAR16* Text, UINTN Count) {
  for (UINTN Index = 0; Index < Count; ++Index) {
    UINT16 Unit = Text[Index];
    UINT8 Bytes[3];
    UINTN Used;
    if (Unit < 0x80) {
      Bytes[0] = UINT8(Unit);
      Used = 1;
    } else if (Unit < 0x800) {
      Bytes[0] = UINT8(0xC0 | (Unit >> 6));
      Bytes[1] = UINT8(0x80 | (Unit & 0x3F));
      Used = 2;
    } else {
      // 0x20AC becomes E2 82 AC.
      Bytes[0] = UINT8(0xE0 | (Unit >> 12));
      Bytes[1] = UINT8(0x80 | ((Unit >> 6) & 0x3F));
      Bytes[2] = UINT8(0x80 | (Unit & 0x3F));
      Used = 3;
    }
    Append(Into, Bytes, Used);
  }
}

void AppendWide(Buffer& Into, const CHAR16* Text) {
  if (Text == nullptr) {
    AppendText(Into, "null");
    return;
  }
  AppendWide(Into, Text, StrLen16(Text));
}

void AppendHex(Buffer& Into, UINT64 Value) {
  CHAR8 Digits[19] = {'0', 'x'};
  UINTN Count = 0;
  UINT64 Rest = Value;
  // Tests at the end, so that 0 still gets one digit. 0x1F counts 2 digits, fetched with shifts of
  // 4 and 0.
  do {
    ++Count;
    Rest >>= 4;
  } while (Rest != 0);
  for (UINTN Index = 0; Index < Count; ++Index) {
    UINTN Nibble = UINTN(Value >> (4 * (Count - 1 - Index))) & 0xF;
    Digits[2 + Index] = CHAR8(Nibble < 10 ? '0' + Nibble : 'A' + Nibble - 10);
  }
  Append(Into, Digits, 2 + Count);
}

void AppendStatus(Buffer& Into, EFI_STATUS Status) {
  if (const char* Name = EfiStatusName(Status)) {
    AppendText(Into, Name);
  } else {
    AppendHex(Into, Status);
  }
}

// Count leaves out the terminator, which is added here, so Text may be a slice. The caller owns
// the copy.
CHAR16* CopyWide(const CHAR16* Text, UINTN Count) {
  auto* Copy = static_cast<CHAR16*>(Allocate((Count + 1) * sizeof(CHAR16)));
  if (Copy == nullptr) return nullptr;
  CopyMem(Copy, Text, Count * sizeof(CHAR16));
  Copy[Count] = 0;
  return Copy;
}

bool SameNameIgnoringCase(const CHAR16* First, UINTN FirstCount, const CHAR16* Second,
                          UINTN SecondCount) {
  if (FirstCount != SecondCount) return false;
  for (UINTN Index = 0; Index < FirstCount; ++Index) {
    CHAR16 A = First[Index], B = Second[Index];
    // Letters beyond ASCII compare exactly.
    if (A >= u'a' && A <= u'z') A = CHAR16(A - u'a' + u'A');
    if (B >= u'a' && B <= u'z') B = CHAR16(B - u'a' + u'A');
    if (A != B) return false;
  }
  return true;
}

}  // namespace launcher

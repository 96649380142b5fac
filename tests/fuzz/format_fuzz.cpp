// Random formats and arguments at random buffer sizes. Checks that nothing is
// stored outside the buffer, that the result is at most Size - 1 with the
// terminator after it, and that measuring gives the length that an unlimited
// buffer receives.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "print/format.h"

namespace {

using namespace rt;

// Input bytes from 0x80 up stand for the characters of the language, so that
// most inputs are formats with items rather than plain text.
constexpr char Tokens[] = "%-+ ,.lL*0123456789dxXpcsSagtr\n\r%%%%d";
constexpr size_t ChoiceCount = 32;
constexpr size_t MaxFormat = 512;
constexpr size_t ArenaUnits = 256;
constexpr size_t Canary = 16;
constexpr UINT8 CanaryByte = 0xA5;

void Check(bool Condition) {
  if (!Condition) abort();
}

struct Input {
  const uint8_t* Data;
  size_t Size;
  uint8_t Byte() {
    if (Size == 0) return 0;
    --Size;
    return *Data++;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  Input In = {Data, Size};
  const UINT32 Options = (In.Byte() & 1 ? FmtOutUcs2 : 0) | (In.Byte() & 1 ? FmtFormatUcs2 : 0);
  const UINTN Width = (Options & FmtOutUcs2) != 0 ? 2 : 1;
  const UINTN BufferSize = In.Byte() | ((In.Byte() & 1) << 8);

  // Strings, GUIDs and times for the pointer conversions: every slot points into
  // the arena (or is null), whatever conversion reads it, and the arena ends in
  // zeros, so every text ends and a GUID's 16 bytes are always there.
  std::vector<UINT16> Arena(ArenaUnits + 16, 0);
  for (size_t Index = 0; Index < ArenaUnits / 2; ++Index) {
    Arena[Index] = UINT16(In.Byte() | (In.Byte() << 8));
  }
  // No item takes more than two slots per format character, so the array never
  // runs out; its slots repeat the input's choices.
  std::vector<UINTN> Slots(2 * MaxFormat + 2);
  for (size_t Index = 0; Index < ChoiceCount; ++Index) {
    uint8_t Choice = In.Byte();
    Slots[Index] = Choice == 0xFF ? 0 : reinterpret_cast<UINTN>(&Arena[Choice]);
  }
  for (size_t Index = ChoiceCount; Index < Slots.size(); ++Index) {
    Slots[Index] = Slots[Index % ChoiceCount];
  }

  std::vector<UINT16> Format;
  while (In.Size > 0 && Format.size() < MaxFormat) {
    uint8_t Byte = In.Byte();
    UINT16 Unit = Byte >= 0x80 ? UINT16(UINT8(Tokens[Byte % (sizeof(Tokens) - 1)])) : Byte;
    if ((Options & FmtFormatUcs2) != 0 && Byte >= 0x60 && Byte < 0x80) Unit |= 0x2500;
    if (Unit == 0) break;
    Format.push_back(Unit);
  }
  Format.push_back(0);
  std::vector<UINT8> Narrow(Format.begin(), Format.end());
  const VOID* FormatText = (Options & FmtFormatUcs2) != 0 ? static_cast<const VOID*>(Format.data())
                                                          : static_cast<const VOID*>(Narrow.data());

  const UINT32 Measured = FormatEngine(nullptr, 0, Options | FmtMeasureOnly, FormatText, nullptr,
                                       Slots.data());

  std::vector<UINT8> Memory((BufferSize + 2 * Canary) * Width, CanaryByte);
  UINT8* Buffer = Memory.data() + Canary * Width;
  const UINT32 Count = FormatEngine(Buffer, BufferSize, Options, FormatText, nullptr, Slots.data());
  for (size_t Byte = 0; Byte < Canary * Width; ++Byte) {
    Check(Memory[Byte] == CanaryByte);
    Check(Memory[Memory.size() - 1 - Byte] == CanaryByte);
  }
  if (BufferSize == 0) {
    Check(Count == 0);
    return 0;
  }
  Check(Count <= BufferSize - 1);
  Check(Count == (Measured < BufferSize - 1 ? Measured : BufferSize - 1));
  for (size_t Byte = 0; Byte < Width; ++Byte) Check(Buffer[Count * Width + Byte] == 0);
  for (size_t Byte = (Count + 1) * Width; Byte < BufferSize * Width; ++Byte) {
    Check(Buffer[Byte] == CanaryByte);
  }

  // An unlimited buffer, sized exactly from the measure: the same text, whole.
  if (Measured < 65536) {
    std::vector<UINT8> Whole((Measured + 1) * Width);
    const UINT32 WholeCount =
        FormatEngine(Whole.data(), Measured + 1, Options, FormatText, nullptr, Slots.data());
    Check(WholeCount == Measured);
    for (size_t Byte = 0; Byte < Count * Width; ++Byte) Check(Whole[Byte] == Buffer[Byte]);
    for (size_t Byte = 0; Byte < Width; ++Byte) Check(Whole[Measured * Width + Byte] == 0);
  }
  return 0;
}

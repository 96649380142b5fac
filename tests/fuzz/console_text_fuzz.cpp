// Fuzz target for the console text conversion: any bytes, written to standard
// output through the descriptor layer, reach the console whole, converted
// (line feed to CR LF, bytes from 0x80 to the block character, a NUL ending
// the text), in pieces that each fit the scratch area, and nothing is written
// past that area; a console that refuses a piece fails the write, with what
// went before it shown. NarrowToConsoleText itself is run on a destination of
// exactly the room it may use.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "tests/console_text.h"
#include "tests/host_compat.h"

#include "base/firmware.h"
#include "libc/console_file.h"
#include "libc/errno.h"
#include "libc/open.h"
#include "libc/descriptors.h"
#include "libc/runtime_block.h"
#include "uefi/uefi.h"

namespace {

using namespace rt;

[[noreturn]] void Fail(const char* What) {
  fprintf(::stderr, "console_text_fuzz: %s\n", What);
  abort();
}

void Check(bool Condition, const char* What) {
  if (!Condition) Fail(What);
}

// A console output that keeps what it shows and refuses one chosen call.
struct Console {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL Protocol;
  SIMPLE_TEXT_OUTPUT_MODE Mode;
  std::u16string Shown;
  size_t Calls;
  size_t RefuseCall;  // 0: none
  size_t LongestPiece;
};
Console* Out = nullptr;

EFI_STATUS EFIAPI OutputString(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL*, CHAR16* Text) {
  if (++Out->Calls == Out->RefuseCall) return EFI_DEVICE_ERROR;
  size_t Length = 0;
  while (Text[Length] != 0) ++Length;
  if (Length > Out->LongestPiece) Out->LongestPiece = Length;
  Out->Shown.append(Text, Length);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI QueryMode(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL*, UINTN, UINTN* Columns, UINTN* Rows) {
  *Columns = 80;
  *Rows = 25;
  return EFI_SUCCESS;
}

std::u16string Converted(const uint8_t* Data, size_t Size) {
  return ExpectedConsoleText(std::string_view(reinterpret_cast<const char*>(Data), Size));
}

void CheckConversion(const uint8_t* Data, size_t Size, size_t Count) {
  // Room for 2 x Count + 1 units and not one more, so that ASan sees any overrun.
  std::vector<CHAR16> Destination(2 * Count + 1, 0xEEEE);
  const UINTN Consumed =
      NarrowToConsoleText(reinterpret_cast<const CHAR8*>(Data), Destination.data(), Count);
  size_t Expected = 0;
  while (Expected < Count && Expected < Size && Data[Expected] != 0) ++Expected;
  Check(Consumed == Expected, "bytes consumed");
  const std::u16string Text = Converted(Data, Consumed);
  Check(Text.size() < Destination.size(), "room");
  Check(std::u16string(Destination.data(), Text.size()) == Text, "converted text");
  Check(Destination[Text.size()] == 0, "terminator");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0 || Size > (1u << 16)) return 0;
  // The first byte: which console call is refused (low three bits 0, the rest
  // its number; 0: none), and how the other bytes become text: as they are,
  // or mostly line feeds, each of which doubles.
  const size_t Refuse = Data[0] % 8 == 0 ? Data[0] / 8 : 0;
  const bool LineFeeds = (Data[0] & 0x10) != 0;
  std::vector<uint8_t> Bytes(Data + 1, Data + Size);
  if (LineFeeds) {
    for (uint8_t& Byte : Bytes) Byte = Byte < 0xF0 ? '\n' : Byte;
  }
  Data = Bytes.data();
  --Size;

  CheckConversion(Data, Size, Size);
  CheckConversion(Data, Size, Size / 3);

  Console Device = {};
  Device.Protocol.OutputString = OutputString;
  Device.Protocol.QueryMode = QueryMode;
  Device.Protocol.Mode = &Device.Mode;
  Device.RefuseCall = Refuse;
  Out = &Device;
  EFI_SYSTEM_TABLE Table = {};
  Table.ConOut = &Device.Protocol;
  FirmwareContext.SystemTable = &Table;

  auto* Block = static_cast<RuntimeBlock*>(calloc(1, sizeof(RuntimeBlock)));
  runtime_block = Block;
  memset(Block->time_scratch, 0x5A, sizeof(Block->time_scratch));
  memset(Block->narrow_scratch, 0x5A, sizeof(Block->narrow_scratch));

  const int Fd = open("stdout:", O_WRONLY);
  Check(Fd == 0, "open");
  const INT32 Result = write(Fd, Data, static_cast<UINT32>(Size));
  const std::u16string Whole = Converted(Data, Size);
  Check(Device.LongestPiece < WideScratchLength, "a piece larger than the scratch area");
  if (Refuse != 0 && Refuse <= Device.Calls) {
    Check(Result == -1 && errno == EIO && last_efi_status == EFI_DEVICE_ERROR, "refused write");
    Check(Device.Shown.size() < Whole.size() &&
              Whole.compare(0, Device.Shown.size(), Device.Shown) == 0,
          "what was shown before the refusal");
  } else {
    Check(Result == static_cast<INT32>(Size), "count");
    Check(Device.Shown == Whole, "text shown");
  }
  for (size_t Index = 0; Index < sizeof(Block->time_scratch); ++Index) {
    Check(reinterpret_cast<const uint8_t*>(Block->time_scratch)[Index] == 0x5A,
          "written past the wide scratch");
  }
  Check(close(Fd) == 0, "close");

  runtime_block = nullptr;
  FirmwareContext.SystemTable = nullptr;
  Out = nullptr;
  free(Block);
  return 0;
}

/*
 * Each print formats into its own pool block, passes the terminated text to the console and frees
 * the block; ConsolePrint only gathers the arguments and picks the console.
 */
#include "print/console_print.h"

#include "base/firmware.h"
#include "print/format.h"
#include "uefi/status.h"
#include "uefi/system_table.h"

namespace rt {

UINT32 FormatConsoleLine(CHAR16* Buffer, const CHAR16* Format, va_list* VarArgs) {
  // The size counts characters, not bytes; the engine doubles it for UCS-2 output.
  return FormatEngine(Buffer, ConsoleLineSize, FmtOutUcs2 | FmtFormatUcs2, Format, VarArgs,
                      nullptr);
}

UINT32 ConsolePrintTo(const CHAR16* Format, va_list* VarArgs,
                      EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* Console) {
  // A pool block per print, freed before returning: no static line buffer.
  auto* Buffer = static_cast<CHAR16*>(PoolAllocate(ConsoleLineSize * sizeof(CHAR16)));
  // Given a null buffer, the engine would only measure and leave no text to print.
  if (Buffer == nullptr) return 0;
  UINT32 Count = FormatConsoleLine(Buffer, Format, VarArgs);
  // Empty text skips the console call, so 0 does not always mean failure.
  if (Console != nullptr && Count > 0 && EFI_ERROR(Console->OutputString(Console, Buffer))) {
    Count = 0;
  }
  (void)PoolFree(Buffer);
  return Count;
}

UINT32 ConsolePrint(const CHAR16* Format, ...) {
  va_list Arguments;
  va_start(Arguments, Format);
  UINT32 Count = ConsolePrintTo(Format, &Arguments, FirmwareContext.SystemTable->ConOut);
  va_end(Arguments);
  return Count;
}

}  // namespace rt

// Formatted text on the firmware console, without the C library's streams.
#pragma once

#include <stdarg.h>

#include "uefi/console.h"
#include "uefi/types.h"

namespace rt {

// The line buffer holds this many UCS-2 characters, the terminator included, so
// one print shows at most 320 characters; the rest is dropped.
inline constexpr UINTN ConsoleLineSize = 321;

// Formats the UCS-2 Format and its arguments and writes the text to the system
// table's ConOut in one OutputString call. Returns the characters formatted;
// 0 when no pool memory was left or the console refused the text.
UINT32 ConsolePrint(const CHAR16* Format, ...);

// The same for a given console, which may be null (nothing is written and the
// result is the count formatted). Takes the arguments from *VarArgs.
UINT32 ConsolePrintTo(const CHAR16* Format, va_list* VarArgs,
                      EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* Console);

// Formats into Buffer of ConsoleLineSize UCS-2 characters.
UINT32 FormatConsoleLine(CHAR16* Buffer, const CHAR16* Format, va_list* VarArgs);

}  // namespace rt

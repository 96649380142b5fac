// The format engine: the system's only formatter. It writes UCS-2 or 8-bit text
// from a UCS-2 or 8-bit format in its own printf-like language, with the firmware
// conversions %g (EFI_GUID*), %t (EFI_TIME*) and %r (EFI_STATUS), %a for 8-bit and
// %s/%S for UCS-2 strings, comma grouping, upper-case hexadecimal for %x and %X,
// and line ends normalised to CR LF. It allocates nothing and keeps no state, so
// it may be entered again from within itself. Implemented by print/format.cpp
// (the engine) with print/format_convert.h (the conversions).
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

// The caller's options; every other bit of the option word is the engine's own
// (print/format_item.h) and has no effect when a caller sets it.
inline constexpr UINT32 FmtOutUcs2 = 0x0040;      // the output is UCS-2, else 8-bit
inline constexpr UINT32 FmtFormatUcs2 = 0x0100;   // the format is UCS-2, else 8-bit
inline constexpr UINT32 FmtMeasureOnly = 0x2000;  // store nothing, give the length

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

}  // namespace rt

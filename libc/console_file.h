// The console pseudo-files "stdin:", "stdout:" and "stderr:": objects in the
// runtime block whose operation table has the EFI_FILE_PROTOCOL layout, so that
// descriptors drive them like files. A handle is the address of an object's
// FileProtocol member.
#pragma once

#include "libc/runtime_block.h"
#include "uefi/uefi.h"

namespace rt {

// In object order: standard input, standard output, standard error.
inline constexpr CHAR16 ConsoleStdinName[] = u"stdin:";
inline constexpr CHAR16 ConsoleStdoutName[] = u"stdout:";
inline constexpr CHAR16 ConsoleStderrName[] = u"stderr:";
inline constexpr const CHAR16* ConsoleNames[ConsoleFileCount] = {
    ConsoleStdinName, ConsoleStdoutName, ConsoleStderrName};

inline constexpr UINTN ConsoleStdinIndex = 0;
inline constexpr UINTN ConsoleStdoutIndex = 1;
inline constexpr UINTN ConsoleStderrIndex = 2;

// The size of the file information that GetInfo gives: the record with an empty name.
inline constexpr UINTN ConsoleFileInfoSize = 88;
// What a program byte of 0x80 or above becomes on the console.
inline constexpr CHAR16 ConsoleUnprintable = 0x2591;

// The index of a console name in ConsoleNames (exact, case-sensitive), or
// ConsoleFileCount for any other name.
UINTN console_index_of(const CHAR16* name);
inline bool is_console_name(const CHAR16* name) {
  return console_index_of(name) < ConsoleFileCount;
}

// This, OpenMode and Attributes are not used; the descriptor layer calls it
// with a null This for a console name. EFI_NO_MAPPING: not a console name.
// EFI_NOT_FOUND: the system table has no console for the name.
// EFI_INVALID_PARAMETER: a null argument, or the output console cannot report
// its text mode. Every open of one name yields the same handle, whatever the mode.
EFI_STATUS EFIAPI ConsoleOpen(EFI_FILE_PROTOCOL* This, EFI_FILE_PROTOCOL** NewHandle,
                              CHAR16* FileName, UINT64 OpenMode, UINT64 Attributes);
EFI_STATUS EFIAPI ConsoleClose(EFI_FILE_PROTOCOL* This);
// Always EFI_UNSUPPORTED.
EFI_STATUS EFIAPI ConsoleDelete(EFI_FILE_PROTOCOL* This);
// Standard input: keystrokes without echo, up to and including a control
// character, at most (BufferSize - 1) / 2 of them but always one. A BufferSize
// below 2 takes no key and gives EFI_BUFFER_TOO_SMALL with BufferSize 2.
EFI_STATUS EFIAPI ConsoleRead(EFI_FILE_PROTOCOL* This, UINTN* BufferSize, VOID* Buffer);
// Output objects: Buffer is a zero-terminated UCS-2 string, shown whole. A
// warning of OutputString (EFI_WARN_UNKNOWN_GLYPH: the console showed the text
// but lacked a glyph) is passed on with the text counted as written; an error
// leaves BufferSize 0.
EFI_STATUS EFIAPI ConsoleWrite(EFI_FILE_PROTOCOL* This, UINTN* BufferSize, VOID* Buffer);
// Output objects: the cursor, column in the low 32 bits, row in the high 32 bits.
EFI_STATUS EFIAPI ConsoleGetPosition(EFI_FILE_PROTOCOL* This, UINT64* Position);
EFI_STATUS EFIAPI ConsoleSetPosition(EFI_FILE_PROTOCOL* This, UINT64 Position);
// The same 88-byte EFI_FILE_INFO for every object and information type.
EFI_STATUS EFIAPI ConsoleGetInfo(EFI_FILE_PROTOCOL* This, const EFI_GUID* InformationType,
                                 UINTN* BufferSize, VOID* Buffer);
// Always EFI_UNSUPPORTED.
EFI_STATUS EFIAPI ConsoleSetInfo(EFI_FILE_PROTOCOL* This, const EFI_GUID* InformationType,
                                 UINTN BufferSize, VOID* Buffer);
// Always EFI_SUCCESS.
EFI_STATUS EFIAPI ConsoleFlush(EFI_FILE_PROTOCOL* This);

// Converts at most Count bytes of 8-bit program text, stopping at a zero byte:
// "\n" becomes "\r\n", bytes of 0x80 and above become U+2591. Destination needs
// room for 2 * Count + 1 units; a terminator is always stored. Returns the
// number of source bytes consumed. Descriptor is not looked at: it gives the
// conversion the form of the locale's console conversions (libc/console_utf8.h),
// which the UTF-8 one needs.
UINTN NarrowToConsoleText(const CHAR8* Source, CHAR16* Destination, UINTN Count,
                          int Descriptor = -1);

}  // namespace rt

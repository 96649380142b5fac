/*
 * Builds one report line at a time in a single static buffer and prints it whole. Begin empties
 * the buffer, the token functions append to it through AppendV, and End prints it and empties it
 * again, so calls must come in that order. Length is the write position that they share.
 */
#include "tests/conformance/report.h"

#include <stdarg.h>

#include "base/base.h"
#include "base/firmware.h"
#include "libc/errno.h"
#include "print/console_print.h"
#include "print/format.h"
#include "tests/status_names.h"

namespace conformance {

namespace {

// Shorter than one console print (320 characters) with its line end.
constexpr UINTN LineSize = 300;

constinit char Line[LineSize] = {};
constinit UINTN Length = 0;
constinit EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* ReportConsole = nullptr;

void AppendV(const char* Format, va_list* Args) {
  // With 299 characters held there is room only for the terminator, so further text is dropped.
  // The test also keeps LineSize - Length from wrapping around.
  if (Length + 1 >= LineSize) return;
  UINT32 Added = FormatEngine(Line + Length, LineSize - Length, 0, Format, Args, nullptr);
  Length += Added;
}

void PrintOn(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* Console, const CHAR16* Format, ...) {
  va_list Args;
  va_start(Args, Format);
  (void)ConsolePrintTo(Format, &Args, Console);
  va_end(Args);
}

void Append(const char* Format, ...) {
  va_list Args;
  va_start(Args, Format);
  AppendV(Format, &Args);
  va_end(Args);
}

}  // namespace

void Begin(const char* Format, ...) {
  Length = 0;
  Line[0] = 0;
  va_list Args;
  va_start(Args, Format);
  AppendV(Format, &Args);
  va_end(Args);
  Append(":");
}

void Token(const char* Format, ...) {
  Append(" ");
  va_list Args;
  va_start(Args, Format);
  AppendV(Format, &Args);
  va_end(Args);
}

const char* StatusName(EFI_STATUS Status, char* Scratch, UINTN Size) {
  if (const char* Name = EfiStatusName(Status)) return Name;
  // An unknown error with low bits 0x7F becomes ERROR(0x7F). The longest result,
  // WARNING(0xFFFFFFFF), takes 20 bytes with its terminator, so the 24 that callers here give are
  // enough.
  UINT32 Code = UINT32(Status & ~EFI_ERROR_BIT);
  FormatNarrow(Scratch, Size, EFI_ERROR(Status) ? "ERROR(0x%X)" : "WARNING(0x%X)", Code);
  return Scratch;
}

void StatusToken(const char* Key, EFI_STATUS Status) {
  char Scratch[24];
  Token("%a=%a", Key, StatusName(Status, Scratch, sizeof(Scratch)));
}

void ErrorPair() {
  Token("errno=%d", errno);
  StatusToken("status", last_efi_status);
}

void End() {
  if (Length + 1 >= LineSize) {
    // Never expected: a cut line is shown as such rather than silently.
    CopyMem(Line + LineSize - 8, " (cut)", 7);
  }
  // The line goes in as an argument, not as the format, so a percent sign in it prints as it is.
  PrintOn(ReportConsole != nullptr ? ReportConsole : FirmwareContext.SystemTable->ConOut,
          u"%a\n", Line);
  Length = 0;
  Line[0] = 0;
}

// Null returns the report to ConOut, which End looks up at each print.
void ReportTo(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* Console) { ReportConsole = Console; }

void Outcome(const char* Key, INT64 Result) {
  if (Result >= 0) {
    Token("%a=%ld", Key, Result);
    return;
  }
  char Scratch[24];
  Token("%a=%ld:%d:%a", Key, Result, errno, StatusName(last_efi_status, Scratch, sizeof(Scratch)));
}

void ClearErrors() {
  errno = 0;
  last_efi_status = EFI_SUCCESS;
}

}  // namespace conformance

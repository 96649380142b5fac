// The conformance application's report: one line per check, written straight to
// the firmware console with ConsolePrint, so that no check of the C library's
// consoles, streams or descriptors can lose or alter the report of another.
//
// A line is "name: token token ...". A token "key=value" must be the same on
// every platform; "~key=value" marks a value that depends on the volume (times
// set by the clock, sizes that the file system rounds), which the comparison
// checks by the rule that the reference gives for it (compare-reports). The
// first line names the shell generation, since some results differ between
// the generations by design; the reference holds those lines for each.
#pragma once

#include "uefi/uefi.h"

namespace conformance {

using namespace rt;

// Starts a line; Name is printed as given.
void Begin(const char* Format, ...);
// Adds " " and the formatted token (the format engine's 8-bit language).
void Token(const char* Format, ...);
// Adds "errno=N status=NAME" for the error pair as it is now.
void ErrorPair();
// Prints the line.
void End();
// Where End prints: the system table's ConOut unless told otherwise (a run that
// writes on ConOut itself reports on StdErr).
void ReportTo(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* Console);

// A call's outcome as one token: "key=R" when R >= 0, else "key=R:errno:STATUS".
void Outcome(const char* Key, INT64 Result);
// The status's name from the status table; unknown ones as "ERROR(0xN)" or
// "WARNING(0xN)" without the error bit, so that both widths print alike.
void StatusToken(const char* Key, EFI_STATUS Status);
const char* StatusName(EFI_STATUS Status, char* Scratch, UINTN Size);

// Clears errno and last_efi_status, as an application does before a call whose
// error it wants to see.
void ClearErrors();

}  // namespace conformance

// The conformance application's checks, one file per family (checks_*.cpp),
// and the probes they share (checks.cpp): each probe makes one call of the C
// library and reports it as one line (report.h), so that every family reports
// alike.
#pragma once

#include "libc/file_status.h"
#include "uefi/uefi.h"

namespace conformance {

using namespace rt;

inline constexpr char Digits[] = "0123456789";
inline constexpr UINTN DigitCount = 10;

// A line "setup WHAT failed=STATUS" when a set-up step failed, else nothing.
void Setup(const char* What, EFI_STATUS Status);
// Bytes as text: printable ASCII as is, everything else as \xNN.
void BytesToken(const char* Key, const UINT8* Bytes, INT64 Count);
// What a name is now, as the C library sees it: "absent", "dir", or
// "file:SIZE:CONTENT" (the first bytes). The error pair is kept.
void StateToken(const char* Name);
// The open flags as "RDWR+CREAT" and the like, in Text.
const char* FlagsText(int Flags, char* Text, UINTN Size);
void ModeToken(UINT32 Mode);
// A directory's size is what the volume gives it (whole clusters on FAT).
void SizeToken(const struct stat& Info);

// One call each, reported as "lseek LABEL", "read LABEL", "write LABEL" and
// "fstat LABEL" lines with the result and the error pair.
void Seek(int Fd, const char* Label, INT64 Offset, int Whence);
void ReadCheck(int Fd, const char* Label, UINT32 Count);
void WriteCheck(int Fd, const char* Label, const char* Text, UINT32 Count);
void SizeCheck(int Fd, const char* Label, bool OnVolume = true);

// The families, in the order Run runs them.
void HeapCalls();
void OpenMatrix();
void FileCalls();
void DirectoryCalls();
void DupCalls();
void StatusCalls();
void StreamCalls();
void StdioCalls();
void ConsoleCalls();
void NameCalls();
void FirmwareRenames();
void StatByNameCalls();
void DataCalls();
void MemoryCalls();
void TimeCalls();
void GlyphCalls();
void Listing();
// The last step of the full run: files left open for the end of the run.
void LeaveFilesOpen();

}  // namespace conformance

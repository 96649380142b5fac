// Setting up and tidying the scratch directory for the checks, through the
// shell file operations beneath the C library (never through the calls under
// test), so that a fault of the library cannot spoil the set-up of the next
// check. Names are 8-bit, relative to the current directory.
#pragma once

#include "uefi/uefi.h"

namespace conformance {

using namespace rt;

// Deletes the name when it exists (a directory must be empty); EFI_SUCCESS
// also when there was nothing to delete.
EFI_STATUS RemoveName(const char* Name);
// The name as a file holding exactly Content (Count bytes), made anew.
EFI_STATUS MakeFile(const char* Name, const char* Content, UINTN Count);
// The name as an empty directory, made anew.
EFI_STATUS MakeDirectory(const char* Name);
// Replaces the file's times and attributes (the directory bit is kept).
EFI_STATUS SetFileInfoOf(const char* Name, const EFI_TIME* Create, const EFI_TIME* Access,
                         const EFI_TIME* Modify, const UINT64* Attribute);
// Gives the name NewName through SetInfo on a handle opened for reading and
// writing, NewName passed to the firmware as it is.
EFI_STATUS SetFileNameOf(const char* Name, const CHAR16* NewName);
// The file's information record as the shell gives it (pool memory, the caller
// frees it with PoolFree), or null.
EFI_FILE_INFO* InfoOf(const char* Name);

}  // namespace conformance

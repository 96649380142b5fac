// File operations by name under either shell generation, and shell variables.
#pragma once

#include "uefi/uefi.h"

namespace rt {

EFI_STATUS OpenByName(const CHAR16* FileName, SHELL_FILE_HANDLE* FileHandle, UINT64 OpenMode,
                      UINT64 Attributes);
EFI_STATUS OpenByDevicePath(EFI_DEVICE_PATH_PROTOCOL** DevicePath, EFI_HANDLE* DeviceHandle,
                            SHELL_FILE_HANDLE* FileHandle, UINT64 OpenMode, UINT64 Attributes);
EFI_STATUS CreateDirectory(const CHAR16* FileName, SHELL_FILE_HANDLE* FileHandle);
// EFI_SUCCESS for an existing file that is not a directory, EFI_NOT_FOUND for a
// directory, the open's error otherwise.
EFI_STATUS NameIsFile(const CHAR16* FileName);
// The shell's own text, or null; callers copy it and never free it.
const CHAR16* GetShellVariable(const CHAR16* Name);

EFI_DEVICE_PATH_PROTOCOL* NextPathNode(const EFI_DEVICE_PATH_PROTOCOL* Node);
BOOLEAN IsEndPathNode(const EFI_DEVICE_PATH_PROTOCOL* Node);

}  // namespace rt

// File operations by name under either shell generation, and shell variables.
// The generation is chosen per call: a current shell when ShellContext has
// ShellProtocol, else the legacy shell when it has LegacyEnvironment. The
// operations on files need the file-operation table as well: without it (no
// complete pair of shell interfaces was found) or without either shell, no
// shell call is made and they report EFI_UNSUPPORTED. GetShellVariable needs
// no table; without either shell it gives null.
#pragma once

#include "uefi/uefi.h"

namespace rt {

// A null FileName or FileHandle gives EFI_INVALID_PARAMETER with no call. The
// handle is cleared first, and an open that the shell or the file system
// answers with success but no handle gives EFI_DEVICE_ERROR.
// In create mode under a current shell the file's attributes are replaced by
// Attributes afterwards (not for "NUL"); when that fails, the status says so
// but the handle is still stored through FileHandle and the caller closes it.
// No file information to apply them to gives EFI_DEVICE_ERROR.
EFI_STATUS OpenByName(const CHAR16* FileName, SHELL_FILE_HANDLE* FileHandle, UINT64 OpenMode,
                      UINT64 Attributes);
// Walks the file-path nodes that follow the file-system device. Nothing of the
// walk stays open on failure; a malformed node (shorter than its header, of
// another kind, or a name not terminated within the node) gives
// EFI_INVALID_PARAMETER.
EFI_STATUS OpenByDevicePath(EFI_DEVICE_PATH_PROTOCOL** DevicePath, EFI_HANDLE* DeviceHandle,
                            SHELL_FILE_HANDLE* FileHandle, UINT64 OpenMode, UINT64 Attributes);
// Current shell only; null arguments and a missing handle as for OpenByName.
EFI_STATUS CreateDirectory(const CHAR16* FileName, SHELL_FILE_HANDLE* FileHandle);
// EFI_SUCCESS for an existing file that is not a directory, EFI_NOT_FOUND for a
// directory, the open's error otherwise.
EFI_STATUS NameIsFile(const CHAR16* FileName);
// The shell's own text, or null; callers copy it and never free it.
const CHAR16* GetShellVariable(const CHAR16* Name);

EFI_DEVICE_PATH_PROTOCOL* NextPathNode(const EFI_DEVICE_PATH_PROTOCOL* Node);
BOOLEAN IsEndPathNode(const EFI_DEVICE_PATH_PROTOCOL* Node);

}  // namespace rt

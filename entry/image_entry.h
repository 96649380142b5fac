// The image entry point and the library lists around the module entry.
#pragma once

#include "uefi/uefi.h"

namespace rt {

EFI_STATUS ImageEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE* SystemTable);
EFI_STATUS RunConstructorList(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE* SystemTable);
VOID RunDestructorList(EFI_HANDLE ImageHandle);

// The module entry, run between the two lists.
EFI_STATUS ShellEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE* SystemTable);

}  // namespace rt

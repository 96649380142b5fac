// The image entry point and the library lists around the module entry.
#pragma once

#include "uefi/uefi.h"

namespace rt {

EFI_STATUS ImageEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE* SystemTable);
EFI_STATUS RunConstructorList(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE* SystemTable);
VOID RunDestructorList(EFI_HANDLE ImageHandle);

// Ends the image with Status from anywhere in the application (the C library's
// image_end): the library's exit work, the destructor list, then the boot
// services' Exit.
[[noreturn]] VOID EndImage(EFI_STATUS Status);

// The module entry, run between the two lists.
EFI_STATUS ShellEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE* SystemTable);

}  // namespace rt

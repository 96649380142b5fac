// The firmware context recorded at start-up, the pool helpers and the base
// primitives' assertion hooks: what every layer above uses to reach the firmware.
#pragma once

#include "uefi/uefi.h"

namespace rt {

// How the image reaches the firmware: its own handle (the agent of every
// protocol open), the system table and its boot services.
struct FirmwareServices {
  EFI_HANDLE ImageHandle;
  EFI_SYSTEM_TABLE* SystemTable;
  EFI_BOOT_SERVICES* BootServices;
};

// Written once by the first constructor, read by everything that calls the firmware.
extern constinit FirmwareServices FirmwareContext;

// Boot-services data pool; null when the firmware has none to give.
VOID* PoolAllocate(UINTN Size);
VOID* PoolAllocateZeroed(UINTN Size);
// Every pool block of the system goes back through here; callers drop the status.
EFI_STATUS PoolFree(VOID* Buffer);

// Assertions of the base primitives are compiled in but disabled.
BOOLEAN AssertionsEnabled();
VOID ReportAssertion(const CHAR8* FileName, UINTN LineNumber, const CHAR8* Description);

}  // namespace rt

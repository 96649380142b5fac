// The firmware context recorded at start-up, the pool helpers and the base
// library's assertion hooks.
#pragma once

#include "uefi/uefi.h"

namespace rt {

struct FirmwareContextValues {
  EFI_HANDLE ImageHandle;
  EFI_SYSTEM_TABLE* SystemTable;
  EFI_BOOT_SERVICES* BootServices;
};

// Written once by the first constructor, read by everything that calls the firmware.
extern constinit FirmwareContextValues FirmwareContext;

// Boot-services data pool; null when the firmware has none to give.
VOID* PoolAllocate(UINTN Size);
VOID* PoolAllocateZeroed(UINTN Size);
EFI_STATUS PoolFree(VOID* Buffer);

// Assertions of the base primitives are compiled in but disabled.
BOOLEAN AssertionsEnabled();
VOID ReportAssertion(const CHAR8* FileName, UINTN LineNumber, const CHAR8* Description);

}  // namespace rt

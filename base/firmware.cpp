/*
 * Sends pool requests through the boot services recorded in FirmwareContext, which starts out
 * zeroed and must be filled in before the first pool call; the assertion hooks answer disabled and
 * do nothing.
 */
#include "base/firmware.h"

#include "base/base.h"

namespace rt {

constinit FirmwareServices FirmwareContext = {};

VOID* PoolAllocate(UINTN Size) {
  VOID* Buffer = nullptr;
  if (EFI_ERROR(FirmwareContext.BootServices->AllocatePool(EfiBootServicesData, Size, &Buffer))) {
    return nullptr;
  }
  return Buffer;
}

VOID* PoolAllocateZeroed(UINTN Size) {
  VOID* Buffer = PoolAllocate(Size);
  if (Buffer != nullptr) ZeroMem(Buffer, Size);
  return Buffer;
}

EFI_STATUS PoolFree(VOID* Buffer) { return FirmwareContext.BootServices->FreePool(Buffer); }

BOOLEAN AssertionsEnabled() { return FALSE; }

VOID ReportAssertion(const CHAR8*, UINTN, const CHAR8*) {}

}  // namespace rt

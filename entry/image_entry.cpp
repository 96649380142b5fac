#include "entry/image_entry.h"

#include "base/firmware.h"
#include "libc/runtime_block.h"
#include "libc/stdlib/exit.h"
#include "shell/shell_context.h"

namespace rt {

namespace {

EFI_STATUS RecordFirmwareContext(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE* SystemTable) {
  FirmwareContext.ImageHandle = ImageHandle;
  FirmwareContext.SystemTable = SystemTable;
  FirmwareContext.BootServices = SystemTable->BootServices;
  return EFI_SUCCESS;
}

using Constructor = EFI_STATUS (*)(EFI_HANDLE, EFI_SYSTEM_TABLE*);
using Destructor = EFI_STATUS (*)(EFI_HANDLE);

// The firmware context comes first: every later entry reaches the firmware through it.
constexpr Constructor ConstructorList[] = {RecordFirmwareContext, ShellConstructor};
constexpr Destructor DestructorList[] = {ReleaseShell};

}  // namespace

EFI_STATUS RunConstructorList(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE* SystemTable) {
  for (Constructor Entry : ConstructorList) (void)Entry(ImageHandle, SystemTable);
  return EFI_SUCCESS;
}

VOID RunDestructorList(EFI_HANDLE ImageHandle) {
  for (Destructor Entry : DestructorList) (void)Entry(ImageHandle);
}

VOID EndImage(EFI_STATUS Status) {
  ReleaseRuntimeBlock();
  EFI_HANDLE ImageHandle = FirmwareContext.ImageHandle;
  RunDestructorList(ImageHandle);
  (void)FirmwareContext.BootServices->Exit(ImageHandle, Status, 0, nullptr);
  // Exit returns only for a handle that is not this image's.
  __builtin_trap();
}

EFI_STATUS ImageEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE* SystemTable) {
  image_end = EndImage;
  (void)RunConstructorList(ImageHandle, SystemTable);
  EFI_STATUS Status = ShellEntry(ImageHandle, SystemTable);
  RunDestructorList(ImageHandle);
  return Status;
}

}  // namespace rt

#if defined(RT_IMAGE_BUILD)
// The only symbol with C linkage, and only in the image.
extern "C" rt::EFI_STATUS EFIAPI ImageEntry(rt::EFI_HANDLE ImageHandle,
                                            rt::EFI_SYSTEM_TABLE* SystemTable) {
  return rt::ImageEntry(ImageHandle, SystemTable);
}
#endif

#include "entry/image_entry.h"

#include "base/compiler_support/float_setup.h"
#include "base/firmware.h"
#include "libc/runtime_block.h"
#include "libc/stdlib/exit.h"
#include "shell/shell_context.h"

namespace rt {

namespace {

EFI_STATUS RecordFirmwareContext(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE* SystemTable) {
  FirmwareContext.ImageHandle = ImageHandle;
  FirmwareContext.SystemTable = SystemTable;
  // Reads through SystemTable, so it must not be null here.
  FirmwareContext.BootServices = SystemTable->BootServices;
  return EFI_SUCCESS;
}

using Constructor = EFI_STATUS (*)(EFI_HANDLE, EFI_SYSTEM_TABLE*);
using Destructor = EFI_STATUS (*)(EFI_HANDLE);

// The firmware context comes first: every later entry reaches the firmware through it.
constexpr Constructor ConstructorList[] = {RecordFirmwareContext, ShellConstructor};
constexpr Destructor DestructorList[] = {ReleaseShell};

#if defined(RT_IMAGE_BUILD)
// The markers around the floating-point set-up (base/compiler_support/
// float_setup.h), which an image holds only when its code uses floating
// point. Distinct values, so that the linker folds neither into the other.
__attribute__((section(RT_FLOAT_SETUP_SECTION("a")))) constexpr UINTN FloatSetUpBegin = 1;
__attribute__((section(RT_FLOAT_SETUP_SECTION("z")))) constexpr UINTN FloatSetUpEnd = 2;

EFI_STATUS RunFloatSetUp(EFI_SYSTEM_TABLE* SystemTable) {
  auto* SetUp = reinterpret_cast<const FloatSetUp*>(&FloatSetUpBegin + 1);
  for (; SetUp < reinterpret_cast<const FloatSetUp*>(&FloatSetUpEnd); ++SetUp) {
    if (*SetUp == nullptr) continue;
    EFI_STATUS Status = (*SetUp)(SystemTable);
    if (Status != EFI_SUCCESS) return Status;
  }
  return EFI_SUCCESS;
}
#endif

}  // namespace

EFI_STATUS RunConstructorList(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE* SystemTable) {
  // Each status is dropped: a failing constructor stops neither the later ones nor ShellEntry, and
  // the list still reports EFI_SUCCESS.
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
#if defined(RT_IMAGE_BUILD)
  if (EFI_STATUS Status = RunFloatSetUp(SystemTable); Status != EFI_SUCCESS) return Status;
#endif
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
  // The rt:: qualifier picks the namespaced function over this one of the same name.
  return rt::ImageEntry(ImageHandle, SystemTable);
}
#endif

#include "entry/shell_entry.h"

#include "entry/firmware.h"
#include "entry/image_entry.h"

namespace rt {

EFI_STATUS ShellEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE* SystemTable) {
  EFI_BOOT_SERVICES* BootServices = SystemTable->BootServices;
  VOID* Found = nullptr;
  int Result;
  // The shell parameters win whenever both argument sources are present.
  if (!EFI_ERROR(BootServices->OpenProtocol(ImageHandle, &EFI_SHELL_PARAMETERS_PROTOCOL_GUID,
                                            &Found, ImageHandle, nullptr,
                                            EFI_OPEN_PROTOCOL_GET_PROTOCOL))) {
    auto* Parameters = static_cast<EFI_SHELL_PARAMETERS_PROTOCOL*>(Found);
    Result = RuntimeMain(Parameters->Argc, Parameters->Argv);
  } else if (!EFI_ERROR(BootServices->OpenProtocol(ImageHandle, &EFI_SHELL_INTERFACE_GUID, &Found,
                                                   ImageHandle, nullptr,
                                                   EFI_OPEN_PROTOCOL_GET_PROTOCOL))) {
    auto* Interface = static_cast<EFI_SHELL_INTERFACE*>(Found);
    Result = RuntimeMain(Interface->Argc, Interface->Argv);
  } else {
    return EFI_UNSUPPORTED;
  }
  return Result == 0 ? EFI_SUCCESS : EFI_UNSUPPORTED;
}

// Interim: the runtime block, the standard streams and the application's
// output arrive with the C library.
int RuntimeMain(UINTN Argc, CHAR16** Argv) { return main(Argc, Argv); }

int main(UINTN, CHAR16**) { return 0; }

}  // namespace rt

#include "entry/shell_entry.h"

#include "base/firmware.h"
#include "entry/cxx_runtime.h"
#include "entry/image_entry.h"
#include "libc/errno.h"
#include "libc/exit_close.h"
#include "libc/runtime_block.h"
#include "libc/stdlib/exit.h"
#include "libc/streams.h"
#include "libc/strerror.h"
#include "print/console_print.h"

namespace rt {

namespace {

// main's result when it succeeded but its files could not all be written out.
constexpr int ExitWriteFailed = 1;

// The interface on the image handle, or null; a firmware may answer an open
// with success and a null interface, which is no argument source either.
VOID* OpenOnImage(EFI_BOOT_SERVICES* BootServices, EFI_HANDLE ImageHandle,
                  const EFI_GUID& Protocol) {
  VOID* Found = nullptr;
  if (EFI_ERROR(BootServices->OpenProtocol(ImageHandle, &Protocol, &Found, ImageHandle, nullptr,
                                           EFI_OPEN_PROTOCOL_GET_PROTOCOL))) {
    return nullptr;
  }
  return Found;
}

}  // namespace

EFI_STATUS ShellEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE* SystemTable) {
  EFI_BOOT_SERVICES* BootServices = SystemTable->BootServices;
  int Result;
  // The shell parameters win whenever both argument sources are present.
  if (auto* Parameters = static_cast<EFI_SHELL_PARAMETERS_PROTOCOL*>(
          OpenOnImage(BootServices, ImageHandle, EFI_SHELL_PARAMETERS_PROTOCOL_GUID))) {
    Result = RuntimeMain(Parameters->Argc, Parameters->Argv);
  } else if (auto* Interface = static_cast<EFI_SHELL_INTERFACE*>(
                 OpenOnImage(BootServices, ImageHandle, EFI_SHELL_INTERFACE_GUID))) {
    Result = RuntimeMain(Interface->Argc, Interface->Argv);
  } else {
    return EFI_UNSUPPORTED;
  }
  return Result == 0 ? EFI_SUCCESS : EFI_UNSUPPORTED;
}

int RuntimeMain(UINTN Argc, CHAR16** Argv) {
  if (!CreateRuntimeBlock()) return int(EFI_OUT_OF_RESOURCES);
  // The first failure ends the set-up; the later streams keep their static records.
  if (freopen("stdin:", "r", stdin) == nullptr || freopen("stdout:", "w", stdout) == nullptr ||
      freopen("stderr:", "w", stderr) == nullptr) {
    // Straight to the console: there is no stream to report through.
    const char* Reason = strerror(errno);
    (void)ConsolePrint(u"ERROR Initializing Standard IO: %a.\n    %r\n", Reason, last_efi_status);
  }
  RunGlobalConstructors();
  int Result = main(Argc, Argv);
  // The destructors of the application's globals are atexit handlers too.
  run_exit_handlers();
  // What could not be written at the end fails a run that had succeeded.
  if (close_all_at_exit() != 0 && Result == 0) Result = ExitWriteFailed;
  ReleaseRuntimeBlock();
  return Result;
}

}  // namespace rt

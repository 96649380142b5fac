#include "shell/shell_context.h"

#include "base/base.h"
#include "base/firmware.h"
#include "shell/file_ops.h"

namespace rt {

constinit ShellInterfaces ShellContext = {};

namespace {

EFI_STATUS OpenOnHandle(EFI_HANDLE Handle, const EFI_GUID& Protocol, VOID** Interface) {
  return FirmwareContext.BootServices->OpenProtocol(Handle, &Protocol, Interface,
                                                    FirmwareContext.ImageHandle, nullptr,
                                                    EFI_OPEN_PROTOCOL_GET_PROTOCOL);
}

// Out of line: five opens take it, for four kinds of interface.
[[gnu::noinline]] VOID* OpenInterfaceOrNull(EFI_HANDLE Handle, const EFI_GUID& Protocol) {
  VOID* Found = nullptr;
  if (EFI_ERROR(OpenOnHandle(Handle, Protocol, &Found))) return nullptr;
  return Found;
}

template <typename Interface>
Interface* OpenOrNull(EFI_HANDLE Handle, const EFI_GUID& Protocol) {
  return static_cast<Interface*>(OpenInterfaceOrNull(Handle, Protocol));
}

// Out of line: ReleaseShell closes four interfaces.
[[gnu::noinline]] VOID CloseOnHandle(EFI_HANDLE Handle, const EFI_GUID& Protocol) {
  (void)FirmwareContext.BootServices->CloseProtocol(Handle, &Protocol, FirmwareContext.ImageHandle,
                                                    nullptr);
}

// A firmware may answer an open with success and a null interface.
BOOLEAN IsSigned(const EFI_SHELL_ENVIRONMENT2* Environment) {
  return Environment != nullptr && GuidEqual(&Environment->SESGuid, &LegacyEnvironmentSignature)
             ? TRUE
             : FALSE;
}

// The handles that carry Protocol, in pool memory that the caller frees, and
// their count. Only "too small" sizes a handle list; any other first answer,
// success included, leaves none to scan.
EFI_STATUS LocateHandles(const EFI_GUID& Protocol, EFI_HANDLE** Handles, UINTN* Count) {
  EFI_BOOT_SERVICES* BootServices = FirmwareContext.BootServices;
  UINTN Size = 0;
  EFI_STATUS Status = BootServices->LocateHandle(ByProtocol, &Protocol, nullptr, &Size, nullptr);
  if (Status != EFI_BUFFER_TOO_SMALL) return EFI_ERROR(Status) ? Status : EFI_NOT_FOUND;
  auto* Found = static_cast<EFI_HANDLE*>(PoolAllocateZeroed(Size));
  if (Found == nullptr) return EFI_OUT_OF_RESOURCES;
  const UINTN Capacity = Size;
  Status = BootServices->LocateHandle(ByProtocol, &Protocol, nullptr, &Size, Found);
  if (EFI_ERROR(Status)) {
    (void)PoolFree(Found);
    return Status;
  }
  // The scan stays within the buffer, whatever size the second answer claims.
  *Handles = Found;
  *Count = (Size < Capacity ? Size : Capacity) / sizeof(EFI_HANDLE);
  return EFI_SUCCESS;
}

}  // namespace

BOOLEAN GuidEqual(const EFI_GUID* First, const EFI_GUID* Second) {
  // Byte by byte, since either may lie unaligned.
  const auto* FirstBytes = reinterpret_cast<const UINT8*>(First);
  const auto* SecondBytes = reinterpret_cast<const UINT8*>(Second);
  for (UINTN Index = 0; Index < sizeof(EFI_GUID); ++Index) {
    if (FirstBytes[Index] != SecondBytes[Index]) return FALSE;
  }
  return TRUE;
}

EFI_STATUS FindLegacyEnvironment(EFI_HANDLE ImageHandle) {
  // Only a signed environment is ever stored: an unsigned record is no legacy
  // environment, and nothing may be called through it.
  ShellContext.LegacyEnvironment = nullptr;
  auto* Environment = OpenOrNull<EFI_SHELL_ENVIRONMENT2>(ImageHandle, EFI_SHELL_ENVIRONMENT2_GUID);
  if (IsSigned(Environment)) {
    ShellContext.LegacyEnvironment = Environment;
    return EFI_SUCCESS;
  }

  EFI_HANDLE* Handles = nullptr;
  UINTN Count = 0;
  EFI_STATUS Status = LocateHandles(EFI_SHELL_ENVIRONMENT2_GUID, &Handles, &Count);
  if (EFI_ERROR(Status)) return Status;
  EFI_STATUS Result = EFI_NOT_FOUND;
  for (UINTN Index = 0; Index < Count; ++Index) {
    Environment = OpenOrNull<EFI_SHELL_ENVIRONMENT2>(Handles[Index], EFI_SHELL_ENVIRONMENT2_GUID);
    if (IsSigned(Environment)) {
      ShellContext.LegacyEnvironment = Environment;
      ShellContext.LegacyEnvironmentHandle = Handles[Index];
      Result = EFI_SUCCESS;
      break;
    }
  }
  (void)PoolFree(Handles);
  return Result;
}

EFI_STATUS DiscoverShell(EFI_HANDLE ImageHandle) {
  ShellContext.ShellProtocol = OpenOrNull<EFI_SHELL_PROTOCOL>(ImageHandle, EFI_SHELL_PROTOCOL_GUID);
  if (ShellContext.ShellProtocol == nullptr) {
    VOID* Found = nullptr;
    if (EFI_ERROR(FirmwareContext.BootServices->LocateProtocol(&EFI_SHELL_PROTOCOL_GUID, nullptr,
                                                               &Found))) {
      Found = nullptr;
    }
    ShellContext.ShellProtocol = static_cast<EFI_SHELL_PROTOCOL*>(Found);
  }
  ShellContext.ShellParameters =
      OpenOrNull<EFI_SHELL_PARAMETERS_PROTOCOL>(ImageHandle, EFI_SHELL_PARAMETERS_PROTOCOL_GUID);

  // A complete current pair means the legacy interfaces are never looked for.
  if (ShellContext.ShellProtocol == nullptr || ShellContext.ShellParameters == nullptr) {
    (void)FindLegacyEnvironment(ImageHandle);
    ShellContext.LegacyInterface =
        OpenOrNull<EFI_SHELL_INTERFACE>(ImageHandle, EFI_SHELL_INTERFACE_GUID);
  }

  bool CurrentPair = ShellContext.ShellProtocol != nullptr && ShellContext.ShellParameters != nullptr;
  bool LegacyPair =
      ShellContext.LegacyEnvironment != nullptr && ShellContext.LegacyInterface != nullptr;
  if (!CurrentPair && !LegacyPair) return EFI_NOT_FOUND;

  FillFileOpTable(ShellContext.ShellProtocol);
  return EFI_SUCCESS;
}

EFI_STATUS ShellConstructor(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE*) {
  ShellContext = {};
  return DiscoverShell(ImageHandle);
}

EFI_STATUS ReleaseShell(EFI_HANDLE ImageHandle) {
  if (ShellContext.LegacyEnvironment != nullptr) {
    EFI_HANDLE Owner = ShellContext.LegacyEnvironmentHandle != nullptr
                           ? ShellContext.LegacyEnvironmentHandle
                           : ImageHandle;
    CloseOnHandle(Owner, EFI_SHELL_ENVIRONMENT2_GUID);
    ShellContext.LegacyEnvironment = nullptr;
  }
  if (ShellContext.LegacyInterface != nullptr) {
    CloseOnHandle(ImageHandle, EFI_SHELL_INTERFACE_GUID);
    ShellContext.LegacyInterface = nullptr;
  }
  if (ShellContext.ShellProtocol != nullptr) {
    CloseOnHandle(ImageHandle, EFI_SHELL_PROTOCOL_GUID);
    ShellContext.ShellProtocol = nullptr;
  }
  if (ShellContext.ShellParameters != nullptr) {
    CloseOnHandle(ImageHandle, EFI_SHELL_PARAMETERS_PROTOCOL_GUID);
    ShellContext.ShellParameters = nullptr;
  }
  ShellContext.LegacyEnvironmentHandle = nullptr;
  return EFI_SUCCESS;
}

}  // namespace rt

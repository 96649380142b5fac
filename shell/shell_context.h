// Discovery and release of the shell interfaces of either shell generation.
#pragma once

#include "uefi/uefi.h"

namespace rt {

// The interfaces that discovery found; null where it found none.
struct ShellInterfaces {
  EFI_SHELL_PROTOCOL* ShellProtocol;
  EFI_SHELL_PARAMETERS_PROTOCOL* ShellParameters;
  EFI_SHELL_ENVIRONMENT2* LegacyEnvironment;
  EFI_SHELL_INTERFACE* LegacyInterface;
  // Where the handle scan found the legacy environment; null when it was on the
  // image handle or not found.
  EFI_HANDLE LegacyEnvironmentHandle;
};

// Written by the constructor and the destructor only.
extern constinit ShellInterfaces ShellContext;

// Constructor-list entry: clears the context and discovers; the status is discarded.
EFI_STATUS ShellConstructor(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE* SystemTable);
EFI_STATUS DiscoverShell(EFI_HANDLE ImageHandle);
EFI_STATUS FindLegacyEnvironment(EFI_HANDLE ImageHandle);
BOOLEAN GuidEqual(const EFI_GUID* First, const EFI_GUID* Second);
// Destructor-list entry.
EFI_STATUS ReleaseShell(EFI_HANDLE ImageHandle);

}  // namespace rt

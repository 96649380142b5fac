// EFI_RUNTIME_SERVICES: the whole table in its order. Only ResetSystem is typed;
// the other members keep plain slots so that every offset stays right.
#pragma once

#include "uefi/types.h"

namespace rt {

enum EFI_RESET_TYPE : UINT32 {
  EfiResetCold,
  EfiResetWarm,
  EfiResetShutdown,
  EfiResetPlatformSpecific,
};

struct EFI_RUNTIME_SERVICES {
  EFI_TABLE_HEADER Hdr;
  VOID* GetTime;
  VOID* SetTime;
  VOID* GetWakeupTime;
  VOID* SetWakeupTime;
  VOID* SetVirtualAddressMap;
  VOID* ConvertPointer;
  VOID* GetVariable;
  VOID* GetNextVariableName;
  VOID* SetVariable;
  VOID* GetNextHighMonotonicCount;
  VOID(EFIAPI* ResetSystem)(EFI_RESET_TYPE ResetType, EFI_STATUS ResetStatus, UINTN DataSize,
                            VOID* ResetData);
  VOID* UpdateCapsule;
  VOID* QueryCapsuleCapabilities;
  VOID* QueryVariableInfo;
};
inline constexpr UINTN RuntimeServicesSlot = sizeof(void*);
static_assert(offsetof(EFI_RUNTIME_SERVICES, GetTime) == 24);
static_assert(offsetof(EFI_RUNTIME_SERVICES, ResetSystem) == 24 + 10 * RuntimeServicesSlot);
static_assert(sizeof(EFI_RUNTIME_SERVICES) == 24 + 14 * RuntimeServicesSlot);

}  // namespace rt

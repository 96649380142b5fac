// EFI_RUNTIME_SERVICES: the whole table in its order. The variable services and
// ResetSystem are typed; the other members keep plain slots so that every offset
// stays right.
#pragma once

#include "uefi/types.h"

namespace rt {

// Variable attributes.
inline constexpr UINT32 EFI_VARIABLE_NON_VOLATILE = 0x00000001;
inline constexpr UINT32 EFI_VARIABLE_BOOTSERVICE_ACCESS = 0x00000002;
inline constexpr UINT32 EFI_VARIABLE_RUNTIME_ACCESS = 0x00000004;
inline constexpr UINT32 EFI_VARIABLE_TIME_BASED_AUTHENTICATED_WRITE_ACCESS = 0x00000020;

// The vendor of the architectural variables (PK, KEK, SecureBoot, SetupMode),
// and of the image signature databases (db, dbx).
inline constexpr EFI_GUID EFI_GLOBAL_VARIABLE = {
    0x8BE4DF61, 0x93CA, 0x11D2, {0xAA, 0x0D, 0x00, 0xE0, 0x98, 0x03, 0x2B, 0x8C}};
inline constexpr EFI_GUID EFI_IMAGE_SECURITY_DATABASE_GUID = {
    0xD719B2CB, 0x3D3A, 0x4596, {0xA3, 0xBC, 0xDA, 0xD0, 0x0E, 0x67, 0x65, 0x6F}};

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
  EFI_STATUS(EFIAPI* GetVariable)(CHAR16* VariableName, const EFI_GUID* VendorGuid,
                                  UINT32* Attributes, UINTN* DataSize, VOID* Data);
  VOID* GetNextVariableName;
  EFI_STATUS(EFIAPI* SetVariable)(CHAR16* VariableName, const EFI_GUID* VendorGuid,
                                  UINT32 Attributes, UINTN DataSize, VOID* Data);
  VOID* GetNextHighMonotonicCount;
  VOID(EFIAPI* ResetSystem)(EFI_RESET_TYPE ResetType, EFI_STATUS ResetStatus, UINTN DataSize,
                            VOID* ResetData);
  VOID* UpdateCapsule;
  VOID* QueryCapsuleCapabilities;
  VOID* QueryVariableInfo;
};
inline constexpr UINTN RuntimeServicesSlot = sizeof(void*);
static_assert(offsetof(EFI_RUNTIME_SERVICES, GetTime) == 24);
static_assert(offsetof(EFI_RUNTIME_SERVICES, GetVariable) == 24 + 6 * RuntimeServicesSlot);
static_assert(offsetof(EFI_RUNTIME_SERVICES, SetVariable) == 24 + 8 * RuntimeServicesSlot);
static_assert(offsetof(EFI_RUNTIME_SERVICES, ResetSystem) == 24 + 10 * RuntimeServicesSlot);
static_assert(sizeof(EFI_RUNTIME_SERVICES) == 24 + 14 * RuntimeServicesSlot);

}  // namespace rt

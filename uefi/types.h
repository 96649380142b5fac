// Basic UEFI data types, declared by the project for IA32, X64 and AArch64 alike.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "uefi/arch.h"

static_assert(sizeof(char16_t) == 2, "UCS-2 text needs a two-byte char16_t");

// Each image target's own convention is the firmware's: IA32's cdecl, X64's
// Microsoft convention, and on AArch64 the Windows ARM64 convention, which for
// the non-variadic integer and pointer calls that cross to the firmware is the
// standard AArch64 one (it only keeps x18 unused in addition). The host test
// builds compile firmware and system with one convention, so nothing is needed.
#define EFIAPI

namespace rt {

using UINT8 = uint8_t;
using INT8 = int8_t;
using UINT16 = uint16_t;
using INT16 = int16_t;
using UINT32 = uint32_t;
using INT32 = int32_t;
// UEFI records align 64-bit fields naturally on IA32 too; the host's i386 ABI
// would align them to 4, so the alignment is stated.
typedef uint64_t UINT64 __attribute__((aligned(8)));
typedef int64_t INT64 __attribute__((aligned(8)));
using UINTN = uintptr_t;
using INTN = intptr_t;
using CHAR8 = char;
using CHAR16 = char16_t;
using BOOLEAN = UINT8;  // a byte, never C++ bool
using VOID = void;

inline constexpr BOOLEAN TRUE = 1;
inline constexpr BOOLEAN FALSE = 0;

using EFI_STATUS = UINTN;
using EFI_HANDLE = void*;
using EFI_EVENT = void*;
using EFI_TPL = UINTN;
using EFI_PHYSICAL_ADDRESS = UINT64;
using EFI_VIRTUAL_ADDRESS = UINT64;

struct EFI_GUID {
  UINT32 Data1;
  UINT16 Data2;
  UINT16 Data3;
  UINT8 Data4[8];
};
static_assert(sizeof(EFI_GUID) == 16);

struct EFI_TABLE_HEADER {
  UINT64 Signature;
  UINT32 Revision;
  UINT32 HeaderSize;
  UINT32 CRC32;
  UINT32 Reserved;
};
static_assert(sizeof(EFI_TABLE_HEADER) == 24);

struct EFI_TIME {
  UINT16 Year;
  UINT8 Month;
  UINT8 Day;
  UINT8 Hour;
  UINT8 Minute;
  UINT8 Second;
  UINT8 Pad1;
  UINT32 Nanosecond;
  INT16 TimeZone;
  UINT8 Daylight;
  UINT8 Pad2;
};
static_assert(sizeof(EFI_TIME) == 16);
static_assert(offsetof(EFI_TIME, Nanosecond) == 8 && offsetof(EFI_TIME, TimeZone) == 12);

inline constexpr INT16 EFI_UNSPECIFIED_TIMEZONE = 0x07FF;

enum EFI_MEMORY_TYPE : UINT32 {
  EfiReservedMemoryType,
  EfiLoaderCode,
  EfiLoaderData,
  EfiBootServicesCode,
  EfiBootServicesData,
  EfiRuntimeServicesCode,
  EfiRuntimeServicesData,
  EfiConventionalMemory,
};
static_assert(EfiLoaderData == 2 && EfiBootServicesData == 4);

}  // namespace rt

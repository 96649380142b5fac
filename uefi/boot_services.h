// EFI_BOOT_SERVICES: the whole table in its order. The system calls only a few
// members; the others keep their typed slots so that every offset stays right.
#pragma once

#include "uefi/device_path.h"
#include "uefi/types.h"

namespace rt {

// Binds calls to the firmware's boot services: the firmware fills one table of function pointers,
// and a caller reaches a service by loading the pointer at its fixed offset. Most services report
// through an EFI_STATUS and hand results back through pointer arguments. Several work in pairs:
// pool and pages are allocated and freed, protocols opened and closed, the task priority raised
// and restored. The enums are UINT32, the width in which the firmware takes these arguments, and
// the assertions at the end pin the layout at compile time.
enum EFI_LOCATE_SEARCH_TYPE : UINT32 { AllHandles, ByRegisterNotify, ByProtocol };

// Decides what AllocatePages reads from *Memory on entry: nothing, the highest acceptable address,
// or the exact address wanted. In each case the address obtained comes back through the same
// pointer.
enum EFI_ALLOCATE_TYPE : UINT32 { AllocateAnyPages, AllocateMaxAddress, AllocateAddress };

enum EFI_INTERFACE_TYPE : UINT32 { EFI_NATIVE_INTERFACE };

// Bits for the Attributes argument of OpenProtocol. GET_PROTOCOL merely fetches the interface and
// needs no matching CloseProtocol, whereas BY_DRIVER and EXCLUSIVE claim it and can be refused
// while another agent holds it.
inline constexpr UINT32 EFI_OPEN_PROTOCOL_BY_HANDLE_PROTOCOL = 0x00000001;
inline constexpr UINT32 EFI_OPEN_PROTOCOL_GET_PROTOCOL = 0x00000002;
inline constexpr UINT32 EFI_OPEN_PROTOCOL_TEST_PROTOCOL = 0x00000004;
inline constexpr UINT32 EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER = 0x00000008;
inline constexpr UINT32 EFI_OPEN_PROTOCOL_BY_DRIVER = 0x00000010;
inline constexpr UINT32 EFI_OPEN_PROTOCOL_EXCLUSIVE = 0x00000020;

using EFI_EVENT_NOTIFY = VOID(EFIAPI*)(EFI_EVENT Event, VOID* Context);

// The order and width of the members are a binary contract with the firmware. A member added,
// dropped or moved in the middle shifts those behind it, and a call would then jump through
// another service's pointer. EFIAPI matters as much, because the firmware's calling convention can
// differ from the compiler's default.
struct EFI_BOOT_SERVICES {
  EFI_TABLE_HEADER Hdr;

  // Returns the previous level, which has to be passed to RestoreTPL. Nested raises are undone in
  // reverse order.
  EFI_TPL(EFIAPI* RaiseTPL)(EFI_TPL NewTpl);
  VOID(EFIAPI* RestoreTPL)(EFI_TPL OldTpl);

  // Counts pages of 4 KiB, not bytes: Pages = 3 gives 12288 bytes. FreePages needs the count
  // again, so the caller has to keep it.
  EFI_STATUS(EFIAPI* AllocatePages)(EFI_ALLOCATE_TYPE Type, EFI_MEMORY_TYPE MemoryType, UINTN Pages,
                                    EFI_PHYSICAL_ADDRESS* Memory);
  EFI_STATUS(EFIAPI* FreePages)(EFI_PHYSICAL_ADDRESS Memory, UINTN Pages);
  // MemoryMapSize is in bytes, capacity on entry and size used or needed on return. Step through
  // the map by the returned DescriptorSize, since the firmware's descriptors may be longer than
  // the structure a caller knows.
  EFI_STATUS(EFIAPI* GetMemoryMap)(UINTN* MemoryMapSize, VOID* MemoryMap, UINTN* MapKey,
                                   UINTN* DescriptorSize, UINT32* DescriptorVersion);
  // A buffer from here goes back through FreePool, which takes no size.
  EFI_STATUS(EFIAPI* AllocatePool)(EFI_MEMORY_TYPE PoolType, UINTN Size, VOID** Buffer);
  EFI_STATUS(EFIAPI* FreePool)(VOID* Buffer);

  EFI_STATUS(EFIAPI* CreateEvent)(UINT32 Type, EFI_TPL NotifyTpl, EFI_EVENT_NOTIFY NotifyFunction,
                                  VOID* NotifyContext, EFI_EVENT* Event);
  // TriggerTime counts units of 100 ns, so one second is 10,000,000.
  EFI_STATUS(EFIAPI* SetTimer)(EFI_EVENT Event, UINT32 Type, UINT64 TriggerTime);
  // Blocks until one event of the array is signaled and stores that event's position in *Index.
  EFI_STATUS(EFIAPI* WaitForEvent)(UINTN NumberOfEvents, EFI_EVENT* Event, UINTN* Index);
  EFI_STATUS(EFIAPI* SignalEvent)(EFI_EVENT Event);
  EFI_STATUS(EFIAPI* CloseEvent)(EFI_EVENT Event);
  EFI_STATUS(EFIAPI* CheckEvent)(EFI_EVENT Event);

  EFI_STATUS(EFIAPI* InstallProtocolInterface)(EFI_HANDLE* Handle, const EFI_GUID* Protocol,
                                               EFI_INTERFACE_TYPE InterfaceType, VOID* Interface);
  EFI_STATUS(EFIAPI* ReinstallProtocolInterface)(EFI_HANDLE Handle, const EFI_GUID* Protocol,
                                                 VOID* OldInterface, VOID* NewInterface);
  EFI_STATUS(EFIAPI* UninstallProtocolInterface)(EFI_HANDLE Handle, const EFI_GUID* Protocol,
                                                 VOID* Interface);
  EFI_STATUS(EFIAPI* HandleProtocol)(EFI_HANDLE Handle, const EFI_GUID* Protocol, VOID** Interface);
  // Holds slot 17. Without it LocateHandle and everything after it would sit one word too early.
  VOID* Reserved;
  EFI_STATUS(EFIAPI* RegisterProtocolNotify)(const EFI_GUID* Protocol, EFI_EVENT Event,
                                             VOID** Registration);
  // BufferSize is in bytes, not handles. When the buffer is too small the call fails with
  // EFI_BUFFER_TOO_SMALL and stores the size needed, so a caller can ask, allocate and ask again.
  EFI_STATUS(EFIAPI* LocateHandle)(EFI_LOCATE_SEARCH_TYPE SearchType, const EFI_GUID* Protocol,
                                   VOID* SearchKey, UINTN* BufferSize, EFI_HANDLE* Buffer);
  // Moves *DevicePath forward to the part of the path that the found device does not cover. Pass a
  // copy of the pointer if the start is still needed.
  EFI_STATUS(EFIAPI* LocateDevicePath)(const EFI_GUID* Protocol,
                                       EFI_DEVICE_PATH_PROTOCOL** DevicePath, EFI_HANDLE* Device);
  EFI_STATUS(EFIAPI* InstallConfigurationTable)(const EFI_GUID* Guid, VOID* Table);

  // With a null SourceBuffer the image is read from DevicePath; otherwise it is taken from memory,
  // SourceSize bytes long. Loading does not run it: that takes StartImage with the returned
  // handle.
  EFI_STATUS(EFIAPI* LoadImage)(BOOLEAN BootPolicy, EFI_HANDLE ParentImageHandle,
                                EFI_DEVICE_PATH_PROTOCOL* DevicePath, VOID* SourceBuffer,
                                UINTN SourceSize, EFI_HANDLE* ImageHandle);
  EFI_STATUS(EFIAPI* StartImage)(EFI_HANDLE ImageHandle, UINTN* ExitDataSize, CHAR16** ExitData);
  EFI_STATUS(EFIAPI* Exit)(EFI_HANDLE ImageHandle, EFI_STATUS ExitStatus, UINTN ExitDataSize,
                           CHAR16* ExitData);
  EFI_STATUS(EFIAPI* UnloadImage)(EFI_HANDLE ImageHandle);
  // MapKey must come from the latest GetMemoryMap. An allocation in between changes the map, and
  // the stale key is refused.
  EFI_STATUS(EFIAPI* ExitBootServices)(EFI_HANDLE ImageHandle, UINTN MapKey);

  EFI_STATUS(EFIAPI* GetNextMonotonicCount)(UINT64* Count);
  EFI_STATUS(EFIAPI* Stall)(UINTN Microseconds);
  // Timeout is in seconds, and 0 switches the watchdog off.
  EFI_STATUS(EFIAPI* SetWatchdogTimer)(UINTN Timeout, UINT64 WatchdogCode, UINTN DataSize,
                                       CHAR16* WatchdogData);

  EFI_STATUS(EFIAPI* ConnectController)(EFI_HANDLE ControllerHandle, EFI_HANDLE* DriverImageHandle,
                                        EFI_DEVICE_PATH_PROTOCOL* RemainingDevicePath,
                                        BOOLEAN Recursive);
  EFI_STATUS(EFIAPI* DisconnectController)(EFI_HANDLE ControllerHandle,
                                           EFI_HANDLE DriverImageHandle, EFI_HANDLE ChildHandle);

  EFI_STATUS(EFIAPI* OpenProtocol)(EFI_HANDLE Handle, const EFI_GUID* Protocol, VOID** Interface,
                                   EFI_HANDLE AgentHandle, EFI_HANDLE ControllerHandle,
                                   UINT32 Attributes);
  // Handle, protocol, agent and controller must be those given to OpenProtocol, or the matching
  // open is not found.
  EFI_STATUS(EFIAPI* CloseProtocol)(EFI_HANDLE Handle, const EFI_GUID* Protocol,
                                    EFI_HANDLE AgentHandle, EFI_HANDLE ControllerHandle);
  VOID* OpenProtocolInformation;
  EFI_STATUS(EFIAPI* ProtocolsPerHandle)(EFI_HANDLE Handle, EFI_GUID*** ProtocolBuffer,
                                         UINTN* ProtocolBufferCount);
  // Allocates the handle array itself, unlike LocateHandle; the caller releases it with FreePool.
  EFI_STATUS(EFIAPI* LocateHandleBuffer)(EFI_LOCATE_SEARCH_TYPE SearchType,
                                         const EFI_GUID* Protocol, VOID* SearchKey,
                                         UINTN* NoHandles, EFI_HANDLE** Buffer);
  // Yields the first matching interface in the system, so it suits protocols of which one instance
  // is enough.
  EFI_STATUS(EFIAPI* LocateProtocol)(const EFI_GUID* Protocol, VOID* Registration,
                                     VOID** Interface);
  // Variadic in UEFI; called by no one here, kept as plain slots.
  VOID* InstallMultipleProtocolInterfaces;
  VOID* UninstallMultipleProtocolInterfaces;

  EFI_STATUS(EFIAPI* CalculateCrc32)(VOID* Data, UINTN DataSize, UINT32* Crc32);
  VOID(EFIAPI* CopyMem)(VOID* Destination, const VOID* Source, UINTN Length);
  VOID(EFIAPI* SetMem)(VOID* Buffer, UINTN Size, UINT8 Value);
  EFI_STATUS(EFIAPI* CreateEventEx)(UINT32 Type, EFI_TPL NotifyTpl, EFI_EVENT_NOTIFY NotifyFunction,
                                    const VOID* NotifyContext, const EFI_GUID* EventGroup,
                                    EFI_EVENT* Event);
};

// Width of one pointer slot, 4 bytes on IA32 and 8 on the 64-bit targets. Written in slots, one
// assertion serves both widths: AllocatePool lies at 24 + 5 * 4 = 44 or 24 + 5 * 8 = 64.
inline constexpr UINTN BootServicesSlot = sizeof(void*);
// Also proves that the header takes 24 bytes on each architecture, the base that the assertions
// below build on.
static_assert(offsetof(EFI_BOOT_SERVICES, RaiseTPL) == 24);
static_assert(offsetof(EFI_BOOT_SERVICES, AllocatePool) == 24 + 5 * BootServicesSlot);
static_assert(offsetof(EFI_BOOT_SERVICES, FreePool) == 24 + 6 * BootServicesSlot);
static_assert(offsetof(EFI_BOOT_SERVICES, WaitForEvent) == 24 + 9 * BootServicesSlot);
static_assert(offsetof(EFI_BOOT_SERVICES, HandleProtocol) == 24 + 16 * BootServicesSlot);
static_assert(offsetof(EFI_BOOT_SERVICES, LocateHandle) == 24 + 19 * BootServicesSlot);
static_assert(offsetof(EFI_BOOT_SERVICES, LocateDevicePath) == 24 + 20 * BootServicesSlot);
static_assert(offsetof(EFI_BOOT_SERVICES, LoadImage) == 24 + 22 * BootServicesSlot);
static_assert(offsetof(EFI_BOOT_SERVICES, OpenProtocol) == 24 + 32 * BootServicesSlot);
static_assert(offsetof(EFI_BOOT_SERVICES, CloseProtocol) == 24 + 33 * BootServicesSlot);
static_assert(offsetof(EFI_BOOT_SERVICES, LocateProtocol) == 24 + 37 * BootServicesSlot);
// The 44 slots make 200 bytes on IA32 and 376 on the 64-bit targets. This catches a member lost or
// added behind LocateProtocol, where no offset is checked.
static_assert(sizeof(EFI_BOOT_SERVICES) == 24 + 44 * BootServicesSlot);

}  // namespace rt

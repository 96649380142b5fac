// The per-run state of the C library: the descriptor table, the console
// pseudo-files, the exit hook and the scratch areas, in one pool block.
#pragma once

#include "uefi/uefi.h"

namespace rt {

struct DescriptorSlot {
  VOID* handle;  // a console FileProtocol, or a shell file handle
  UINT32 type_and_mode;  // 0: free
  UINT32 open_flags;
  UINT32 permissions;
  UINT16 slot_number;
  // Console descriptors under C.UTF-8 (libc/console_utf8.cpp), what one call
  // leaves to the next: the Utf8State of a character that a write left
  // unfinished, and the bytes of a key that a read had no room for.
  UINT32 unfinished_character;
  UINT32 undelivered_key;
};

// The values of type_and_mode. A slot is in use exactly when it is not zero; no
// code looks at the bits one by one.
inline constexpr UINT32 DescriptorReserved = 0x400000;  // held by open, not yet filled
inline constexpr UINT32 DescriptorShellFile = 0x8000;   // the regular-file type of st_mode
inline constexpr UINT32 DescriptorConsole = 0x1A000;    // a console device, only here
inline constexpr UINT32 DescriptorPermissions = 0x1FF;  // 0777, every slot's

struct ConsoleFile {
  UINT32 Signature;
  UINT32 ModeNumber;
  UINT64 ReadPosition;
  UINT64 WriteCount;
  UINT32 Columns;
  UINT32 Rows;
  VOID* Device;  // null: closed
  EFI_FILE_PROTOCOL FileProtocol;
};

// The bytes "IoAb": every console operation refuses an object without them.
inline constexpr UINT32 ConsoleFileSignature = 0x62416F49;

inline constexpr UINTN DescriptorCount = 20;
inline constexpr UINTN ConsoleFileCount = 3;
inline constexpr UINTN WideScratchLength = 512;    // UCS-2 units, terminator included
inline constexpr UINTN NarrowScratchLength = 332;  // bytes, terminator included
inline constexpr UINTN TmFieldCount = 12;

struct RuntimeBlock {
  DescriptorSlot descriptors[DescriptorCount];
  ConsoleFile console_files[ConsoleFileCount];  // stdin, stdout, stderr, one after another
  VOID (*exit_hook)();
  CHAR16 wide_scratch[WideScratchLength];
  INT32 time_scratch[TmFieldCount];  // room for one struct tm
  CHAR8 narrow_scratch[NarrowScratchLength];
};

// Set by CreateRuntimeBlock; not cleared when the block is freed.
extern constinit RuntimeBlock* runtime_block;

// Set by the allocator when it takes memory from the firmware, cleared when it
// gives everything back; null while it holds nothing. Called through this
// pointer, so that an image whose program never allocates links no allocator.
using heap_release_function = VOID (*)();
extern constinit heap_release_function heap_release_hook;

// TRUE when the block exists afterwards.
BOOLEAN CreateRuntimeBlock();
// Runs the exit hook when one is set, then the heap's release, then frees the block.
VOID ReleaseRuntimeBlock();

}  // namespace rt

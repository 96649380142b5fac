// A simulated firmware for the allocator's tests, with an empty heap and a
// runtime block, whose pool hands out blocks either as the host does (16-byte
// aligned) or as firmware may (8 bytes past a 16-byte boundary). Every case
// ends with the run's release and no pool block left over.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "simfw/simfw.h"

#include "host_compat.h"

#include "libc/errno.h"
#include "libc/runtime_block.h"
#include "libc/stdlib/malloc.h"

namespace rt {
namespace heap_testing {

enum class PoolAlignment { Host, EightPastSixteen };

inline std::string PoolAlignmentName(const ::testing::TestParamInfo<PoolAlignment>& Info) {
  return Info.param == PoolAlignment::Host ? "HostAlignedPool" : "EightByteAlignedPool";
}

// The simulated pool's own members, reached by the shifting ones below.
inline decltype(EFI_BOOT_SERVICES::AllocatePool) SimAllocatePool = nullptr;
inline decltype(EFI_BOOT_SERVICES::FreePool) SimFreePool = nullptr;

inline EFI_STATUS EFIAPI ShiftedAllocatePool(EFI_MEMORY_TYPE Type, UINTN Size, VOID** Buffer) {
  VOID* Raw = nullptr;
  const EFI_STATUS Status = SimAllocatePool(Type, Size + 8, &Raw);
  *Buffer = EFI_ERROR(Status) ? nullptr : static_cast<UINT8*>(Raw) + 8;
  return Status;
}

inline EFI_STATUS EFIAPI ShiftedFreePool(VOID* Buffer) {
  return SimFreePool(static_cast<UINT8*>(Buffer) - 8);
}

inline bool Aligned(const void* Block, size_t Alignment) {
  return reinterpret_cast<uintptr_t>(Block) % Alignment == 0;
}

// errno and last_efi_status before a call that must leave them alone.
inline constexpr int UntouchedErrno = -12345;
inline constexpr EFI_STATUS UntouchedStatus = EFI_NOT_READY;

class HeapFixture {
 protected:
  void StartHeap(PoolAlignment Alignment) {
    Fw.Attach();
    reset_heap_for_testing();
    if (Alignment == PoolAlignment::EightPastSixteen) {
      PoolShift = 8;
      SimAllocatePool = Fw.BootServices()->AllocatePool;
      SimFreePool = Fw.BootServices()->FreePool;
      Fw.BootServices()->AllocatePool = ShiftedAllocatePool;
      Fw.BootServices()->FreePool = ShiftedFreePool;
    }
    ASSERT_TRUE(CreateRuntimeBlock());
    Touch();
  }

  void StopHeap() {
    Fw.ClearAllocationFailures();
    Fw.ClearCallFailures();
    ReleaseRuntimeBlock();
    EXPECT_EQ(heap_release_hook, nullptr);
    EXPECT_EQ(Fw.Outstanding().Blocks, 0u);
    EXPECT_EQ(Fw.Problems(), "");
    errno = 0;
    last_efi_status = EFI_SUCCESS;
  }

  // The error pair as a call must leave it when it succeeds.
  static void Touch() {
    errno = UntouchedErrno;
    last_efi_status = UntouchedStatus;
  }

  size_t PoolCalls() const { return Fw.CallCount("AllocatePool"); }
  // The pool blocks of a given size as the heap asked for them, where the heap sees them.
  std::vector<const UINT8*> PoolBlocksOf(size_t Size) const {
    std::vector<const UINT8*> Blocks;
    for (const sim::Call& Call : Fw.Calls("AllocatePool")) {
      if (Call.Arg2 == Size + PoolShift && Call.Result != nullptr) {
        Blocks.push_back(static_cast<const UINT8*>(Call.Result) + PoolShift);
      }
    }
    return Blocks;
  }
  // What the heap asked of the pool, by size, in order.
  std::vector<size_t> PoolSizes() const {
    std::vector<size_t> Sizes;
    for (const sim::Call& Call : Fw.Calls("AllocatePool")) Sizes.push_back(Call.Arg2 - PoolShift);
    return Sizes;
  }

  sim::Firmware Fw;
  size_t PoolShift = 0;
};

class HeapTest : public HeapFixture, public ::testing::TestWithParam<PoolAlignment> {
 protected:
  void SetUp() override { StartHeap(GetParam()); }
  void TearDown() override { StopHeap(); }
};

}  // namespace heap_testing
}  // namespace rt

// The per-run state block: its start values, and the exit hook at release.
#include "libc/runtime_block.h"

#include <gtest/gtest.h>

#include <vector>

#include "host_compat.h"
#include "libc/errno.h"
#include "simfw/simfw.h"

namespace rt {
namespace {

// Compares byte by byte, so padding inside a structure must be zero too. It stops at the first
// byte that is not, and a Size of 0 gives true.
bool AllZero(const void* Memory, size_t Size) {
  const auto* Bytes = static_cast<const UINT8*>(Memory);
  for (size_t Index = 0; Index < Size; ++Index) {
    if (Bytes[Index] != 0) return false;
  }
  return true;
}

// Each test gets its own simulated firmware, and TearDown checks what is left of it: a test whose
// CreateRuntimeBlock succeeds must also call ReleaseRuntimeBlock, or the count of outstanding
// blocks is not 0.
class RuntimeBlockTest : public ::testing::Test {
 protected:
  sim::Firmware Fw;
  void SetUp() override { Fw.Attach(); }
  void TearDown() override {
    EXPECT_EQ(Fw.Outstanding().Blocks, 0u) << Fw.DumpCallLog();
    EXPECT_EQ(Fw.OpenFileHandles(), 0u);
    EXPECT_EQ(Fw.Problems(), "");
    // Both outlive the fixture, so the error values a test plants would otherwise reach the next
    // one.
    errno = 0;
    last_efi_status = EFI_SUCCESS;
  }
};

TEST_F(RuntimeBlockTest, StartsZeroedWithNumberedSlotsAndAClearErrorPair) {
  // Stale errors are planted first, so that the clear pair checked below can only come from
  // CreateRuntimeBlock.
  errno = EBADF;
  last_efi_status = EFI_DEVICE_ERROR;
  ASSERT_TRUE(CreateRuntimeBlock());
  ASSERT_NE(runtime_block, nullptr);
  // The pool hands out filled memory, so every zero below was written.
  ASSERT_EQ(Fw.CallCount("AllocatePool"), 1u);
  EXPECT_EQ(Fw.Calls("AllocatePool")[0].Arg, UINT64(EfiBootServicesData));
  EXPECT_EQ(Fw.Calls("AllocatePool")[0].Arg2, sizeof(RuntimeBlock));
  EXPECT_EQ(Fw.Calls("AllocatePool")[0].Result, runtime_block);

  for (UINTN Index = 0; Index < DescriptorCount; ++Index) {
    const DescriptorSlot& Slot = runtime_block->descriptors[Index];
    // The one slot field that is not simply zero: slot 0 holds 0, slot 1 holds 1, and so on.
    EXPECT_EQ(Slot.slot_number, Index);
    EXPECT_EQ(Slot.type_and_mode, 0u);
    EXPECT_EQ(Slot.handle, nullptr);
    EXPECT_EQ(Slot.open_flags, 0u);
    EXPECT_EQ(Slot.permissions, 0u);
  }
  EXPECT_TRUE(AllZero(runtime_block->console_files, sizeof(runtime_block->console_files)));
  EXPECT_EQ(runtime_block->exit_hook, nullptr);
  EXPECT_TRUE(AllZero(runtime_block->wide_scratch, sizeof(runtime_block->wide_scratch)));
  EXPECT_TRUE(AllZero(runtime_block->time_scratch, sizeof(runtime_block->time_scratch)));
  EXPECT_TRUE(AllZero(runtime_block->narrow_scratch, sizeof(runtime_block->narrow_scratch)));
  EXPECT_EQ(errno, 0);
  EXPECT_EQ(last_efi_status, EFI_SUCCESS);

  ReleaseRuntimeBlock();
  EXPECT_EQ(Fw.CallCount("FreePool"), 1u);
}

TEST_F(RuntimeBlockTest, WithoutPoolNothingElseIsTouched) {
  errno = ENOENT;
  last_efi_status = EFI_NOT_FOUND;
  // The block's own allocation fails, so there is nothing to release, and the two errors set above
  // must survive.
  Fw.FailAllocation(1);
  EXPECT_FALSE(CreateRuntimeBlock());
  EXPECT_EQ(runtime_block, nullptr);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(last_efi_status, EFI_NOT_FOUND);
}

// What the hook saw of the block when it ran.
struct HookRecord {
  sim::Firmware* Fw = nullptr;
  int Runs = 0;
  bool BlockAllocated = false;
  size_t FreesBefore = 0;
};
// Global because the hook takes no arguments: the test passes the firmware in and reads the
// findings back through it.
constinit HookRecord Hook = {};

VOID RecordHook() {
  ++Hook.Runs;
  Hook.BlockAllocated = Hook.Fw->IsPoolBlock(runtime_block);
  Hook.FreesBefore = Hook.Fw->CallCount("FreePool");
}

TEST_F(RuntimeBlockTest, ReleaseRunsTheHookOnceThenFrees) {
  // Sets the firmware and puts the other fields back to their defaults, so Runs counts from 0.
  Hook = {&Fw};
  ASSERT_TRUE(CreateRuntimeBlock());
  // Kept aside so the checks after the release don't depend on what runtime_block holds by then.
  RuntimeBlock* Block = runtime_block;
  runtime_block->exit_hook = RecordHook;
  ReleaseRuntimeBlock();
  EXPECT_EQ(Hook.Runs, 1);
  EXPECT_TRUE(Hook.BlockAllocated) << "the hook ran after the free";
  EXPECT_EQ(Hook.FreesBefore, 0u);
  ASSERT_EQ(Fw.CallCount("FreePool"), 1u);
  EXPECT_EQ(Fw.Calls("FreePool")[0].Target, Block);
  EXPECT_FALSE(Fw.IsPoolBlock(Block));
}

TEST_F(RuntimeBlockTest, ReleaseWithoutAHookOnlyFrees) {
  ASSERT_TRUE(CreateRuntimeBlock());
  RuntimeBlock* Block = runtime_block;
  // Drops the calls made by creation, so the list compared below holds the release's alone.
  Fw.ClearCallLog();
  ReleaseRuntimeBlock();
  ASSERT_EQ(Fw.CallNames(), std::vector<std::string>{"FreePool"});
  EXPECT_EQ(Fw.Calls("FreePool")[0].Target, Block);
}

}  // namespace
}  // namespace rt

// The image entry's three lists and the pool helpers.
#include <cstring>

#include "entry/image_entry.h"
#include "product_fixture.h"

namespace rt::testing {
namespace {

using sim::Call;
using sim::GuidName;

std::vector<std::string> Trace(const sim::Firmware& Fw) {
  std::vector<std::string> Lines;
  for (const Call& Entry : Fw.CallLog()) {
    Lines.push_back(Entry.Name + (Entry.HasGuid ? " " + GuidName(Entry.Guid) : std::string()) +
                    " = " + sim::StatusName(Entry.Status));
  }
  return Lines;
}

class ImageEntryTest : public ProductTest {
 protected:
  void SetUp() override {
    ProductTest::SetUp();
    ClearProductState();  // the entry itself must record the firmware context
  }
};

TEST_F(ImageEntryTest, WithoutAnyShellTheListsRunAroundAnUnsupportedModuleEntry) {
  EXPECT_EQ(sim::RunImageEntry(Fw), EFI_UNSUPPORTED);

  EXPECT_EQ(FirmwareContext.ImageHandle, Fw.ImageHandle());
  EXPECT_EQ(FirmwareContext.SystemTable, Fw.SystemTable());
  EXPECT_EQ(FirmwareContext.BootServices, Fw.BootServices());
  // Discovery (constructor list), then the module entry's two argument
  // sources; nothing was opened, so the destructor list has nothing to close.
  EXPECT_EQ(Trace(Fw), (std::vector<std::string>{
                           "OpenProtocol EFI_SHELL_PROTOCOL = EFI_UNSUPPORTED",
                           "LocateProtocol EFI_SHELL_PROTOCOL = EFI_NOT_FOUND",
                           "OpenProtocol EFI_SHELL_PARAMETERS_PROTOCOL = EFI_UNSUPPORTED",
                           "OpenProtocol EFI_SHELL_ENVIRONMENT2 = EFI_UNSUPPORTED",
                           "LocateHandle EFI_SHELL_ENVIRONMENT2 = EFI_NOT_FOUND",
                           "OpenProtocol EFI_SHELL_INTERFACE = EFI_UNSUPPORTED",
                           "OpenProtocol EFI_SHELL_PARAMETERS_PROTOCOL = EFI_UNSUPPORTED",
                           "OpenProtocol EFI_SHELL_INTERFACE = EFI_UNSUPPORTED",
                       }))
      << Fw.DumpCallLog();
  for (const Call& Entry : Fw.Calls("OpenProtocol")) {
    EXPECT_EQ(Entry.Target, Fw.ImageHandle());
    EXPECT_EQ(Entry.Agent, Fw.ImageHandle());
    EXPECT_EQ(Entry.Controller, nullptr);
    EXPECT_EQ(Entry.Attributes, EFI_OPEN_PROTOCOL_GET_PROTOCOL);
  }
  EXPECT_EQ(ShellContext.ShellProtocol, nullptr);
  EXPECT_EQ(FileOpTable.GetFileInfo, nullptr);
  EXPECT_EQ(Fw.AllocationCount(), 0u);
}

TEST_F(ImageEntryTest, TheDestructorListRunsAfterAFailedModuleEntry) {
  // A lone shell protocol on the image handle: discovery opens it but finds no
  // complete pair, the module entry finds no arguments, and the destructor
  // list still closes what discovery opened.
  Fw.InstallShellProtocol(Fw.ImageHandle());
  EXPECT_EQ(sim::RunImageEntry(Fw), EFI_UNSUPPORTED);

  std::vector<std::string> Lines = Trace(Fw);
  ASSERT_GE(Lines.size(), 3u);
  EXPECT_EQ(Lines.front(), "OpenProtocol EFI_SHELL_PROTOCOL = EFI_SUCCESS");
  EXPECT_EQ(Lines[Lines.size() - 3], "OpenProtocol EFI_SHELL_PARAMETERS_PROTOCOL = EFI_UNSUPPORTED");
  EXPECT_EQ(Lines[Lines.size() - 2], "OpenProtocol EFI_SHELL_INTERFACE = EFI_UNSUPPORTED");
  EXPECT_EQ(Lines.back(), "CloseProtocol EFI_SHELL_PROTOCOL = EFI_SUCCESS");
  EXPECT_EQ(Fw.OpenCount(Fw.ImageHandle(), EFI_SHELL_PROTOCOL_GUID), 0u);
  EXPECT_EQ(ShellContext.ShellProtocol, nullptr);
}

class PoolHelpers : public ProductTest {};

TEST_F(PoolHelpers, AllocateFromBootServicesData) {
  VOID* Plain = PoolAllocate(24);
  ASSERT_NE(Plain, nullptr);
  auto* Zeroed = static_cast<UINT8*>(PoolAllocateZeroed(40));
  ASSERT_NE(Zeroed, nullptr);
  // The firmware hands out memory filled with a pattern; the zeroed one is all zero.
  EXPECT_EQ(*static_cast<UINT8*>(Plain), 0xAF);
  for (int I = 0; I < 40; ++I) ASSERT_EQ(Zeroed[I], 0) << I;
  std::vector<Call> Allocations = Fw.Calls("AllocatePool");
  ASSERT_EQ(Allocations.size(), 2u);
  EXPECT_EQ(Allocations[0].Arg, UINT64(EfiBootServicesData));
  EXPECT_EQ(Allocations[0].Arg2, 24u);
  EXPECT_EQ(Allocations[1].Arg2, 40u);
  EXPECT_EQ(Fw.Outstanding(EfiBootServicesData).Bytes, 64u);
  EXPECT_EQ(PoolFree(Plain), EFI_SUCCESS);
  EXPECT_EQ(PoolFree(Zeroed), EFI_SUCCESS);
  EXPECT_EQ(Fw.Outstanding().Blocks, 0u);
}

// A firmware may leave anything in the result of a failed AllocatePool.
UINT8 Decoy[16];
EFI_STATUS EFIAPI FailingAllocatePool(EFI_MEMORY_TYPE, UINTN, VOID** Buffer) {
  *Buffer = Decoy;
  return EFI_OUT_OF_RESOURCES;
}

TEST_F(PoolHelpers, AFailedAllocationGivesNullAndWritesNothing) {
  Fw.FailAllocation(1);
  EXPECT_EQ(PoolAllocate(8), nullptr);
  Fw.FailAllocation(1);
  EXPECT_EQ(PoolAllocateZeroed(8), nullptr);

  std::memset(Decoy, 0x5A, sizeof Decoy);
  Fw.BootServices()->AllocatePool = FailingAllocatePool;
  EXPECT_EQ(PoolAllocate(sizeof Decoy), nullptr);
  EXPECT_EQ(PoolAllocateZeroed(sizeof Decoy), nullptr);
  for (UINT8 Byte : Decoy) ASSERT_EQ(Byte, 0x5A);
}

TEST_F(PoolHelpers, FreeReturnsTheFirmwaresStatus) {
  VOID* Block = PoolAllocate(4);
  ASSERT_NE(Block, nullptr);
  Fw.FailCall("FreePool", 1, EFI_DEVICE_ERROR);
  EXPECT_EQ(PoolFree(Block), EFI_DEVICE_ERROR);
  EXPECT_TRUE(Fw.IsPoolBlock(Block));
  EXPECT_EQ(PoolFree(Block), EFI_SUCCESS);
  ASSERT_EQ(Fw.Calls("FreePool").size(), 2u);
  EXPECT_EQ(Fw.Calls("FreePool")[1].Target, Block);
}

}  // namespace
}  // namespace rt::testing

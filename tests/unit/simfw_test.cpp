// Self-tests of the simulated firmware itself: the handle database, odd
// answers, device paths, the pool, call failures and the consoles.
#include <gtest/gtest.h>

#include <cstring>

#include "simfw/simfw.h"

namespace {

using namespace sim;

// Takes one handle through a close before any open, a good open, a failed open and three more
// closes, then checks the call log, where refused calls must appear beside the successful ones.
TEST(SimFirmware, HandleDatabaseRecordsOpensAndClosesOnlyThose) {
  Firmware Fw;
  int Interface = 0;
  EFI_HANDLE Handle = Fw.InstallProtocol(nullptr, EFI_SHELL_PROTOCOL_GUID, &Interface);
  EFI_BOOT_SERVICES* Bs = Fw.BootServices();
  VOID* Found = nullptr;
  EXPECT_EQ(Bs->CloseProtocol(Handle, &EFI_SHELL_PROTOCOL_GUID, Fw.ImageHandle(), nullptr),
            EFI_NOT_FOUND);
  ASSERT_EQ(Bs->OpenProtocol(Handle, &EFI_SHELL_PROTOCOL_GUID, &Found, Fw.ImageHandle(), nullptr,
                             EFI_OPEN_PROTOCOL_GET_PROTOCOL),
            EFI_SUCCESS);
  EXPECT_EQ(Found, &Interface);
  EXPECT_EQ(Fw.OpenCount(Handle, EFI_SHELL_PROTOCOL_GUID), 1u);
  // The image handle does not carry the shell protocol. Found still holds &Interface from the open
  // before, so the null check that follows shows that the failed call wrote to it.
  EXPECT_EQ(Bs->OpenProtocol(Fw.ImageHandle(), &EFI_SHELL_PROTOCOL_GUID, &Found, Fw.ImageHandle(),
                             nullptr, EFI_OPEN_PROTOCOL_GET_PROTOCOL),
            EFI_UNSUPPORTED);
  EXPECT_EQ(Found, nullptr);
  // Another agent's close finds nothing; the opener's close succeeds once.
  EXPECT_EQ(Bs->CloseProtocol(Handle, &EFI_SHELL_PROTOCOL_GUID, Handle, nullptr), EFI_NOT_FOUND);
  EXPECT_EQ(Bs->CloseProtocol(Handle, &EFI_SHELL_PROTOCOL_GUID, Fw.ImageHandle(), nullptr),
            EFI_SUCCESS);
  EXPECT_EQ(Bs->CloseProtocol(Handle, &EFI_SHELL_PROTOCOL_GUID, Fw.ImageHandle(), nullptr),
            EFI_NOT_FOUND);

  // Four closes were made: index 0 before the open, 1 by the wrong agent, 2 by the opener and 3 a
  // repeat. Only index 2 succeeded, so its fields are the ones compared.
  std::vector<Call> Closes = Fw.Calls("CloseProtocol");
  ASSERT_EQ(Closes.size(), 4u);
  EXPECT_EQ(Closes[2].Target, Handle);
  EXPECT_TRUE(SameGuid(Closes[2].Guid, EFI_SHELL_PROTOCOL_GUID));
  EXPECT_EQ(Closes[2].Agent, Fw.ImageHandle());
  EXPECT_EQ(Closes[2].Status, EFI_SUCCESS);
  // The log keeps call order across services. Fw.InstallProtocol is a call on the simulation and
  // not through the boot services table, and it leaves no entry here.
  EXPECT_EQ(Fw.CallNames(), (std::vector<std::string>{"CloseProtocol", "OpenProtocol",
                                                      "OpenProtocol", "CloseProtocol",
                                                      "CloseProtocol", "CloseProtocol"}));
}

// Follows the two-step use of LocateHandle: ask with no room, learn the size in bytes, then call
// again with a buffer.
TEST(SimFirmware, LocateHandleAsksForRoomFirst) {
  Firmware Fw;
  int A = 0, B = 0;
  EFI_HANDLE First = Fw.InstallProtocol(nullptr, EFI_SHELL_ENVIRONMENT2_GUID, &A);
  EFI_HANDLE Second = Fw.InstallProtocol(nullptr, EFI_SHELL_ENVIRONMENT2_GUID, &B);
  EFI_BOOT_SERVICES* Bs = Fw.BootServices();
  UINTN Size = 0;
  EXPECT_EQ(Bs->LocateHandle(ByProtocol, &EFI_SHELL_ENVIRONMENT2_GUID, nullptr, &Size, nullptr),
            EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(Size, 2 * sizeof(EFI_HANDLE));
  EFI_HANDLE Found[3] = {};
  // Size goes in as the capacity, three handles, and comes back as the bytes filled, two handles.
  // The array is larger than needed so that the two numbers differ.
  Size = sizeof Found;
  EXPECT_EQ(Bs->LocateHandle(ByProtocol, &EFI_SHELL_ENVIRONMENT2_GUID, nullptr, &Size, Found),
            EFI_SUCCESS);
  EXPECT_EQ(Size, 2 * sizeof(EFI_HANDLE));
  // The handles are expected in the order they were installed; code that takes the first match
  // relies on this.
  EXPECT_EQ(Found[0], First);
  EXPECT_EQ(Found[1], Second);
  // The last call shrank Size to two handles, so the full capacity is set again. The answer then
  // depends only on no handle having the protocol.
  Size = sizeof Found;
  EXPECT_EQ(Bs->LocateHandle(ByProtocol, &EFI_SHELL_PROTOCOL_GUID, nullptr, &Size, Found),
            EFI_NOT_FOUND);
}

// What a non-conforming firmware may answer, and what UEFI itself allows: a
// protocol installed with a null interface is there, opened with success and null.
TEST(SimFirmware, OddAnswersAndNullInterfaces) {
  Firmware Fw;
  EFI_HANDLE Handle = Fw.InstallProtocol(nullptr, EFI_SHELL_ENVIRONMENT2_GUID, nullptr);
  EFI_BOOT_SERVICES* Bs = Fw.BootServices();
  int Marker = 0;
  // Found starts at a non-null address, so a null afterwards can only have been written by the
  // call. It is set again before LocateProtocol for the same reason.
  VOID* Found = &Marker;
  EXPECT_EQ(Bs->OpenProtocol(Handle, &EFI_SHELL_ENVIRONMENT2_GUID, &Found, Fw.ImageHandle(),
                             nullptr, EFI_OPEN_PROTOCOL_GET_PROTOCOL),
            EFI_SUCCESS);
  EXPECT_EQ(Found, nullptr);
  Found = &Marker;
  EXPECT_EQ(Bs->LocateProtocol(&EFI_SHELL_ENVIRONMENT2_GUID, nullptr, &Found), EFI_SUCCESS);
  EXPECT_EQ(Found, nullptr);
  EXPECT_EQ(Bs->CloseProtocol(Handle, &EFI_SHELL_ENVIRONMENT2_GUID, Fw.ImageHandle(), nullptr),
            EFI_SUCCESS);

  // Each queued answer replaces the status and size of one call, in order.
  Fw.QueueOddAnswer("LocateHandle", EFI_SUCCESS, 0);
  Fw.QueueOddAnswer("LocateHandle", EFI_SUCCESS, 64 * sizeof(EFI_HANDLE));
  UINTN Size = 0;
  // With one matching handle and no room the normal answer is EFI_BUFFER_TOO_SMALL. The first
  // queued answer turns it into success with size 0.
  EXPECT_EQ(Bs->LocateHandle(ByProtocol, &EFI_SHELL_ENVIRONMENT2_GUID, nullptr, &Size, nullptr),
            EFI_SUCCESS);
  EXPECT_EQ(Size, 0u);
  EFI_HANDLE Handles[1] = {};
  Size = sizeof Handles;
  // The second queued answer claims 64 handles for an array of one. The claim changes only the
  // reported size, so nothing beyond Handles[0] may be read here.
  EXPECT_EQ(Bs->LocateHandle(ByProtocol, &EFI_SHELL_ENVIRONMENT2_GUID, nullptr, &Size, Handles),
            EFI_SUCCESS);
  EXPECT_EQ(Size, 64 * sizeof(EFI_HANDLE));
  EXPECT_EQ(Handles[0], Handle) << "the call did its work first";
  Size = 0;
  EXPECT_EQ(Bs->LocateHandle(ByProtocol, &EFI_SHELL_ENVIRONMENT2_GUID, nullptr, &Size, nullptr),
            EFI_BUFFER_TOO_SMALL)
      << "the queue is spent";
  Fw.QueueOddAnswer("LocateHandle", EFI_DEVICE_ERROR, 0);
  // Clearing call failures must also empty the queue of odd answers. If the queued one survived,
  // the next call would return EFI_DEVICE_ERROR.
  Fw.ClearCallFailures();
  Size = 0;
  EXPECT_EQ(Bs->LocateHandle(ByProtocol, &EFI_SHELL_ENVIRONMENT2_GUID, nullptr, &Size, nullptr),
            EFI_BUFFER_TOO_SMALL)
      << "cleared with the call failures";
}

// Two handles carry the file system protocol, and the device path of one is a prefix of the
// other's. The search must settle on the deeper one and leave the caller's pointer at the first
// node it did not match.
TEST(SimFirmware, LocateDevicePathTakesTheLongestPrefixAndAdvances) {
  Firmware Fw;
  // The same first two nodes as the volume's own path, so this controller matches as well, but one
  // node shorter than the disk.
  auto Controller = DevicePathBuilder().Acpi(0x0A0341D0, 0).Pci(1, 0).End().Bytes();
  Volume& Disk = Fw.AddVolume();  // Acpi/Pci(1,0)/HD(1)
  int Other = 0;
  EFI_HANDLE Outer = Fw.InstallProtocol(nullptr, EFI_DEVICE_PATH_PROTOCOL_GUID, Controller.data());
  Fw.InstallProtocol(Outer, EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, &Other);

  // The last 4 bytes of the volume's path are its end node. They are cut off so that the file node
  // continues the path and does not come after its end.
  auto Path = DevicePathBuilder()
                  .Append({Disk.DevicePathBytes().begin(), Disk.DevicePathBytes().end() - 4})
                  .FilePath(u"EFI")
                  .End()
                  .Bytes();
  // The call moves Walk forward, so it is a separate pointer and Path keeps the start of the
  // storage.
  auto* Walk = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(Path.data());
  EFI_HANDLE Device = nullptr;
  ASSERT_EQ(Fw.BootServices()->LocateDevicePath(&EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, &Walk,
                                                &Device),
            EFI_SUCCESS);
  EXPECT_EQ(Device, Disk.Handle());
  EXPECT_EQ(DescribeDevicePath(Walk), "File(EFI)/End");

  // The second Acpi argument is 1 where both installed paths have 0, so the very first node
  // differs and no prefix matches.
  auto Elsewhere = DevicePathBuilder().Acpi(0x0A0341D0, 1).End().Bytes();
  Walk = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(Elsewhere.data());
  EXPECT_EQ(Fw.BootServices()->LocateDevicePath(&EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, &Walk,
                                                &Device),
            EFI_NOT_FOUND);
}

// Checks the pool's books in three steps: outstanding blocks and leaks, a double free, then
// injected failures. The request numbers run on through the whole test, so adding an allocation
// shifts the counts near the end.
TEST(SimFirmware, PoolAccountsFaultsAndInjectedFailures) {
  Firmware Fw;
  EFI_BOOT_SERVICES* Bs = Fw.BootServices();
  VOID* First = nullptr;
  VOID* Second = nullptr;
  ASSERT_EQ(Bs->AllocatePool(EfiBootServicesData, 10, &First), EFI_SUCCESS);
  ASSERT_EQ(Bs->AllocatePool(EfiLoaderData, 20, &Second), EFI_SUCCESS);
  EXPECT_EQ(Fw.Outstanding().Bytes, 30u);
  EXPECT_EQ(Fw.Outstanding(EfiLoaderData).Blocks, 1u);
  // An allowed leak drops out of Leaks(), which leaves only First, the block of 10 bytes.
  Fw.AllowLeak(Second);
  ASSERT_EQ(Fw.Leaks().size(), 1u);
  EXPECT_EQ(Fw.Leaks()[0].Address, First);
  EXPECT_EQ(Bs->FreePool(First), EFI_SUCCESS);
  EXPECT_EQ(Bs->FreePool(First), EFI_INVALID_PARAMETER);  // twice
  // The second free of the same block is refused and also counted, and it makes Problems()
  // non-empty, the string that a fixture can check at the end of a test.
  EXPECT_EQ(Fw.FreeFaults(), 1u);
  EXPECT_NE(Fw.Problems(), "");

  // The number counts from this call and not from the start: the next request succeeds, the one
  // after it fails, and the third succeeds again because the failure applies once.
  Fw.FailAllocation(2);
  VOID* Block = nullptr;
  EXPECT_EQ(Bs->AllocatePool(EfiBootServicesData, 1, &Block), EFI_SUCCESS);
  EXPECT_EQ(Bs->FreePool(Block), EFI_SUCCESS);
  EXPECT_EQ(Bs->AllocatePool(EfiBootServicesData, 1, &Block), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(Bs->AllocatePool(EfiBootServicesData, 1, &Block), EFI_SUCCESS);
  EXPECT_EQ(Bs->FreePool(Block), EFI_SUCCESS);
  Fw.FailAllocation(1, Repeat::FromThenOn);
  EXPECT_EQ(Bs->AllocatePool(EfiBootServicesData, 1, &Block), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(Bs->AllocatePool(EfiBootServicesData, 1, &Block), EFI_OUT_OF_RESOURCES);
  // Two requests at the start, three around the single failure and two under the lasting one make
  // 7. Of these the 4th, 6th and 7th failed.
  EXPECT_EQ(Fw.AllocationCount(), 7u);
  EXPECT_EQ(Fw.FailedAllocations(), 3u);
  // Every request in order, the failed ones marked and given no block.
  const std::vector<sim::AllocationRequest>& Requests = Fw.AllocationRequests();
  ASSERT_EQ(Requests.size(), 7u);
  std::string Failed;
  for (const sim::AllocationRequest& Request : Requests) {
    Failed += Request.Failed ? 'F' : '.';
    EXPECT_EQ(Request.Failed, Request.Address == nullptr);
    EXPECT_FALSE(Request.ByFirmware) << "all came through AllocatePool";
  }
  EXPECT_EQ(Failed, "...F.FF");
  EXPECT_EQ(Requests[1].Type, EfiLoaderData);
  // Number starts at 1 while the vector index starts at 0, so index 6 holds request 7.
  EXPECT_EQ(Requests[6].Number, 7u);
  // The lasting failure is still armed, yet the answer is EFI_INVALID_PARAMETER: the memory type
  // is judged before an injected failure applies.
  EXPECT_EQ(Bs->AllocatePool(EfiConventionalMemory, 1, &Block), EFI_INVALID_PARAMETER);
}

// Each service name has its own counter, so the two alternating calls do not disturb each other.
// Round 1 succeeds for both, round 2 fails for both, and in round 3 only HandleProtocol still
// fails.
TEST(SimFirmware, FailCallHitsTheNthCallOnceOrFromThenOn) {
  Firmware Fw;
  Fw.FailCall("LocateProtocol", 2, EFI_DEVICE_ERROR);
  Fw.FailCall("HandleProtocol", 2, EFI_ACCESS_DENIED, Repeat::FromThenOn);
  EFI_BOOT_SERVICES* Bs = Fw.BootServices();
  VOID* Found;
  std::vector<EFI_STATUS> Seen;
  for (int I = 0; I < 3; ++I) {
    Seen.push_back(Bs->LocateProtocol(&EFI_LOADED_IMAGE_PROTOCOL_GUID, nullptr, &Found));
    Seen.push_back(Bs->HandleProtocol(Fw.ImageHandle(), &EFI_LOADED_IMAGE_PROTOCOL_GUID, &Found));
  }
  EXPECT_EQ(Seen, (std::vector<EFI_STATUS>{EFI_SUCCESS, EFI_SUCCESS, EFI_DEVICE_ERROR,
                                           EFI_ACCESS_DENIED, EFI_SUCCESS, EFI_ACCESS_DENIED}));
  // Index 1 is the second LocateProtocol call, the one that was made to fail; the log marks it as
  // injected.
  EXPECT_TRUE(Fw.Calls("LocateProtocol")[1].Injected);
  EXPECT_EQ(Fw.CallCount("UnloadImage"), 0u);
  // A service that answers EFI_UNSUPPORTED is still counted as called.
  EXPECT_EQ(Bs->UnloadImage(Fw.ImageHandle()), EFI_UNSUPPORTED);
  EXPECT_EQ(Fw.CallCount("UnloadImage"), 1u);
}

TEST(SimFirmware, ConsolesRecordTextStatusesAndCursor) {
  Firmware Fw;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* Out = Fw.SystemTable()->ConOut;
  // One status is used for each OutputString call, in order; when the list is spent, calls succeed
  // again. A warning still prints the text, an error drops it.
  Fw.ConOut().OutputStatuses = {EFI_WARN_UNKNOWN_GLYPH, EFI_DEVICE_ERROR};
  EXPECT_EQ(Out->OutputString(Out, const_cast<CHAR16*>(u"ab\r\n")), EFI_WARN_UNKNOWN_GLYPH);
  EXPECT_EQ(Out->OutputString(Out, const_cast<CHAR16*>(u"lost")), EFI_DEVICE_ERROR);
  EXPECT_EQ(Out->OutputString(Out, const_cast<CHAR16*>(u"cd")), EFI_SUCCESS);
  EXPECT_EQ(Fw.ConOut().Text, u"ab\r\ncd");
  // The refused string is missing from Text but is still counted among the outputs.
  EXPECT_EQ(Fw.ConOut().Outputs.size(), 3u);
  // The line break moved the cursor to row 1, and "cd" then took columns 0 and 1, which leaves it
  // at column 2.
  EXPECT_EQ(Out->Mode->CursorColumn, 2);
  EXPECT_EQ(Out->Mode->CursorRow, 1);
  EXPECT_EQ(Fw.StdErr().Text, u"");
  EXPECT_EQ(Out->SetCursorPosition(Out, 3, 5), EFI_SUCCESS);
  EXPECT_EQ(Out->Mode->CursorColumn, 3);
  EXPECT_EQ(Out->Mode->CursorRow, 5);
  // Columns count from 0, so 80 is one past the end of an 80-column line.
  EXPECT_EQ(Out->SetCursorPosition(Out, 80, 0), EFI_UNSUPPORTED);
  UINTN Columns = 0, Rows = 0;
  EXPECT_EQ(Out->QueryMode(Out, 1, &Columns, &Rows), EFI_SUCCESS);
  EXPECT_EQ(Rows, 50u);
  EXPECT_EQ(Out->QueryMode(Out, 3, &Columns, &Rows), EFI_UNSUPPORTED);
  // The forced status wins even for mode 0, a mode that UEFI requires a console to have.
  Fw.ConOut().QueryModeStatus = EFI_DEVICE_ERROR;
  EXPECT_EQ(Out->QueryMode(Out, 0, &Columns, &Rows), EFI_DEVICE_ERROR);
  // TestString: OVMF's console has glyphs for few characters, U-Boot's takes all.
  EXPECT_EQ(Out->TestString(Out, const_cast<CHAR16*>(u"a\u2500")), EFI_SUCCESS);
  EXPECT_EQ(Out->TestString(Out, const_cast<CHAR16*>(u"a\u00e9")), EFI_UNSUPPORTED);
  // With the switch on no character is checked, not even the lone surrogate 0xd800, which is no
  // valid text.
  Fw.ConOut().TestAcceptsEverything = true;
  EXPECT_EQ(Out->TestString(Out, const_cast<CHAR16*>(u"a\u00e9\xd800")), EFI_SUCCESS);
}

TEST(SimFirmware, KeysArriveThroughTheWaitAndAnEmptyQueueDoesNotHang) {
  Firmware Fw;
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL* In = Fw.SystemTable()->ConIn;
  // With this set, a key that is already queued stays hidden from ReadKeyStroke until WaitForEvent
  // has been called.
  Fw.ConIn().KeysNeedWait = true;
  Fw.ConIn().Type(u"a");
  Fw.ConIn().Press(SCAN_UP);
  EFI_INPUT_KEY Key;
  EXPECT_EQ(In->ReadKeyStroke(In, &Key), EFI_NOT_READY);  // nobody waited
  EFI_EVENT Event = In->WaitForKey;
  // Starts at 9 so that the 0 expected below must come from the call.
  UINTN Index = 9;
  ASSERT_EQ(Fw.BootServices()->WaitForEvent(1, &Event, &Index), EFI_SUCCESS);
  EXPECT_EQ(Index, 0u);
  ASSERT_EQ(In->ReadKeyStroke(In, &Key), EFI_SUCCESS);
  EXPECT_EQ(Key.UnicodeChar, u'a');
  ASSERT_EQ(Fw.BootServices()->WaitForEvent(1, &Event, &Index), EFI_SUCCESS);
  ASSERT_EQ(In->ReadKeyStroke(In, &Key), EFI_SUCCESS);
  EXPECT_EQ(Key.ScanCode, SCAN_UP);
  // Both keys are gone. A real wait would block here for good; the simulation returns an error so
  // that a test fails and does not hang.
  EXPECT_EQ(Fw.BootServices()->WaitForEvent(1, &Event, &Index), EFI_DEVICE_ERROR);
  EXPECT_EQ(In->ReadKeyStroke(In, &Key), EFI_NOT_READY);
}

}  // namespace

// The file-handle operation table in both flavours, and the information reads
// under it.
#include <cstring>
#include <functional>

#include "product_fixture.h"

namespace rt::testing {
namespace {

using sim::Call;

// Runs the table of file operations in both of its forms, together with the information reads that
// some operations rest on. FillFileOpTable takes the shell's functions when it is given a shell
// protocol, and wrappers around the handle's own members when it is given null. The table is
// global, so each case fills it before use. The fixture supplies a volume with one file and one
// directory, and an open root through which the cases get their handles. Cases then clear the call
// log, make one call and compare the logged calls with what the operation should have reached.
class FileOps : public ProductTest {
 protected:
  void SetUp() override {
    ProductTest::SetUp();
    Disk = &Fw.AddVolume();
    Disk->AddFile("data.bin", "0123456789");
    Disk->AddDirectory("Dir");
    ASSERT_EQ(Disk->FileSystem()->OpenVolume(Disk->FileSystem(), &Root), EFI_SUCCESS);
  }
  // Root stays null when SetUp could not open the volume. The base class goes last, the reverse of
  // SetUp.
  void TearDown() override {
    if (Root != nullptr) {
      EXPECT_EQ(Root->Close(Root), EFI_SUCCESS);
    }
    ProductTest::TearDown();
  }
  // Opens through the volume's root and not through the table, so the handles do not depend on the
  // code under test. The check is an EXPECT because an ASSERT cannot be used in a function that
  // returns a value; a failed open may thus hand back null.
  SHELL_FILE_HANDLE Open(const char16_t* Name, UINT64 Mode = EFI_FILE_MODE_READ) {
    SHELL_FILE_HANDLE Handle = nullptr;
    EXPECT_EQ(Root->Open(Root, &Handle, const_cast<CHAR16*>(Name), Mode, 0), EFI_SUCCESS);
    return Handle;
  }
  // The member calls the product made on a handle, without the test's own.
  std::vector<Call> FileCalls() const {
    std::vector<Call> Found;
    for (const Call& Entry : Fw.CallLog()) {
      // rfind with position 0 matches at the start of the name only. Pool calls such as FreePool
      // are left out, while a wrapper that went to the shell by mistake would be found.
      if (Entry.Name.rfind("File.", 0) == 0 || Entry.Name.rfind("Shell.", 0) == 0) {
        Found.push_back(Entry);
      }
    }
    return Found;
  }

  sim::Volume* Disk = nullptr;
  // Open for the whole case, so it counts as one of the volume's open handles.
  EFI_FILE_PROTOCOL* Root = nullptr;
};

// Comparing addresses shows that the shell's functions are stored directly, with no wrapper
// between.
TEST_F(FileOps, ShellFlavourHoldsTheProtocolsOwnMembers) {
  Fw.StartCurrentShell();
  const EFI_SHELL_PROTOCOL& Shell = Fw.Shell().Protocol;
  FillFileOpTable(&Shell);
  EXPECT_EQ(FileOpTable.GetFileInfo, Shell.GetFileInfo);
  EXPECT_EQ(FileOpTable.SetFileInfo, Shell.SetFileInfo);
  EXPECT_EQ(FileOpTable.ReadFile, Shell.ReadFile);
  EXPECT_EQ(FileOpTable.WriteFile, Shell.WriteFile);
  EXPECT_EQ(FileOpTable.CloseFile, Shell.CloseFile);
  EXPECT_EQ(FileOpTable.DeleteFile, Shell.DeleteFile);
  EXPECT_EQ(FileOpTable.GetFilePosition, Shell.GetFilePosition);
  EXPECT_EQ(FileOpTable.SetFilePosition, Shell.SetFilePosition);
  EXPECT_EQ(FileOpTable.FlushFile, Shell.FlushFile);
  EXPECT_EQ(FileOpTable.GetFileSize, Shell.GetFileSize);
}

// Each slot of the EFI_FILE_PROTOCOL flavour: the member it must reach, a call
// that works, and what the call must have done.
struct SlotCase {
  // Not only a label: the loop recognises the two slots that end the handle's life by this text.
  const char* Slot;
  // Serves twice, as the call to make fail and as the name expected in the log.
  const char* Member;
  // Also runs with an injected failure, so it checks its outputs only after success and returns
  // the status untouched.
  std::function<EFI_STATUS(SHELL_FILE_HANDLE)> Invoke;
  std::function<void(const Call&)> Check;  // on the member call made
};

// Each slot runs three times: unhindered, with an error and with a warning, and must return
// exactly the status its member gave. The position slot gets 0x123456789, which would arrive as
// 0x23456789 if it were cut to 32 bits.
TEST_F(FileOps, FileFlavourCallsTheHandlesMembersAndPassesStatusesOn) {
  FillFileOpTable(nullptr);
  char Buffer[8] = {};
  UINT64 Position = 0;
  const SlotCase Cases[] = {
      {"ReadFile", "File.Read",
       [&](SHELL_FILE_HANDLE H) {
         UINTN Size = 4;
         EFI_STATUS Status = FileOpTable.ReadFile(H, &Size, Buffer);
         if (Status == EFI_SUCCESS) {
           EXPECT_EQ(Size, 4u);
           // The handle stands at position 6 of "0123456789", so four bytes reach exactly to the
           // end.
           EXPECT_EQ(std::string(Buffer, 4), "6789");
         }
         return Status;
       },
       [&](const Call& C) { EXPECT_EQ(C.Arg, 4u); }},
      {"WriteFile", "File.Write",
       [&](SHELL_FILE_HANDLE H) {
         UINTN Size = 2;
         EFI_STATUS Status = FileOpTable.WriteFile(H, &Size, const_cast<char*>("ab"));
         if (Status == EFI_SUCCESS) {
           EXPECT_EQ(Size, 2u);
           EXPECT_EQ(Disk->Contents("data.bin"), "012345ab89");
         }
         return Status;
       },
       [&](const Call& C) { EXPECT_EQ(C.Arg, 2u); }},
      {"GetFilePosition", "File.GetPosition",
       [&](SHELL_FILE_HANDLE H) {
         Position = 0;
         return FileOpTable.GetFilePosition(H, &Position);
       },
       [&](const Call&) { EXPECT_EQ(Position, 6u); }},
      {"SetFilePosition", "File.SetPosition",
       [&](SHELL_FILE_HANDLE H) { return FileOpTable.SetFilePosition(H, 0x123456789ull); },
       [&](const Call& C) { EXPECT_EQ(C.Arg, 0x123456789ull) << "all 64 bits"; }},
      {"FlushFile", "File.Flush", [&](SHELL_FILE_HANDLE H) { return FileOpTable.FlushFile(H); },
       [&](const Call&) {}},
      {"CloseFile", "File.Close", [&](SHELL_FILE_HANDLE H) { return FileOpTable.CloseFile(H); },
       [&](const Call&) { EXPECT_EQ(Disk->OpenHandles(), 1u) << "only the root is left"; }},
      {"DeleteFile", "File.Delete",
       [&](SHELL_FILE_HANDLE H) { return FileOpTable.DeleteFile(H); },
       [&](const Call&) { EXPECT_FALSE(Disk->Exists("data.bin")); }},
  };
  for (const SlotCase& Case : Cases) {
    SCOPED_TRACE(Case.Slot);
    // Deleting through a file handle closes it as well, so neither slot leaves a handle that may
    // be closed again.
    bool Closes = std::strcmp(Case.Slot, "CloseFile") == 0 || std::strcmp(Case.Slot, "DeleteFile") == 0;
    for (EFI_STATUS Injected : {EFI_SUCCESS, EFI_VOLUME_CORRUPTED, EFI_WARN_WRITE_FAILURE}) {
      // An earlier turn may have overwritten or deleted the file, so it is put back before each
      // open.
      Disk->AddFile("data.bin", "0123456789");
      SHELL_FILE_HANDLE Handle = Open(u"data.bin", EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE);
      ASSERT_EQ(Handle->SetPosition(Handle, 6), EFI_SUCCESS);
      Fw.ClearCallLog();
      // Armed only after the test's own SetPosition above, which would otherwise use up the
      // failure meant for the SetFilePosition slot.
      if (Injected != EFI_SUCCESS) Fw.FailCall(Case.Member, 1, Injected);
      EXPECT_EQ(Case.Invoke(Handle), Injected);
      std::vector<Call> Made = FileCalls();
      ASSERT_EQ(Made.size(), 1u) << Fw.DumpCallLog();
      EXPECT_EQ(Made[0].Name, Case.Member);
      EXPECT_EQ(Made[0].Target, Handle);
      if (Injected == EFI_SUCCESS) Case.Check(Made[0]);
      Fw.ClearCallFailures();
      // An injected close or delete did nothing, so the handle is still open.
      if (!Closes || Injected != EFI_SUCCESS) {
        // A handle left open here would also upset the CloseFile turn, which expects the root to
        // be the only one left.
        EXPECT_EQ(Handle->Close(Handle), EFI_SUCCESS);
      }
    }
  }
}

// The wrapper tests the pointer itself, before the handle's member could be asked to store through
// it.
TEST_F(FileOps, GetFilePositionRefusesANullPointerWithoutCallingTheHandle) {
  FillFileOpTable(nullptr);
  SHELL_FILE_HANDLE Handle = Open(u"data.bin");
  Fw.ClearCallLog();
  EXPECT_EQ(FileOpTable.GetFilePosition(Handle, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_TRUE(FileCalls().empty());
  EXPECT_EQ(Handle->Close(Handle), EFI_SUCCESS);
}

// The table's function takes no length, so the wrapper passes the record's own Size field on to
// SetInfo.
TEST_F(FileOps, SetFileInfoWritesTheWholeRecordByItsOwnSize) {
  FillFileOpTable(nullptr);
  SHELL_FILE_HANDLE Handle = Open(u"data.bin", EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE);
  // A record with a name longer than the fixed part of EFI_FILE_INFO holds.
  const char16_t Name[] = u"renamed-to-a-longer-name.bin";
  // 64-bit elements give the record the alignment it needs, and 32 of them make 256 bytes, enough
  // for the fixed part and the long name.
  std::vector<uint64_t> Storage(32);
  auto* Info = reinterpret_cast<EFI_FILE_INFO*>(Storage.data());
  UINTN Size = Storage.size() * 8;
  ASSERT_EQ(Handle->GetInfo(Handle, &EFI_FILE_INFO_ID, &Size, Info), EFI_SUCCESS);
  std::memcpy(Info->FileName, Name, sizeof Name);
  // sizeof counts the terminator too: 29 characters, 58 bytes. The Size read for "data.bin" covers
  // only 18 bytes of name and would cut the new one.
  Info->Size = EFI_FILE_INFO_HEADER_SIZE + sizeof Name;
  Info->Attribute = EFI_FILE_HIDDEN;
  Fw.ClearCallLog();
  EXPECT_EQ(FileOpTable.SetFileInfo(Handle, Info), EFI_SUCCESS);
  std::vector<Call> Made = FileCalls();
  ASSERT_EQ(Made.size(), 1u);
  EXPECT_EQ(Made[0].Name, "File.SetInfo");
  EXPECT_TRUE(sim::SameGuid(Made[0].Guid, EFI_FILE_INFO_ID));
  EXPECT_EQ(Made[0].Arg, Info->Size);
  EXPECT_EQ(Made[0].Result, Info);
  EXPECT_TRUE(Disk->Exists("renamed-to-a-longer-name.bin"));
  EXPECT_EQ(Disk->Stat("renamed-to-a-longer-name.bin")->Attribute, EFI_FILE_HIDDEN);
  Fw.FailCall("File.SetInfo", 1, EFI_WRITE_PROTECTED);
  EXPECT_EQ(FileOpTable.SetFileInfo(Handle, Info), EFI_WRITE_PROTECTED);
  EXPECT_EQ(Handle->Close(Handle), EFI_SUCCESS);
}

TEST_F(FileOps, InformationAndSizeOfFilesAndDirectories) {
  FillFileOpTable(nullptr);
  Disk->AddFile("big.bin", std::string(1234, 'z'));
  SHELL_FILE_HANDLE File = Open(u"big.bin");
  SHELL_FILE_HANDLE Directory = Open(u"Dir");

  EFI_FILE_INFO* Info = FileOpTable.GetFileInfo(File);
  ASSERT_NE(Info, nullptr);
  EXPECT_TRUE(Fw.IsPoolBlock(Info));
  EXPECT_EQ(Info->FileSize, 1234u);
  EXPECT_EQ(std::u16string(Info->FileName), u"big.bin");
  // The record is a pool block that belongs to the caller. The size and directory calls below read
  // one as well, but free it themselves.
  EXPECT_EQ(PoolFree(Info), EFI_SUCCESS);

  UINT64 Size = 0;
  EXPECT_EQ(FileOpTable.GetFileSize(File, &Size), EFI_SUCCESS);
  EXPECT_EQ(Size, 1234u);
  EXPECT_EQ(HandleIsDirectory(Directory), EFI_SUCCESS);
  // The answer is a status, not a flag: success means a directory, EFI_NOT_FOUND a handle with
  // information that is none, EFI_INVALID_PARAMETER no information at all.
  EXPECT_EQ(HandleIsDirectory(File), EFI_NOT_FOUND);
  EXPECT_EQ(ReadFileInfo(nullptr), nullptr);
  EXPECT_EQ(HandleIsDirectory(nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Fw.Outstanding().Blocks, 0u) << "every record read was freed";

  // The directory test reads the handle's own member even when the table holds
  // the shell's.
  Fw.StartCurrentShell();
  FillFileOpTable(&Fw.Shell().Protocol);
  Fw.ClearCallLog();
  EXPECT_EQ(HandleIsDirectory(Directory), EFI_SUCCESS);
  EXPECT_EQ(Fw.CallNames("Shell."), std::vector<std::string>{});
  // Two calls make one read: the first asks for the size, the second fills a block of that size.
  EXPECT_EQ(Fw.CallCount("File.GetInfo"), 2u);
  EXPECT_EQ(File->Close(File), EFI_SUCCESS);
  EXPECT_EQ(Directory->Close(Directory), EFI_SUCCESS);
}

// The failure paths of the information read, seen through its three users.
TEST_F(FileOps, NoInformationMeansNullInvalidParameterOrDeviceError) {
  FillFileOpTable(nullptr);
  struct Row {
    const char* Name;
    std::function<void(sim::Firmware&)> Arrange;
    size_t GetInfoCalls;
    // Counts attempts, so the row whose allocation fails has 1 here too.
    size_t Allocations;
  } Rows[] = {
      {"probe answers success", [](sim::Firmware& F) { F.FailCall("File.GetInfo", 1, EFI_SUCCESS); },
       1, 0},
      {"probe answers an error",
       [](sim::Firmware& F) { F.FailCall("File.GetInfo", 1, EFI_DEVICE_ERROR); }, 1, 0},
      {"no pool for the record", [](sim::Firmware& F) { F.FailAllocation(1); }, 1, 1},
      {"second GetInfo fails",
       [](sim::Firmware& F) { F.FailCall("File.GetInfo", 2, EFI_VOLUME_CORRUPTED); }, 2, 1},
      // A size below the record's fixed part, then success on that buffer:
      // its users would read the attributes past the block.
      {"probe asks for less than a record",
       [](sim::Firmware& F) {
         F.QueueOddAnswer("File.GetInfo", EFI_BUFFER_TOO_SMALL, 8);
         // Must stay unasked: the read gives up on the size of 8 after one call and without an
         // allocation, as the two numbers of this row say.
         F.QueueOddAnswer("File.GetInfo", EFI_SUCCESS, 8);
       },
       1, 0},
  };
  // A directory, so that without the fault the directory test would answer success and its error
  // can only come from the missing information.
  SHELL_FILE_HANDLE Directory = Open(u"Dir");
  for (const Row& Case : Rows) {
    SCOPED_TRACE(Case.Name);
    for (int User = 0; User < 3; ++User) {
      Fw.ClearCallLog();
      // The faults are used up by a call, so they are cleared and armed anew for each of the three
      // users.
      Fw.ClearCallFailures();
      Fw.ClearAllocationFailures();
      Case.Arrange(Fw);
      size_t AllocationsBefore = Fw.AllocationCount();
      if (User == 0) {
        EXPECT_EQ(ReadFileInfo(Directory), nullptr);
      } else if (User == 1) {
        EXPECT_EQ(HandleIsDirectory(Directory), EFI_INVALID_PARAMETER);
      } else {
        UINT64 Size = 77;
        EXPECT_EQ(FileOpTable.GetFileSize(Directory, &Size), EFI_DEVICE_ERROR);
        EXPECT_EQ(Size, 77u) << "nothing stored";
      }
      EXPECT_EQ(Fw.CallCount("File.GetInfo"), Case.GetInfoCalls) << "user " << User;
      EXPECT_EQ(Fw.AllocationCount() - AllocationsBefore, Case.Allocations) << "user " << User;
      EXPECT_EQ(Fw.Outstanding().Blocks, 0u) << "user " << User;
      // Only when the second GetInfo fails is there already a block to give back.
      EXPECT_EQ(Fw.CallCount("FreePool"), Case.GetInfoCalls == 2 ? 1u : 0u) << "user " << User;
      for (const Call& Entry : Fw.Calls("File.GetInfo")) {
        EXPECT_TRUE(sim::SameGuid(Entry.Guid, EFI_FILE_INFO_ID));
      }
    }
  }
  Fw.ClearCallFailures();
  EXPECT_EQ(Directory->Close(Directory), EFI_SUCCESS);
}

}  // namespace
}  // namespace rt::testing

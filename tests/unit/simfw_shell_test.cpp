// Self-tests of the simulated shells: names, file members, the environment
// and the legacy environment's shell-owned answers.
#include <gtest/gtest.h>

#include <cstring>

#include "simfw/simfw.h"

namespace {

using namespace sim;

constexpr UINT64 Read = EFI_FILE_MODE_READ;
constexpr UINT64 Create = EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE;

// Each test starts with two volumes, reached as FS0: and FS1: in the order they are added, and
// with FS0:\EFI as the current directory, so relative names are looked up there.
class SimShell : public ::testing::Test {
 protected:
  void SetUp() override {
    Fw.AddVolume().AddFile("EFI\\Tools\\a.txt", "A");
    Fw.AddVolume().AddFile("b.txt", "B");
    Fw.StartCurrentShell();
    Fw.StartLegacyShell();
    Fw.SetCurrentDirectory("FS0:\\EFI");
  }
  // A test that leaves the firmware with a recorded problem fails here even when its own checks
  // pass.
  void TearDown() override { EXPECT_EQ(Fw.Problems(), ""); }
  Firmware Fw;
  // Set when the fixture is built, before SetUp starts the shells, so the shell object must
  // already exist by then. Fw has to stay declared above it, because members are initialised in
  // declaration order.
  EFI_SHELL_PROTOCOL* Shell = &Fw.Shell().Protocol;
};

TEST_F(SimShell, NamesResolveAgainstMappingsAndTheCurrentDirectory) {
  EXPECT_EQ(std::u16string(Shell->GetCurDir(nullptr)), u"FS0:\\EFI");
  EXPECT_EQ(std::u16string(Shell->GetCurDir(u"FS1:")), u"FS1:");
  EXPECT_EQ(Shell->GetCurDir(u"FS7:"), nullptr);
  // The current directory decides the relative rows: Tools\a.txt becomes FS0:\EFI\Tools\a.txt,
  // while plain a.txt would be FS0:\EFI\a.txt, which does not exist. The fs0: row shows that case
  // does not matter.
  struct Row {
    const char16_t* Name;
    EFI_STATUS Expected;
  } Rows[] = {
      {u"Tools\\a.txt", EFI_SUCCESS},      {u"\\EFI\\Tools\\a.txt", EFI_SUCCESS},
      {u"fs0:\\efi\\tools\\a.txt", EFI_SUCCESS}, {u"FS1:b.txt", EFI_SUCCESS},
      {u"..\\EFI\\Tools\\a.txt", EFI_SUCCESS}, {u"a.txt", EFI_NOT_FOUND},
      {u"FS9:\\a.txt", EFI_NOT_FOUND},       {u"NUL", EFI_SUCCESS},
  };
  for (const Row& Case : Rows) {
    SHELL_FILE_HANDLE Handle = nullptr;
    EXPECT_EQ(Shell->OpenFileByName(Case.Name, &Handle, Read), Case.Expected) << Narrow(Case.Name);
    if (Case.Expected == EFI_SUCCESS) {
      EXPECT_EQ(Shell->CloseFile(Handle), EFI_SUCCESS);
    }
  }
  EXPECT_EQ(Fw.OpenFileHandles(), 0u);
  // Only the outer calls are the caller's.
  EXPECT_EQ(Fw.CallCount("File.Close"), 0u);
  // Six of the eight rows open successfully and each is closed once; the two failed opens leave
  // nothing to close.
  EXPECT_EQ(Fw.CallCount("Shell.CloseFile"), 6u);
}

TEST_F(SimShell, FileMembersAndInformationInPool) {
  SHELL_FILE_HANDLE Handle = nullptr;
  ASSERT_EQ(Shell->OpenFileByName(u"new.txt", &Handle, Create), EFI_SUCCESS);
  UINTN Size = 3;
  EXPECT_EQ(Shell->WriteFile(Handle, &Size, const_cast<char*>("xyz")), EFI_SUCCESS);
  UINT64 Length = 0;
  EXPECT_EQ(Shell->GetFileSize(Handle, &Length), EFI_SUCCESS);
  EXPECT_EQ(Length, 3u);
  EFI_FILE_INFO* Info = Shell->GetFileInfo(Handle);
  ASSERT_NE(Info, nullptr);
  EXPECT_TRUE(Fw.IsPoolBlock(Info));
  EXPECT_EQ(std::u16string(Info->FileName), u"new.txt");
  Info->Attribute = 0;
  EXPECT_EQ(Shell->SetFileInfo(Handle, Info), EFI_SUCCESS);
  EXPECT_EQ(Fw.BootServices()->FreePool(Info), EFI_SUCCESS);
  // Deleting also gives up the handle, so there is no CloseFile before Handle is reused below.
  EXPECT_EQ(Shell->DeleteFile(Handle), EFI_SUCCESS);
  EXPECT_FALSE(Fw.VolumeAt(0).Exists("EFI\\new.txt"));
  // The open on the next line still succeeds, so the allocation that fails is the one GetFileInfo
  // makes for its answer.
  Fw.FailAllocation(1);
  ASSERT_EQ(Shell->OpenFileByName(u"Tools", &Handle, Read), EFI_SUCCESS);
  EXPECT_EQ(Shell->GetFileInfo(Handle), nullptr);  // the shell had no pool
  EXPECT_EQ(Shell->CloseFile(Handle), EFI_SUCCESS);
  ASSERT_EQ(Shell->CreateFile(u"Made", EFI_FILE_DIRECTORY, &Handle), EFI_SUCCESS);
  EXPECT_EQ(Shell->CloseFile(Handle), EFI_SUCCESS);
  EXPECT_TRUE(Fw.VolumeAt(0).IsDirectory("EFI\\Made"));
}

TEST_F(SimShell, EnvironmentIsSharedAndUnsetGivesNull) {
  Fw.SetEnv(u"TZ", u"EST5EDT");
  EFI_SHELL_ENVIRONMENT2* Legacy =
      static_cast<EFI_SHELL_ENVIRONMENT2*>(Fw.InterfaceOn(nullptr, EFI_SHELL_ENVIRONMENT2_GUID));
  EXPECT_EQ(Legacy, nullptr);  // no such handle
  Legacy = &Fw.InstallLegacyEnvironment(nullptr).Protocol;
  EXPECT_EQ(std::u16string(Shell->GetEnv(u"TZ")), u"EST5EDT");
  EXPECT_EQ(std::u16string(Legacy->GetEnv(const_cast<CHAR16*>(u"TZ"))), u"EST5EDT");
  Fw.UnsetEnv(u"TZ");
  EXPECT_EQ(Shell->GetEnv(u"TZ"), nullptr);
  EXPECT_EQ(Legacy->GetEnv(const_cast<CHAR16*>(u"TZ")), nullptr);
}

TEST_F(SimShell, LegacyCurDirAndNameToPathGiveShellOwnedMemory) {
  auto& Legacy = Fw.InstallLegacyEnvironment(nullptr).Protocol;
  CHAR16* Dir = Legacy.CurDir(nullptr);
  ASSERT_NE(Dir, nullptr);
  // The legacy shell spells the mapping in lower case although it was set as FS0:, unlike
  // GetCurDir of the current shell.
  EXPECT_EQ(std::u16string(Dir), u"fs0:\\EFI");
  Fw.SetCurrentDirectory("fs1:\\");
  EXPECT_EQ(std::u16string(Legacy.CurDir(nullptr)), u"fs1:\\");
  EFI_DEVICE_PATH_PROTOCOL* Path = Legacy.NameToPath(const_cast<CHAR16*>(u"fs0:\\EFI\\Tools"));
  EXPECT_EQ(DescribeDevicePath(Path), "Acpi(0xA0341D0,0)/Pci(1,0)/HD(1)/File(EFI)/File(Tools)/End");
  // A bare name resolves against the current directory, now on the second volume, hence Pci(2,0)
  // instead of Pci(1,0).
  EXPECT_EQ(DescribeDevicePath(Legacy.NameToPath(const_cast<CHAR16*>(u"b.txt"))),
            "Acpi(0xA0341D0,0)/Pci(2,0)/HD(1)/File(b.txt)/End");
  EXPECT_EQ(Legacy.NameToPath(const_cast<CHAR16*>(u"zz9:\\x")), nullptr);
  Fw.Legacy().CurDirNull = true;
  EXPECT_EQ(Legacy.CurDir(nullptr), nullptr);
  EXPECT_TRUE(Fw.Leaks().empty());  // what the shell owns is no leak
  // Two CurDir strings and two NameToPath paths are still allocated; the unknown mapping and the
  // null CurDir add no block.
  EXPECT_EQ(Fw.Blocks().size(), 4u);
}

}  // namespace

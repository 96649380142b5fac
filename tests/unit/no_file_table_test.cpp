// Discovery that finds no complete pair of shell interfaces leaves the
// file-operation table empty: the operations by name and the C library above
// them fail cleanly (EFI_UNSUPPORTED, ENODEV) with no shell or file call and
// nothing left open, while the console pseudo-files, which need no table,
// keep working.
#include <gtest/gtest.h>

#include <string>

#include "simfw/simfw.h"

#include "host_compat.h"

#include "libc/descriptors.h"
#include "libc/errno.h"
#include "libc/streams.h"
#include "libc/runtime_block.h"
#include "product_fixture.h"
#include "shell/shell_files.h"
#include "time/local_zone.h"

namespace rt::testing {
namespace {

// One way for discovery to come up short. Install runs after the firmware is attached and before
// ShellConstructor; the lambdas capture nothing, so they convert to a plain function pointer.
struct Configuration {
  const char* Name;
  void (*Install)(sim::Firmware&);
  const char* VariableCall;  // the shell that GetShellVariable still reaches
};

// A null handle installs the protocol away from the image handle. In the last row both shells are
// present, and the expected variable call shows that the shell protocol is asked, not the legacy
// environment.
const Configuration Configurations[] = {
    {"ShellProtocolOnTheImageWithoutParameters",
     [](sim::Firmware& F) { F.InstallShellProtocol(F.ImageHandle()); }, "Shell.GetEnv"},
    {"ShellProtocolOnlyThroughLocateProtocol",
     [](sim::Firmware& F) { F.InstallShellProtocol(nullptr); }, "Shell.GetEnv"},
    {"SignedLegacyEnvironmentWithoutItsInterface",
     [](sim::Firmware& F) { F.InstallLegacyEnvironment(nullptr); }, "ShellEnv.GetEnv"},
    {"ShellProtocolBesideALegacyEnvironmentNeitherPairComplete",
     [](sim::Firmware& F) {
       F.InstallShellProtocol(nullptr);
       F.InstallLegacyEnvironment(nullptr);
     },
     "Shell.GetEnv"},
};

class NoFileTable : public ::testing::TestWithParam<Configuration> {
 protected:
  // The protocols must be in place before ShellConstructor looks for them. Its EFI_NOT_FOUND and
  // the unfilled table are the precondition of each case, hence ASSERT. The file and directory
  // exist, so a later failure cannot be put down to a missing name.
  void SetUp() override {
    ClearProductState();
    Fw.Attach();
    Disk.AddFile("file.txt", "text");
    Disk.AddDirectory("dir");
    Fw.SetCurrentDirectory("FS0:\\");
    GetParam().Install(Fw);
    ASSERT_EQ(ShellConstructor(Fw.ImageHandle(), Fw.SystemTable()), EFI_NOT_FOUND);
    ASSERT_FALSE(FileOpTableFilled());
  }

  // The release comes before the clearing, which resets ShellContext and the table, and the checks
  // come last so that they see what the release left behind.
  void TearDown() override {
    (void)ReleaseShell(Fw.ImageHandle());
    ClearProductState();
    EXPECT_EQ(Fw.OpenFileHandles(), 0u) << Fw.DumpCallLog();
    EXPECT_EQ(Fw.Problems(), "");
  }

  // Calls that reach a file: the shell's, the legacy shell's and the file protocol's.
  size_t FileCalls() const {
    // The counts are unsigned, so a sum of zero means that each of them is zero.
    return Fw.CallNames("Shell.").size() + Fw.CallNames("ShellEnv.").size() +
           Fw.CallNames("File.").size() + Fw.CallCount("OpenVolume") +
           Fw.CallCount("LocateDevicePath");
  }

  // Fw must be declared before Disk: members are initialised in declaration order, and Disk's
  // initialiser calls Fw.
  sim::Firmware Fw;
  sim::Volume& Disk = Fw.AddVolume();
};

TEST_P(NoFileTable, OperationsByNameCallNothing) {
  // Drops what discovery logged in SetUp, so the empty log checked below speaks for these
  // operations alone.
  Fw.ClearCallLog();
  const UINT64 ReadWriteCreate = EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE;
  struct Open {
    const char16_t* Name;
    UINT64 Mode;
    UINT64 Attributes;
  } Opens[] = {{u"file.txt", EFI_FILE_MODE_READ, 0},
               {u"new.txt", ReadWriteCreate, 0},
               {u"newdir", ReadWriteCreate, EFI_FILE_DIRECTORY}};
  for (const Open& Each : Opens) {
    SHELL_FILE_HANDLE Handle = nullptr;
    EXPECT_EQ(OpenByName(Each.Name, &Handle, Each.Mode, Each.Attributes), EFI_UNSUPPORTED);
    EXPECT_EQ(Handle, nullptr);
  }
  EXPECT_EQ(NameIsFile(u"file.txt"), EFI_UNSUPPORTED);
  EXPECT_EQ(NameIsFile(u"dir"), EFI_UNSUPPORTED) << "never mistaken for a directory";
  SHELL_FILE_HANDLE Handle = nullptr;
  EXPECT_EQ(CreateDirectory(u"newdir", &Handle), EFI_UNSUPPORTED);
  EXPECT_TRUE(Fw.CallLog().empty()) << Fw.DumpCallLog();

  // Shell variables need no table: the shell that was found still answers.
  Fw.SetEnv(u"TZ", u"UTC0");
  const CHAR16* Value = GetShellVariable(u"TZ");
  ASSERT_NE(Value, nullptr);
  EXPECT_EQ(std::u16string(Value), u"UTC0");
  // The log was empty just before, so the count of one belongs to this single lookup.
  EXPECT_EQ(Fw.CallCount(GetParam().VariableCall), 1u);
}

// A C-library program as RuntimeMain starts one: the standard streams on the
// consoles, then files by name.
TEST_P(NoFileTable, TheCLibraryFailsOnFilesAndKeepsItsConsoles) {
  // The block comes first: it holds the descriptor table that is counted at the end.
  ASSERT_TRUE(CreateRuntimeBlock());
  reset_streams_for_testing();
  reset_time_state_for_tests();
  Fw.AllowLeaksOfType(EfiLoaderData);  // the time-zone record, never freed
  ASSERT_EQ(freopen("stdin:", "r", stdin), stdin);
  ASSERT_EQ(freopen("stdout:", "w", stdout), stdout);
  ASSERT_EQ(freopen("stderr:", "w", stderr), stderr);
  Fw.ClearCallLog();

  // The flags would give different results on a working table: O_CREAT | O_EXCL on the existing
  // file.txt would be EEXIST, for example. ENODEV for each row shows that the missing table
  // decides first.
  const struct {
    const char* Name;
    int Flags;
  } Opens[] = {{"file.txt", O_RDONLY},          {"file.txt", O_RDWR},
               {"new.txt", O_WRONLY | O_CREAT}, {"file.txt", O_WRONLY | O_TRUNC},
               {"file.txt", O_CREAT | O_EXCL},  {"dir", O_RDONLY}};
  for (const auto& Each : Opens) {
    SCOPED_TRACE(std::string(Each.Name) + " flags " + std::to_string(Each.Flags));
    // Both values are reset each round, so one left by the previous open cannot satisfy the
    // checks.
    errno = 0;
    last_efi_status = EFI_SUCCESS;
    EXPECT_EQ(open(Each.Name, Each.Flags, 0644), -1);
    EXPECT_EQ(errno, ENODEV);
    EXPECT_EQ(last_efi_status, EFI_UNSUPPORTED);
  }
  for (const char* Mode : {"r", "w", "a", "r+", "rf"}) {
    SCOPED_TRACE(Mode);
    errno = 0;
    last_efi_status = EFI_SUCCESS;
    // freopen closes the old stream even when the new open fails, so stdout must be put back on
    // its console before the next mode and before the writes below.
    EXPECT_EQ(freopen("file.txt", Mode, stdout), nullptr);
    EXPECT_EQ(errno, ENODEV);
    EXPECT_EQ(last_efi_status, EFI_UNSUPPORTED);
    ASSERT_EQ(freopen("stdout:", "w", stdout), stdout) << "the console opens again";
  }
  CHAR16 Name[] = u"file.txt";
  errno = 0;
  EXPECT_EQ(delete_file_by_name(Name), -1);
  EXPECT_EQ(errno, ENODEV);
  EXPECT_EQ(last_efi_status, EFI_UNSUPPORTED);
  EXPECT_EQ(FileCalls(), 0u) << Fw.DumpCallLog();

  // The consoles need no table.
  EXPECT_EQ(write(stdout->file_number, "still here\n", 11), 11);
  EXPECT_EQ(write(stderr->file_number, "and here\n", 9), 9);
  int Console = open("stdout:", O_WRONLY);
  EXPECT_GE(Console, 0);
  EXPECT_EQ(close(Console), 0);
  EXPECT_EQ(Fw.ConOut().NarrowText(), "still here\r\n");
  EXPECT_EQ(Fw.StdErr().NarrowText(), "and here\r\n");

  size_t InUse = 0;
  // A zero type_and_mode marks a free slot. The extra console descriptor is closed by now, so a
  // fourth slot in use would be a leak from a failed open or freopen.
  for (const DescriptorSlot& Slot : runtime_block->descriptors) {
    if (Slot.type_and_mode != 0) ++InUse;
  }
  EXPECT_EQ(InUse, 3u) << "only the standard streams' descriptors";
  // The O_TRUNC open, the "w" reopening or the deletion would have changed this file had any of
  // them reached it.
  EXPECT_EQ(Disk.Contents("file.txt"), "text");
  EXPECT_FALSE(Disk.Exists("new.txt"));
  // Released only after the slots were read through it, and before TearDown looks for problems.
  ReleaseRuntimeBlock();
}

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Configurations, NoFileTable, ::testing::ValuesIn(Configurations),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
}  // namespace rt::testing

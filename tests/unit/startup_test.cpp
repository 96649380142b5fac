// The whole life of the image in-process: the library lists, the arguments,
// the runtime block, the standard streams, main and the status.
#include <gtest/gtest.h>

#include <string>

#include "product_fixture.h"
#include "simfw/simfw.h"

#include "host_compat.h"

#include "libc/streams.h"
#include "time/local_zone.h"

namespace rt {
namespace {

using sim::Narrow;

class StartupTest : public testing::ProductTest {
 protected:
  void SetUp() override {
    ProductTest::SetUp();
    reset_streams_for_testing();
    reset_time_state_for_tests();
    Fw.AddVolume();
    Fw.SetCurrentDirectory("FS0:\\EFI\\Tools");
  }

  std::string Shown() { return Fw.ConOut().NarrowText(); }
  size_t OpensOf(const EFI_GUID& Protocol) {
    size_t Count = 0;
    for (const sim::Call& Entry : Fw.Calls("OpenProtocol")) {
      if (Entry.HasGuid && sim::SameGuid(Entry.Guid, Protocol)) ++Count;
    }
    return Count;
  }
};

TEST_F(StartupTest, LegacyShellPrintsItsCurrentDirectory) {
  Fw.StartLegacyShell();
  EXPECT_EQ(sim::RunImageEntry(Fw), EFI_SUCCESS);
  EXPECT_EQ(Shown(), "fs0:\\EFI\\Tools");
  EXPECT_EQ(Fw.CallCount("ShellEnv.CurDir"), 1u);
}

// The current shell's answer ends its line as the shell's own cd does, so that
// the next prompt does not cover it; in one print.
TEST_F(StartupTest, CurrentShellPrintsItsCurrentDirectoryAsALine) {
  Fw.StartCurrentShell();
  EXPECT_EQ(sim::RunImageEntry(Fw), EFI_SUCCESS);
  EXPECT_EQ(Shown(), "FS0:\\EFI\\Tools\r\n");
  EXPECT_EQ(Fw.ConOut().Outputs.size(), 1u) << "one print";
  ASSERT_EQ(Fw.CallCount("Shell.GetCurDir"), 1u);
  EXPECT_EQ(Fw.Calls("Shell.GetCurDir")[0].Target, nullptr) << "no mapping name: the current one";
}

// Both argument sources on the image handle: the shell parameters are taken and
// the legacy interface is never asked for by the module entry.
TEST_F(StartupTest, ArgumentsComeFromTheShellParametersWhenBothExist) {
  Fw.InstallShellParameters(Fw.ImageHandle());
  Fw.InstallLegacyInterface(Fw.ImageHandle());
  Fw.InstallLegacyEnvironment(nullptr);
  Fw.SetArguments({u"pwd.efi", u"-x", u"ignored"});
  EXPECT_EQ(sim::RunImageEntry(Fw), EFI_SUCCESS);
  // Discovery opens each once; the module entry opens only the parameters.
  EXPECT_EQ(OpensOf(EFI_SHELL_PARAMETERS_PROTOCOL_GUID), 2u);
  EXPECT_EQ(OpensOf(EFI_SHELL_INTERFACE_GUID), 1u);
  EXPECT_EQ(Shown(), "fs0:\\EFI\\Tools") << "arguments change nothing";
}

// A stream that cannot be opened: one error line with the error number's text
// and the status behind it, the later streams not tried, main still run.
struct StreamFailure {
  const char* Name;
  void (*Break)(sim::Firmware&);
  const char* Line;
  size_t ConsoleSetUps;  // QueryMode calls: the output streams attempted
};

const StreamFailure StreamFailures[] = {
    {"NoConsoleInputForStdin", [](sim::Firmware& F) { F.RemoveConIn(); },
     "ERROR Initializing Standard IO: No such file or directory.\r\n    Not Found\r\n", 0},
    {"StdoutCannotLearnItsMode",
     [](sim::Firmware& F) { F.ConOut().QueryModeStatus = EFI_DEVICE_ERROR; },
     "ERROR Initializing Standard IO: Invalid argument.\r\n    Invalid Parameter\r\n", 1},
    {"StderrCannotLearnItsMode",
     [](sim::Firmware& F) { F.StdErr().QueryModeStatus = EFI_DEVICE_ERROR; },
     "ERROR Initializing Standard IO: Invalid argument.\r\n    Invalid Parameter\r\n", 2},
};

class StandardStreamFailure : public StartupTest,
                              public ::testing::WithParamInterface<StreamFailure> {};

TEST_P(StandardStreamFailure, PrintsOneLineAndStillRunsMain) {
  const StreamFailure& Case = GetParam();
  Fw.StartLegacyShell();
  Case.Break(Fw);
  EXPECT_EQ(sim::RunImageEntry(Fw), EFI_SUCCESS) << "main's result decides";
  EXPECT_EQ(Shown(), std::string(Case.Line) + "fs0:\\EFI\\Tools");
  EXPECT_EQ(Fw.CallCount("ConOut.QueryMode") + Fw.CallCount("StdErr.QueryMode"),
            Case.ConsoleSetUps)
      << "the streams after the failing one are not opened";
}

INSTANTIATE_TEST_SUITE_P(Cases, StandardStreamFailure, ::testing::ValuesIn(StreamFailures),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(StartupTest, NoPoolForTheRuntimeBlock) {
  Fw.StartLegacyShell();
  (void)RunConstructorList(Fw.ImageHandle(), Fw.SystemTable());
  Fw.FailAllocation(1, sim::Repeat::FromThenOn);
  EXPECT_EQ(ShellEntry(Fw.ImageHandle(), Fw.SystemTable()), EFI_UNSUPPORTED);
  RunDestructorList(Fw.ImageHandle());
  EXPECT_EQ(Shown(), "") << "no message";
  EXPECT_EQ(Fw.CallCount("ShellEnv.CurDir"), 0u) << "main does not run";
}

// main's result becomes the image status: with an argument source but neither
// shell environment, it cannot learn the directory and says so.
TEST_F(StartupTest, NoShellEnvironmentIsReportedAndFails) {
  Fw.InstallShellParameters(Fw.ImageHandle());
  EXPECT_EQ(sim::RunImageEntry(Fw), EFI_UNSUPPORTED);
  EXPECT_EQ(Shown(), "pwd: the current directory cannot be determined without a shell\r\n");
}

// A legacy environment without the signature is no legacy environment, even
// when the handle scan's sizing call answers what a conforming firmware never
// would: nothing is called through it, and the image says it has no shell.
TEST_F(StartupTest, AnUnsignedEnvironmentIsNeverCalled) {
  Fw.InstallLegacyEnvironment(Fw.ImageHandle(), false);
  Fw.InstallLegacyInterface(Fw.ImageHandle());
  for (EFI_STATUS Sizing : {EFI_SUCCESS, EFI_NOT_FOUND, EFI_DEVICE_ERROR}) {
    SCOPED_TRACE(sim::StatusName(Sizing));
    testing::ClearProductState();
    reset_streams_for_testing();
    Fw.Attach();
    Fw.ConOut().Clear();
    Fw.ClearCallLog();
    Fw.QueueOddAnswer("LocateHandle", Sizing, 0);
    EXPECT_EQ(sim::RunImageEntry(Fw), EFI_UNSUPPORTED);
    EXPECT_EQ(Shown(), "pwd: the current directory cannot be determined without a shell\r\n");
    EXPECT_EQ(Fw.CallNames("ShellEnv.").size(), 0u) << Fw.DumpCallLog();
  }
}

// An argument source installed without an interface (UEFI allows a null one)
// opens with success and null: it is no argument source, and the next one is
// taken, or none.
TEST_F(StartupTest, AnArgumentSourceInstalledAsNullIsNone) {
  Fw.InstallProtocol(Fw.ImageHandle(), EFI_SHELL_PARAMETERS_PROTOCOL_GUID, nullptr);
  EXPECT_EQ(sim::RunImageEntry(Fw), EFI_UNSUPPORTED);
  EXPECT_EQ(Shown(), "");
  EXPECT_EQ(Fw.CallCount("AllocatePool"), 0u) << "no runtime block";

  Fw.StartLegacyShell();
  testing::ClearProductState();
  Fw.Attach();
  EXPECT_EQ(sim::RunImageEntry(Fw), EFI_SUCCESS);
  EXPECT_EQ(Shown(), "fs0:\\EFI\\Tools") << "the legacy interface gave the arguments";
}

TEST_F(StartupTest, NoArgumentSourceRunsNothing) {
  EXPECT_EQ(sim::RunImageEntry(Fw), EFI_UNSUPPORTED);
  EXPECT_EQ(Shown(), "");
  EXPECT_EQ(Fw.CallCount("AllocatePool"), 0u) << "no runtime block";
}

// A directory longer than one console print is shown whole, in pieces that
// each fit; a shorter one in one print, with the current shell's CR LF when
// both fit, else the line end in a print of its own.
class LongDirectories : public StartupTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LongDirectories, AreShownWhole) {
  const bool Legacy = GetParam();
  Legacy ? Fw.StartLegacyShell() : Fw.StartCurrentShell();
  for (size_t Length : {1u, 318u, 319u, 320u, 321u, 640u, 641u, 1000u}) {
    SCOPED_TRACE(Length);
    std::u16string Directory = u"fs0:\\";
    for (size_t Index = Directory.size(); Index < Length; ++Index) {
      Directory += char16_t(u'a' + Index % 26);
    }
    (Legacy ? Fw.Legacy().CurDirAnswer : Fw.Shell().CurDirAnswer) = Directory;
    Fw.ConOut().Clear();
    testing::ClearProductState();
    reset_streams_for_testing();
    Fw.Attach();
    EXPECT_EQ(sim::RunImageEntry(Fw), EFI_SUCCESS);
    EXPECT_EQ(Fw.ConOut().Text, Legacy ? Directory : Directory + u"\r\n");
    size_t Pieces = (Length + 319) / 320;
    if (!Legacy) Pieces = Length + 2 <= 320 ? 1 : Pieces + 1;
    EXPECT_EQ(Fw.ConOut().Outputs.size(), Pieces);
  }
}

INSTANTIATE_TEST_SUITE_P(Shells, LongDirectories, ::testing::Values(false, true),
                         [](const auto& Info) {
                           return std::string(Info.param ? "LegacyShell" : "CurrentShell");
                         });

// Before a mapping is chosen (at the shell's first prompt) the shell has no
// current directory, and either generation answers null: one line says so,
// and the image fails instead of showing the engine's text for a null string.
class NoCurrentDirectory : public StartupTest, public ::testing::WithParamInterface<bool> {};

TEST_P(NoCurrentDirectory, IsOneLineAndAFailure) {
  const bool Legacy = GetParam();
  Legacy ? Fw.StartLegacyShell() : Fw.StartCurrentShell();
  Fw.ClearCurrentDirectory();
  EXPECT_EQ(sim::RunImageEntry(Fw), EFI_UNSUPPORTED);
  EXPECT_EQ(Shown(), "pwd: the shell has no current directory\r\n");
  EXPECT_EQ(Fw.ConOut().Outputs.size(), 1u) << "one print";
  EXPECT_EQ(Fw.CallCount(Legacy ? "ShellEnv.CurDir" : "Shell.GetCurDir"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Shells, NoCurrentDirectory, ::testing::Values(false, true),
                         [](const auto& Info) {
                           return std::string(Info.param ? "LegacyShell" : "CurrentShell");
                         });

}  // namespace
}  // namespace rt

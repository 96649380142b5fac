// The built IA32 image under the simulated shells: what the product prints and
// returns, and that it leaves every interface closed and no pool behind.
#include <gtest/gtest.h>

#include <string>

#include "tests/image/built_image.h"
#include "tests/simfw/simfw.h"

namespace pe {
namespace {

using namespace rt;

// Every interface opened on a handle was closed again by the destructor list.
void ExpectEverythingClosed(const sim::Firmware& Fw) {
  for (const EFI_GUID* Protocol :
       {&EFI_SHELL_PROTOCOL_GUID, &EFI_SHELL_PARAMETERS_PROTOCOL_GUID,
        &EFI_SHELL_ENVIRONMENT2_GUID, &EFI_SHELL_INTERFACE_GUID}) {
    // The call log supplies the handles, since only a successful open of this protocol leaves
    // something to close. A handle opened twice is checked twice, and a protocol never opened
    // passes without a check.
    for (const sim::Call& Open : Fw.Calls("OpenProtocol")) {
      if (Open.Status != EFI_SUCCESS || !sim::SameGuid(Open.Guid, *Protocol)) continue;
      EXPECT_EQ(Fw.OpenCount(const_cast<void*>(Open.Target), *Protocol), 0u)
          << sim::GuidName(*Protocol) << " still open\n"
          << Fw.DumpCallLog();
    }
  }
  EXPECT_EQ(Fw.Outstanding().Blocks, 0u);
  EXPECT_EQ(Fw.Problems(), "");
}

// Each letter follows from its position, so a lost or shifted character shows in a comparison. The
// root takes 5 units, so the first letter is 'a' + 5, an f, and after z at index 25 comes a again.
// A Length below 5 still gives the whole root.
std::u16string DirectoryOfLength(size_t Length) {
  std::u16string Directory = u"fs0:\\";
  while (Directory.size() < Length) Directory += char16_t(u'a' + Directory.size() % 26);
  return Directory;
}

// Name becomes part of the test's name, so it must be unique among the runs and hold only letters,
// digits and underscores.
struct LegacyRun {
  const char* Name;
  std::u16string Answer;  // what CurDir answers
  bool Null;
  std::vector<std::u16string> Arguments;
  std::u16string Shown;
};

class BuiltImageUnderLegacyShell : public ::testing::TestWithParam<LegacyRun> {};

TEST_P(BuiltImageUnderLegacyShell, PrintsTheDirectoryExactly) {
  const LegacyRun& Run = GetParam();
  sim::Firmware Fw;
  Fw.AddVolume();
  Fw.StartLegacyShell();
  Fw.SetArguments(Run.Arguments);
  if (Run.Null) {
    Fw.Legacy().CurDirNull = true;
  } else {
    Fw.Legacy().CurDirAnswer = Run.Answer;
  }
  // Starts as an error, so that the success expected below can only come from the image.
  EFI_STATUS Status = EFI_DEVICE_ERROR;
  ASSERT_TRUE(RunBuiltIa32Image(Fw, Status));
  EXPECT_EQ(Status, EFI_SUCCESS) << sim::StatusName(Status);
  EXPECT_EQ(Fw.ConOut().Text, Run.Shown) << "no line break, nothing cut";
  // One call must serve, however long the answer is.
  EXPECT_EQ(Fw.CallCount("ShellEnv.CurDir"), 1u);
  ExpectEverythingClosed(Fw);
}

// The texts of lengths 320 and 321 end in h (319 % 26 = 7) and i (320 % 26 = 8), so output cut to
// 320 characters would lack the final i.
INSTANTIATE_TEST_SUITE_P(
    Runs, BuiltImageUnderLegacyShell,
    ::testing::Values(
        LegacyRun{"Root", u"fs0:\\", false, {u"pwd.efi"}, u"fs0:\\"},
        LegacyRun{"Nested", u"fs0:\\EFI\\Tools", false, {u"pwd.efi"}, u"fs0:\\EFI\\Tools"},
        LegacyRun{"ArgumentsIgnored", u"fs0:\\EFI", false, {u"pwd.efi", u"-v", u"x y"},
                  u"fs0:\\EFI"},
        LegacyRun{"Length320", DirectoryOfLength(320), false, {u"pwd.efi"},
                  DirectoryOfLength(320)},
        LegacyRun{"Length321", DirectoryOfLength(321), false, {u"pwd.efi"},
                  DirectoryOfLength(321)},
        LegacyRun{"Length1000", DirectoryOfLength(1000), false, {u"pwd.efi"},
                  DirectoryOfLength(1000)}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Under the current shell the directory ends its line (CR LF) as the shell's
// own cd does, also when the line end no longer fits the directory's print.
struct CurrentRun {
  const char* Name;
  std::u16string Answer;  // what GetCurDir answers
  size_t Prints;
};

class BuiltImageUnderCurrentShell : public ::testing::TestWithParam<CurrentRun> {};

TEST_P(BuiltImageUnderCurrentShell, PrintsTheDirectoryAsALine) {
  const CurrentRun& Run = GetParam();
  sim::Firmware Fw;
  Fw.AddVolume();
  Fw.SetCurrentDirectory("FS0:\\EFI\\Tools");
  Fw.StartCurrentShell();
  Fw.Shell().CurDirAnswer = Run.Answer;
  EFI_STATUS Status = EFI_DEVICE_ERROR;
  ASSERT_TRUE(RunBuiltIa32Image(Fw, Status));
  EXPECT_EQ(Status, EFI_SUCCESS) << sim::StatusName(Status);
  EXPECT_EQ(Fw.ConOut().Text, Run.Answer + u"\r\n");
  EXPECT_EQ(Fw.ConOut().Outputs.size(), Run.Prints);
  EXPECT_EQ(Fw.CallCount("ShellEnv.CurDir"), 0u) << "the legacy environment is never looked for";
  ExpectEverythingClosed(Fw);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, BuiltImageUnderCurrentShell,
    ::testing::Values(CurrentRun{"Nested", u"FS0:\\EFI\\Tools", 1},
                      CurrentRun{"Length318", DirectoryOfLength(318), 1},
                      CurrentRun{"Length319", DirectoryOfLength(319), 2},
                      CurrentRun{"Length1000", DirectoryOfLength(1000), 5}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The shell before any mapping is chosen: no current directory under either
// generation, which the image says in one line and reports as a failure.
TEST(BuiltImageWithoutCurrentDirectory, SaysSoAndFails) {
  for (bool Legacy : {false, true}) {
    SCOPED_TRACE(Legacy ? "legacy shell" : "current shell");
    // A new firmware for each generation, so that the call counts start afresh.
    sim::Firmware Fw;
    Fw.AddVolume();
    Legacy ? Fw.StartLegacyShell() : Fw.StartCurrentShell();
    Fw.ClearCurrentDirectory();
    // Starts as success, the opposite of what is expected, so a status that was never stored fails
    // the test.
    EFI_STATUS Status = EFI_SUCCESS;
    ASSERT_TRUE(RunBuiltIa32Image(Fw, Status));
    EXPECT_EQ(Status, EFI_UNSUPPORTED) << sim::StatusName(Status);
    EXPECT_EQ(Fw.ConOut().NarrowText(), "pwd: the shell has no current directory\r\n");
    EXPECT_EQ(Fw.CallCount(Legacy ? "ShellEnv.CurDir" : "Shell.GetCurDir"), 1u);
    ExpectEverythingClosed(Fw);
  }
}

// No shell is started: only the shell parameters are installed, on the image's own handle, and
// they must not pass for a shell. The status equals that of a missing directory, so the message
// alone tells the two failures apart.
TEST(BuiltImageWithoutShellEnvironment, SaysSoAndFails) {
  sim::Firmware Fw;
  Fw.InstallShellParameters(Fw.ImageHandle());
  EFI_STATUS Status = EFI_SUCCESS;
  ASSERT_TRUE(RunBuiltIa32Image(Fw, Status));
  EXPECT_EQ(Status, EFI_UNSUPPORTED) << sim::StatusName(Status);
  EXPECT_EQ(Fw.ConOut().NarrowText(),
            "pwd: the current directory cannot be determined without a shell\r\n");
  ExpectEverythingClosed(Fw);
}

}  // namespace
}  // namespace pe

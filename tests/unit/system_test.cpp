// system under both shell generations: the line as written, the command's end
// as a wait status, and the program's directory and variables handed to the
// current shell for the command and taken back.
#include <string>
#include <vector>

#include "libc_fixture.h"
#include "libc/error_pair.h"
#include "libc/locale/locale.h"
#include "libc/stdlib/environment.h"
#include "libc/stdlib/getenv.h"
#include "libc/stdlib/system.h"
#include "libc/unistd/chdir.h"

namespace rt {
namespace {

using testing_support::CurrentShellLibcTest;
using testing_support::LibcTest;
using testing_support::ShellKind;
using testing_support::ShellKindName;

constexpr std::u16string_view Quiet = u"-nomap -noversion -nostartup ";

int ExitOf(int Status) { return (Status >> 8) & 0xFF; }

class SystemTest : public LibcTest {
 protected:
  void SetUp() override {
    LibcTest::SetUp();
    Vol->AddDirectory("EFI\\Tools\\sub");
    Fw.SetCurrentDirectory("FS0:\\EFI\\Tools");
  }
  void TearDown() override {
    reset_environment_for_testing();
    reset_program_directory_for_testing();
    (void)setlocale(LC_ALL, "C");
    LibcTest::TearDown();
  }
  // The line as the shell got it, without the current shell's options.
  std::u16string LastLine() {
    const auto& Ran = Fw.Commands().Executed;
    if (Ran.empty()) return u"<none>";
    std::u16string Line = Ran.back().Line;
    if (!Legacy()) {
      EXPECT_EQ(Line.substr(0, Quiet.size()), Quiet);
      Line = Line.substr(Quiet.size());
    }
    return Line;
  }
};

TEST_P(SystemTest, StatusesAsWaitStatuses) {
  auto& Status = Fw.Commands().Status;
  Status[u"fails"] = EFI_NOT_FOUND;
  Status[u"exits"] = EfiErrorCode(42);
  Status[u"bare"] = 42;  // a 64-bit shell gives a program's exit value without the error bit
  Status[u"warns"] = EFI_WARN_DELETE_FAILURE;
  Status[u"big"] = EfiErrorCode(0x30000);
  Status[u"odd"] = 0x622C8C4;  // what the shell leaves for a command it does not find
  Status[u"aborts"] = EFI_ABORTED;
  struct Case {
    const char* Line;
    int Exit;
  };
  const Case Cases[] = {
      {"echo hello  \"two words\" %path% > out.txt", 0},
      {"fails nothing", 14},
      {"exits", 42},
      {"bare", 42},
      {"warns", 2},
      {"big", 127},
      {"odd", 127},
      {"aborts", 21},
  };
  for (const Case& C : Cases) {
    const int Result = system(C.Line);
    EXPECT_EQ(Result & 0x7F, 0) << C.Line;
    EXPECT_EQ(ExitOf(Result), C.Exit) << C.Line;
    EXPECT_EQ(LastLine(), sim::Widen(C.Line));
  }
  // A command the shell does not find: the current shell leaves its status
  // unset, the legacy one gives EFI_NOT_FOUND as the command's.
  EXPECT_EQ(system("nosuch"), (Legacy() ? 14 : 127) << 8);
  EXPECT_NE(system(nullptr), 0);
  if (Legacy()) return;
  // The current shell's Execute refusing the line itself.
  Fw.Shell().ExecuteAnswer = EFI_OUT_OF_RESOURCES;
  errno = 0;
  EXPECT_EQ(system("echo"), -1);
  EXPECT_EQ(errno, ENOMEM);
  EXPECT_EQ(last_efi_status, EFI_OUT_OF_RESOURCES);
}

TEST_P(SystemTest, TheLineFollowsTheLocale) {
  EXPECT_EQ(system("echo caf\xE9"), 0);
  EXPECT_EQ(LastLine(), u"echo caf\u00E9");
  ASSERT_NE(setlocale(LC_ALL, "C.UTF-8"), nullptr);
  EXPECT_EQ(system("echo caf\xC3\xA9"), 0);
  EXPECT_EQ(LastLine(), u"echo caf\u00E9");
  const size_t Ran = Fw.Commands().Executed.size();
  errno = 0;
  EXPECT_EQ(system("echo \xC3"), -1);
  EXPECT_EQ(errno, EILSEQ);
  EXPECT_EQ(Fw.Commands().Executed.size(), Ran);
}

TEST_P(SystemTest, TheProgramsDirectoryAndVariables) {
  Fw.SetEnv(u"keep", u"shell");
  Fw.SetEnv(u"gone", u"shell");
  ASSERT_EQ(setenv("NEW", "program", 1), 0);
  ASSERT_EQ(setenv("keep", "changed", 1), 0);
  ASSERT_EQ(unsetenv("gone"), 0);
  ASSERT_EQ(chdir("sub"), 0);
  ASSERT_EQ(system("echo"), 0);
  const sim::ExecutedCommand& Ran = Fw.Commands().Executed.back();
  auto Seen = [&](std::u16string_view Name) -> std::u16string {
    for (auto& [Key, Value] : Ran.Env) {
      if (Key == Name) return Value;
    }
    return u"<unset>";
  };
  if (Legacy()) {
    // The legacy shell can be given neither: it runs the line in its own.
    EXPECT_EQ(Ran.Directory, u"FS0:\\EFI\\Tools");
    EXPECT_EQ(Seen(u"keep"), u"shell");
    EXPECT_EQ(Seen(u"NEW"), u"<unset>");
  } else {
    EXPECT_EQ(Ran.Directory, u"FS0:\\EFI\\Tools\\sub");
    EXPECT_EQ(Seen(u"keep"), u"changed");
    EXPECT_EQ(Seen(u"gone"), u"<unset>");
    EXPECT_EQ(Seen(u"NEW"), u"program");
  }
  // Afterwards the shell holds what it held.
  EXPECT_EQ(Fw.CurrentDirectory(), u"FS0:\\EFI\\Tools");
  reset_environment_for_testing();
  EXPECT_EQ(std::string(getenv("keep")), "shell");
  EXPECT_EQ(std::string(getenv("gone")), "shell");
  EXPECT_EQ(getenv("NEW"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(BothShells, SystemTest,
                         ::testing::Values(ShellKind::Current, ShellKind::Legacy), ShellKindName);

// Every failure of the current shell's calls around the command.
class SystemFailureTest : public CurrentShellLibcTest {
 protected:
  void SetUp() override {
    CurrentShellLibcTest::SetUp();
    Vol->AddDirectory("sub");
    Fw.SetEnv(u"keep", u"shell");
    ASSERT_EQ(setenv("keep", "changed", 1), 0);
    ASSERT_EQ(setenv("NEW", "program", 1), 0);
    ASSERT_EQ(chdir("sub"), 0);
  }
  void TearDown() override {
    reset_environment_for_testing();
    reset_program_directory_for_testing();
    CurrentShellLibcTest::TearDown();
  }
  void ExpectShellAsItWas() {
    EXPECT_EQ(Fw.CurrentDirectory(), u"FS0:");
    reset_environment_for_testing();
    EXPECT_EQ(std::string(getenv("keep")), "shell");
    EXPECT_EQ(getenv("NEW"), nullptr);
  }
};

TEST_F(SystemFailureTest, EachCallFailingInTurn) {
  struct Case {
    const char* Call;
    size_t Nth;
    bool Ran;  // the command ran before the failure
  };
  const Case Cases[] = {
      {"Shell.SetEnv", 1, false},  {"Shell.SetEnv", 2, false},   {"Shell.SetCurDir", 1, false},
      {"Shell.Execute", 1, false}, {"Shell.SetCurDir", 2, true}, {"Shell.SetEnv", 3, true},
      {"Shell.SetEnv", 4, true},   {"Shell.GetCurDir", 1, false},
  };
  for (const Case& C : Cases) {
    const size_t Before = Fw.Commands().Executed.size();
    Fw.FailCall(C.Call, C.Nth, EFI_DEVICE_ERROR);
    errno = 0;
    clear_error_pair();
    EXPECT_EQ(system("echo"), -1) << C.Call << " " << C.Nth;
    // No directory to take back is the library's own refusal.
    const bool NoDirectory = std::string(C.Call) == "Shell.GetCurDir";
    EXPECT_EQ(errno, NoDirectory ? ENOENT : EIO);
    EXPECT_EQ(last_efi_status, NoDirectory ? EFI_SUCCESS : EFI_DEVICE_ERROR);
    EXPECT_EQ(Fw.Commands().Executed.size(), Before + (C.Ran ? 1 : 0)) << C.Call << " " << C.Nth;
    Fw.ClearCallFailures();
    // What was handed is back, but for what the firmware refused to take back.
    const bool DirectoryKept = std::string(C.Call) == "Shell.SetCurDir" && C.Ran;
    EXPECT_EQ(Fw.CurrentDirectory(), DirectoryKept ? u"FS0:\\sub" : u"FS0:") << C.Call << C.Nth;
    const CHAR16* Keep = Fw.Shell().Protocol.GetEnv(u"keep");
    ASSERT_NE(Keep, nullptr);
    EXPECT_EQ(sim::Narrow(Keep), C.Ran && C.Nth == 4 ? "changed" : "shell") << C.Call << C.Nth;
    const CHAR16* New = Fw.Shell().Protocol.GetEnv(u"NEW");
    EXPECT_EQ(New != nullptr, C.Ran && C.Nth == 3) << C.Call << " " << C.Nth;
    Fw.SetCurrentDirectory("FS0:\\");
    Fw.SetEnv(u"keep", u"shell");
    Fw.UnsetEnv(u"NEW");
  }
  EXPECT_EQ(system("echo"), 0) << "a later run hands and takes back again";
  ExpectShellAsItWas();
}

TEST_F(SystemFailureTest, NoPoolOnTheWay) {
  for (size_t Nth = 1; Nth <= 8; ++Nth) {
    Fw.FailAllocation(Nth);
    const int Result = system("echo");
    Fw.ClearAllocationFailures();
    EXPECT_TRUE(Result == 0 || (Result == -1 && errno == ENOMEM)) << Nth << ": " << Result;
    EXPECT_EQ(Fw.CurrentDirectory(), u"FS0:") << Nth;
    EXPECT_EQ(sim::Narrow(Fw.Shell().Protocol.GetEnv(u"keep")), "shell") << Nth;
  }
  ExpectShellAsItWas();
}

TEST_F(SystemFailureTest, NoShellToRunIt) {
  Fw.Shell().Protocol.Execute = nullptr;
  EXPECT_EQ(system(nullptr), 0);
  EXPECT_EQ(system("echo"), 127 << 8);
  EXPECT_TRUE(Fw.Commands().Executed.empty());
  ExpectShellAsItWas();
}

}  // namespace
}  // namespace rt

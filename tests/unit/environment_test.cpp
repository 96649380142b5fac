// setenv, unsetenv and putenv beside getenv under both shell generations: the
// program's settings stand before the shell's variables and never change them.
#include <cstring>
#include <string>

#include "libc_fixture.h"
#include "libc/stdlib/environment.h"
#include "libc/stdlib/getenv.h"

namespace rt {
namespace {

using testing_support::LibcTest;
using testing_support::ShellKind;
using testing_support::ShellKindName;

// Runs setenv, unsetenv and putenv against the simulated shell and reads each result back through
// getenv, which also sees the variables Fw.SetEnv put in the shell. The program's settings are
// state shared by these calls and outlast a single test body, so TearDown resets them before the
// base fixture goes; otherwise one test's names could show up in the next. The suite runs once for
// each shell generation, with the same expectations for both.
class EnvironmentTest : public LibcTest {
 protected:
  void TearDown() override {
    reset_environment_for_testing();
    LibcTest::TearDown();
  }
  // A null pointer becomes the text "<null>", so an unset name and a name set to the empty string
  // give different results to compare.
  std::string Get(const char* Name) {
    const char* Value = getenv(Name);
    return Value == nullptr ? "<null>" : Value;
  }
  size_t ShellSetCalls() const { return Fw.CallCount("Shell.SetEnv"); }
};

TEST_P(EnvironmentTest, SettingsStandBeforeTheShellsVariables) {
  Fw.SetEnv(u"path", u"fs0:\\efi");
  Fw.SetEnv(u"kept", u"shell");
  struct Step {
    const char* Call;  // "set NAME VALUE OVERWRITE", "unset NAME"
    const char* Name;
    const char* Value;
    int Overwrite;
    const char* Seen;  // getenv(Name) afterwards
  };
  // The rows share one environment and run in order. FRESH stays "one" in the second row because
  // overwrite is 0, while the last set of path takes effect with overwrite 0 because the row
  // before it unset the name.
  const Step Steps[] = {
      {"set", "FRESH", "one", 1, "one"},
      {"set", "FRESH", "two", 0, "one"},  // kept: it is set
      {"set", "FRESH", "three", 1, "three"},
      {"set", "kept", "program", 0, "shell"},  // the shell's counts as set
      {"set", "PATH", "mine", 1, "mine"},      // names compare as the shell's do
      {"unset", "Path", nullptr, 0, "<null>"},
      {"set", "path", "", 0, ""},  // unset again, so overwrite 0 sets it
      {"unset", "NEVER", nullptr, 0, "<null>"},
  };
  for (const Step& S : Steps) {
    const int Result =
        std::strcmp(S.Call, "set") == 0 ? setenv(S.Name, S.Value, S.Overwrite) : unsetenv(S.Name);
    EXPECT_EQ(Result, 0) << S.Call << " " << S.Name;
    EXPECT_EQ(Get(S.Name), S.Seen) << S.Call << " " << S.Name;
  }
  EXPECT_EQ(Get("kept"), "shell");
  EXPECT_EQ(ShellSetCalls(), 0u);
  // The shell still holds its own: nothing outlives the program.
  reset_environment_for_testing();
  // Unsetting had only hidden the shell's variable, so the reset brings its value back into view.
  EXPECT_EQ(Get("PATH"), "fs0:\\efi");
  EXPECT_EQ(Get("FRESH"), "<null>");
}

TEST_P(EnvironmentTest, PutenvKeepsTheCallersString) {
  char Text[] = "COLOR=red";
  ASSERT_EQ(putenv(Text), 0);
  // Compares pointers, not text: "COLOR=" is six characters, so the value must be Text + 6 inside
  // the caller's own array.
  EXPECT_EQ(getenv("COLOR"), Text + 6);
  // Three bytes replace three, so the terminator stays in place, and getenv must show the change
  // without another putenv.
  std::memcpy(Text + 6, "tan", 3);
  EXPECT_EQ(Get("COLOR"), "tan");
  // setenv replaces the string with a copy of its own; the caller's is untouched.
  ASSERT_EQ(setenv("COLOR", "blue", 1), 0);
  EXPECT_EQ(Get("COLOR"), "blue");
  EXPECT_STREQ(Text, "COLOR=tan");
  char Again[] = "COLOR=green";
  ASSERT_EQ(putenv(Again), 0);
  EXPECT_EQ(Get("COLOR"), "green");
  char Empty[] = "E=";
  ASSERT_EQ(putenv(Empty), 0);
  EXPECT_EQ(Get("E"), "");
}

TEST_P(EnvironmentTest, RefusedNames) {
  const std::string Long(256, 'N');
  const std::string Longest(255, 'N');
  // Covers an empty name, names with an equals sign, bytes that are not valid UTF-8, and a name
  // one character over the 255 accepted below.
  const char* const Refused[] = {"", "A=B", "=", "\xC3", "\xED\xA0\x80", Long.c_str()};
  for (const char* Name : Refused) {
    errno = 0;
    EXPECT_EQ(setenv(Name, "v", 1), -1) << Name;
    EXPECT_EQ(errno, EINVAL);
    errno = 0;
    EXPECT_EQ(unsetenv(Name), -1) << Name;
    EXPECT_EQ(errno, EINVAL);
  }
  errno = 0;
  EXPECT_EQ(setenv(nullptr, "v", 1), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(unsetenv(nullptr), -1);
  char NoEquals[] = "NAME";
  char NoName[] = "=value";
  for (char* String : {NoEquals, NoName, static_cast<char*>(nullptr)}) {
    errno = 0;
    EXPECT_EQ(putenv(String), -1);
    EXPECT_EQ(errno, EINVAL);
  }
  EXPECT_EQ(Get("NAME"), "<null>");
  EXPECT_EQ(setenv(Longest.c_str(), "fits", 1), 0);
  EXPECT_EQ(Get(Longest.c_str()), "fits");
}

TEST_P(EnvironmentTest, NoPoolIsEnomemAndChangesNothing) {
  ASSERT_EQ(setenv("A", "old", 1), 0);
  // Replacing an existing value gets by with one allocation: failing the first keeps "old", while
  // a failure set for the second is never reached and the call succeeds.
  for (size_t Nth = 1; Nth <= 2; ++Nth) {
    Fw.FailAllocation(Nth);
    errno = 0;
    EXPECT_EQ(setenv("A", "new", 1), Nth == 1 ? -1 : 0) << Nth;
    EXPECT_EQ(Get("A"), Nth == 1 ? "old" : "new");
    Fw.ClearAllocationFailures();
  }
  Fw.FailAllocation(2);
  errno = 0;
  EXPECT_EQ(setenv("B", "new", 1), -1) << "the copy made, the record not";
  EXPECT_EQ(errno, ENOMEM);
  EXPECT_EQ(Get("B"), "<null>");
  Fw.ClearAllocationFailures();
  char Text[] = "C=1";
  Fw.FailAllocation(1);
  EXPECT_EQ(putenv(Text), -1);
  EXPECT_EQ(errno, ENOMEM);
  Fw.ClearAllocationFailures();
  EXPECT_EQ(Get("C"), "<null>");
}

INSTANTIATE_TEST_SUITE_P(BothShells, EnvironmentTest,
                         ::testing::Values(ShellKind::Current, ShellKind::Legacy), ShellKindName);

}  // namespace
}  // namespace rt

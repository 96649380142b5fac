// chdir under both shell generations and FAT drivers: getcwd and every
// relative name follow the program's directory, the shell keeps its own.
#include <cctype>
#include <string>

#include "libc_fixture.h"
#include "libc/locale/locale.h"
#include "libc/open.h"
#include "libc/unistd/chdir.h"
#include "libc/unistd/file_names.h"
#include "libc/unistd/getcwd.h"

namespace rt {
namespace {

using testing_support::AllShellsAndDrivers;
using testing_support::ShellAndDriverName;
using testing_support::ShellAndDriverTest;

class ChdirTest : public ShellAndDriverTest {
 protected:
  void SetUp() override {
    ShellAndDriverTest::SetUp();
    Vol->AddDirectory("EFI\\Tools\\sub");
    Vol->AddDirectory("data");
    Vol->AddFile("EFI\\Tools\\sub\\inner.txt", "inner");
    Vol->AddFile("EFI\\Tools\\tool.txt", "tool");
    Vol->AddFile("top.txt", "top");
    Fw.SetCurrentDirectory("FS0:\\EFI\\Tools");
  }
  void TearDown() override {
    reset_program_directory_for_testing();
    (void)setlocale(LC_ALL, "C");
    ShellAndDriverTest::TearDown();
  }
  std::string Cwd() {
    char Buffer[600];
    return getcwd(Buffer, sizeof Buffer) != nullptr ? Buffer : "<failed>";
  }
  // The whole content of a file opened by that name, or "<errno N>".
  std::string Read(const char* Name) {
    errno = 0;
    const int Fd = open(Name, O_RDONLY);
    if (Fd < 0) return "<errno " + std::to_string(errno) + ">";
    char Buffer[64];
    const ssize_t Got = read(Fd, Buffer, sizeof Buffer);
    EXPECT_EQ(close(Fd), 0);
    return Got < 0 ? "<read failed>" : std::string(Buffer, size_t(Got));
  }
  static std::string Folded(std::string Name) {
    for (size_t Index = 0; Index < 4 && Index < Name.size(); ++Index) {
      Name[Index] = char(std::tolower(static_cast<unsigned char>(Name[Index])));
    }
    return Name;
  }
  std::string Root() const { return Legacy() ? "fs0:" : "FS0:"; }
};

TEST_P(ChdirTest, NamesFollowTheProgramsDirectory) {
  struct Step {
    const char* Path;
    const char* Cwd;  // below the mapping, as getcwd gives it
    const char* Relative;
    const char* Content;
  };
  const Step Steps[] = {
      {"sub", "\\EFI\\Tools\\sub", "inner.txt", "inner"},
      {"..", "\\EFI\\Tools", "sub/inner.txt", "inner"},
      {"./sub/../..", "\\EFI", "Tools\\tool.txt", "tool"},
      {"\\data", "\\data", "..\\top.txt", "top"},
      {"/EFI//Tools/", "\\EFI\\Tools", "\\top.txt", "top"},
      {"fs0:\\", "\\", "top.txt", "top"},
      {"..", "\\", "EFI\\Tools\\tool.txt", "tool"},  // ".." at the root stays there
      {"FS0:EFI", "\\EFI", "Tools/sub/inner.txt", "inner"},
      {"fs0:", "\\EFI", "fs0:Tools\\tool.txt", "tool"},  // a mapping alone: its directory
  };
  for (const Step& S : Steps) {
    ASSERT_EQ(chdir(S.Path), 0) << S.Path << " errno " << errno;
    // The mapping as the shell or the name gave it, whichever case.
    EXPECT_EQ(Folded(Cwd()), std::string("fs0:") + S.Cwd) << S.Path;
    EXPECT_EQ(Read(S.Relative), S.Content) << S.Path << " then " << S.Relative;
  }
  // The shell's own directory never moved.
  EXPECT_EQ(Fw.CurrentDirectory(), u"FS0:\\EFI\\Tools");
  EXPECT_EQ(Fw.CallCount("Shell.SetCurDir"), 0u);
}

TEST_P(ChdirTest, EveryNameCallFollowsIt) {
  ASSERT_EQ(chdir("sub"), 0);
  const int Fd = open("made.txt", O_WRONLY | O_CREAT, 0666);
  ASSERT_GE(Fd, 0);
  EXPECT_EQ(close(Fd), 0);
  EXPECT_TRUE(Vol->Exists("EFI\\Tools\\sub\\made.txt"));
  EXPECT_EQ(access("made.txt", R_OK), 0);
  EXPECT_EQ(unlink("made.txt"), 0);
  EXPECT_FALSE(Vol->Exists("EFI\\Tools\\sub\\made.txt"));
  // A name that ends in a separator still names a directory only.
  errno = 0;
  EXPECT_EQ(open("inner.txt\\", O_RDONLY), -1);
  EXPECT_EQ(errno, ENOTDIR);
  Vol->AddDirectory("EFI\\Tools\\sub\\deeper");
  const int Directory = open("deeper/", O_RDONLY);
  EXPECT_GE(Directory, 0);
  if (Directory >= 0) EXPECT_EQ(close(Directory), 0);
  // Names of the console and the shell's own stay as they are.
  const int Out = open("stdout:", O_WRONLY);
  EXPECT_GE(Out, 0);
  if (Out >= 0) EXPECT_EQ(close(Out), 0);
}

TEST_P(ChdirTest, FailuresLeaveTheDirectory) {
  struct Case {
    const char* Path;
    int Errno;
  };
  const std::string Long(600, 'a');
  const Case Cases[] = {
      {"", ENOENT},
      {"missing", ENOENT},
      {"tool.txt", ENOTDIR},
      {"tool.txt\\below", ENOTDIR},
      {"sub\\missing\\deeper", ENOENT},
      {Long.c_str(), ENAMETOOLONG},
  };
  ASSERT_EQ(chdir("sub"), 0);
  ASSERT_EQ(chdir(".."), 0);
  for (const Case& C : Cases) {
    errno = 0;
    EXPECT_EQ(chdir(C.Path), -1) << C.Path;
    EXPECT_EQ(errno, C.Errno) << C.Path;
    EXPECT_EQ(Cwd(), Root() + "\\EFI\\Tools") << C.Path;
  }
  errno = 0;
  EXPECT_EQ(chdir(nullptr), -1);
  EXPECT_EQ(errno, ENOENT);
  // A firmware that refuses the open: its status and number.
  Fw.FailCall(Legacy() ? "File.Open" : "Shell.OpenFileByName", 1, EFI_ACCESS_DENIED);
  errno = 0;
  EXPECT_EQ(chdir("sub"), -1);
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(last_efi_status, EFI_ACCESS_DENIED);
  EXPECT_EQ(Cwd(), Root() + "\\EFI\\Tools");
  // A mapping the shell does not know: the legacy one cannot make a path of
  // it, which open too reports as EIO.
  errno = 0;
  EXPECT_EQ(chdir("fs9:\\"), -1);
  EXPECT_EQ(errno, Legacy() ? EIO : ENOENT);
  // No pool at each allocation of a first chdir in turn, the directory's
  // record among them.
  bool RecordFailed = false;
  for (size_t Nth = 1;; ++Nth) {
    reset_program_directory_for_testing();
    Fw.FailAllocation(Nth);
    errno = 0;
    const int Result = chdir("sub");
    Fw.ClearAllocationFailures();
    if (Result == 0) break;
    ASSERT_LT(Nth, 20u);
    EXPECT_NE(errno, 0) << Nth;
    RecordFailed = RecordFailed || errno == ENOMEM;
    EXPECT_EQ(Cwd(), Root() + "\\EFI\\Tools") << Nth;
  }
  EXPECT_TRUE(RecordFailed);
  EXPECT_EQ(Cwd(), Root() + "\\EFI\\Tools\\sub");
}

TEST_P(ChdirTest, NamesWidenAsTheLocaleSays) {
  // The volume's names are one byte a character: U+00E9.
  Vol->AddDirectory("EFI\\Tools\\caf\xE9");
  Vol->AddFile("EFI\\Tools\\caf\xE9\\n.txt", "utf8");
  ASSERT_NE(setlocale(LC_ALL, "C.UTF-8"), nullptr);
  if (UBoot()) {
    // U-Boot's driver does not find a name beyond ASCII that another system wrote.
    EXPECT_EQ(chdir("caf\xC3\xA9"), -1);
    EXPECT_EQ(errno, ENOENT);
    return;
  }
  ASSERT_EQ(chdir("caf\xC3\xA9"), 0);
  EXPECT_EQ(Cwd(), Root() + "\\EFI\\Tools\\caf\xC3\xA9");
  EXPECT_EQ(Read("n.txt"), "utf8");
  errno = 0;
  EXPECT_EQ(chdir("\xC3"), -1);
  EXPECT_EQ(errno, EINVAL);
  // Back in "C" the relative names still follow the directory.
  ASSERT_NE(setlocale(LC_ALL, "C"), nullptr);
  EXPECT_EQ(Read("n.txt"), "utf8");
  EXPECT_EQ(Read("\xE9"), "<errno 2>");
}

TEST_P(ChdirTest, NoShellDirectoryToStartFrom) {
  Fw.ClearCurrentDirectory();
  errno = 0;
  EXPECT_EQ(chdir("sub"), -1);
  EXPECT_EQ(errno, ENOENT);
  ASSERT_EQ(chdir("fs0:\\EFI"), 0);
  EXPECT_EQ(Cwd(), "fs0:\\EFI");
  EXPECT_EQ(Read("Tools\\tool.txt"), "tool");
}

INSTANTIATE_TEST_SUITE_P(BothShellsBothDrivers, ChdirTest, AllShellsAndDrivers(),
                         ShellAndDriverName);

}  // namespace
}  // namespace rt

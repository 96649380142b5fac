// getcwd under both shell generations: the directory as each shell names it,
// a bare mapping given its root, and the failures.
#include <string>

#include "libc_fixture.h"
#include "libc/locale/locale.h"
#include "libc/stdlib/malloc.h"
#include "libc/unistd/getcwd.h"

namespace rt {
namespace {

using testing_support::LibcTest;
using testing_support::ShellKind;
using testing_support::ShellKindName;

class GetcwdTest : public LibcTest {
 protected:
  // A failed ASSERT leaves the test body at once and skips its own setlocale, so the locale is
  // given back here, before the base class takes the fixture down.
  void TearDown() override {
    (void)setlocale(LC_ALL, "C");
    LibcTest::TearDown();
  }
};

TEST_P(GetcwdTest, NamesTheShellsDirectoryWithItsRoot) {
  struct Case {
    const char* Directory;
    const char* Current;  // as getcwd gives it under each shell
    const char* Legacy;
  };
  const Case Cases[] = {
      {"FS0:\\", "FS0:\\", "fs0:\\"},
      {"FS0:\\EFI\\Tools", "FS0:\\EFI\\Tools", "fs0:\\EFI\\Tools"},
  };
  char Buffer[64];
  for (const Case& C : Cases) {
    Fw.SetCurrentDirectory(C.Directory);
    const std::string Expected = Legacy() ? C.Legacy : C.Current;
    ASSERT_EQ(getcwd(Buffer, sizeof Buffer), Buffer) << C.Directory;
    EXPECT_EQ(std::string(Buffer), Expected);
    errno = 0;
    // size() leaves out the terminator: "FS0:\" has 5 characters, so room for 5 must fail and room
    // for 6 is just enough.
    EXPECT_EQ(getcwd(Buffer, Expected.size()), nullptr) << "no room for the terminator";
    EXPECT_EQ(errno, ERANGE);
    EXPECT_NE(getcwd(Buffer, Expected.size() + 1), nullptr);
    // With no buffer and size 0 the result is allocated, and the caller has to free it.
    char* Made = getcwd(nullptr, 0);
    ASSERT_NE(Made, nullptr);
    EXPECT_EQ(std::string(Made), Expected);
    free(Made);
  }
  EXPECT_EQ(getcwd(Buffer, 0), nullptr);
  EXPECT_EQ(errno, EINVAL);
}

TEST_P(GetcwdTest, NamesBeyondAsciiFollowTheLocale) {
  // Both shells get the same answer, so one expected text serves either parameter.
  Fw.Shell().CurDirAnswer = Fw.Legacy().CurDirAnswer = u"FS0:\\caf\u00E9";
  char Buffer[64];
  // In the "C" locale one byte a character, so only up to U+00FF.
  ASSERT_NE(getcwd(Buffer, sizeof Buffer), nullptr);
  EXPECT_EQ(std::string(Buffer), "FS0:\\caf\xE9");
  ASSERT_NE(setlocale(LC_ALL, "C.UTF-8"), nullptr);
  ASSERT_NE(getcwd(Buffer, sizeof Buffer), nullptr);
  EXPECT_EQ(std::string(Buffer), "FS0:\\caf\xC3\xA9");
  // The UTF-8 form takes 10 bytes and a terminator, 11 in all; the "C" form, 9 and a terminator,
  // would have fitted in 10.
  EXPECT_EQ(getcwd(Buffer, 10), nullptr) << "the UTF-8 form is the longer one";
  EXPECT_EQ(errno, ERANGE);
  (void)setlocale(LC_ALL, "C");
  // U+4E2D has no one-byte form, so the "C" locale must be back before this call for EILSEQ to be
  // the right answer.
  Fw.Shell().CurDirAnswer = Fw.Legacy().CurDirAnswer = u"FS0:\\\u4E2D";
  errno = 0;
  EXPECT_EQ(getcwd(Buffer, sizeof Buffer), nullptr);
  EXPECT_EQ(errno, EILSEQ);
}

TEST_P(GetcwdTest, WithoutACurrentDirectoryThereIsNone) {
  Fw.ClearCurrentDirectory();
  char Buffer[16];
  errno = 0;
  EXPECT_EQ(getcwd(Buffer, sizeof Buffer), nullptr);
  EXPECT_EQ(errno, ENOENT);
}

INSTANTIATE_TEST_SUITE_P(BothShells, GetcwdTest,
                         ::testing::Values(ShellKind::Current, ShellKind::Legacy), ShellKindName);

}  // namespace
}  // namespace rt

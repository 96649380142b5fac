// rename on the simulated firmware, under both shell generations and both FAT
// drivers: a scenario table, with both names checked on the volume afterwards.
#include <optional>
#include <string>

#include "libc_fixture.h"
#include "libc/stdio/rename.h"

namespace rt {
namespace {

using testing_support::ShellAndDriverLibcTest;
using testing_support::UntouchedErrno;

class RenameTest : public ShellAndDriverLibcTest {
 protected:
  void SetUp() override {
    ShellAndDriverLibcTest::SetUp();
    Vol->AddFile("a.txt", "A");
    Vol->AddFile("b.txt", "B");
    Vol->AddFile("c.txt", "C");
    Vol->AddFile("locked.txt", "L", EFI_FILE_READ_ONLY | EFI_FILE_ARCHIVE);
    Vol->AddFile("guarded.txt", "G", EFI_FILE_READ_ONLY | EFI_FILE_ARCHIVE);
    Vol->AddDirectory("dir1");
    Vol->AddDirectory("dir3");
    Vol->AddFile("dir2/x.txt", "X");
    Vol->AddFile("sub/s.txt", "S");
    Vol->AddFile("sub/deep/d.txt", "D");
  }
  // The expected number where the driver must rename: U-Boot's renames nothing.
  int Renaming(int Number) const { return UBoot() ? EACCES : Number; }
  // U-Boot does not look at the read-only attribute.
  int Guarded(int Number) const { return UBoot() ? EACCES : Number; }
};

struct Case {
  const char* From;
  const char* To;
  int Errno;           // 0: renamed
  bool NeedsFirmware;  // reaches SetInfo, which U-Boot's driver refuses
};

TEST_P(RenameTest, Scenarios) {
  const Case Cases[] = {
      {"a.txt", "new.txt", 0, true},
      {"b.txt", "new.txt", 0, true},  // replaces the file a.txt became
      {"missing.txt", "m.txt", ENOENT, false},
      {"", "m.txt", ENOENT, false},
      {"c.txt", "", ENOENT, false},
      {"locked.txt", "free.txt", EACCES, false},
      {"c.txt", "guarded.txt", EACCES, false},
      {"dir1", "c.txt", ENOTDIR, false},
      {"c.txt", "dir2", EISDIR, false},
      {"dir1", "dir2", ENOTEMPTY, false},
      {"sub", "sub/deep/sub", EINVAL, false},
      {"sub", "sub", 0, false},  // its own name
      {"c.txt", "C.TXT", 0, false},
      {"c.txt", "sub/../c.txt", 0, false},
      {"c.txt", "bad?.txt", EINVAL, false},
      {"c.txt", "fs1:\\c.txt", EXDEV, false},
      {"c.txt", "missing/c.txt", ENOENT, true},
      {"c.txt", "sub/c.txt", 0, true},  // into another directory
      {"dir2/x.txt", "/c2.txt", 0, true},  // out to the root
      {"dir3", "dir1", 0, true},          // over an empty directory
      {"sub/s.txt", "sub/t.txt", 0, true},
      {"sub/deep", "fs0:\\dir1\\deep", 0, true},  // a directory with what it holds
  };
  // The volume's helpers take paths from its root.
  auto OnVolume = [](std::string Name) { return Name.rfind("fs0:", 0) == 0 ? Name.substr(4) : Name; };
  for (const Case& C : Cases) {
    const std::string Label = std::string(C.From) + " -> " + C.To;
    const int Expected = C.NeedsFirmware ? Renaming(C.Errno) : C.Errno;
    const std::string From = C.From, To = C.To;
    const bool Moves = Expected == 0 && To != "C.TXT" && To != "sub/../c.txt" && From != To;
    const std::optional<std::string> Source = Vol->Contents(C.From);
    const std::optional<std::string> Target = Vol->Contents(C.To);
    const bool SourceIsThere = Vol->Exists(C.From);
    const bool TargetIsThere = Vol->Exists(C.To);
    errno = UntouchedErrno;
    EXPECT_EQ(rename(C.From, C.To), Expected == 0 ? 0 : -1) << Label;
    EXPECT_EQ(errno, Expected == 0 ? UntouchedErrno : Expected) << Label;
    if (Moves) {
      EXPECT_FALSE(Vol->Exists(C.From)) << Label;
      EXPECT_TRUE(Vol->Exists(OnVolume(C.To))) << Label;
      EXPECT_EQ(Vol->Contents(OnVolume(C.To)), Source) << Label;
    } else if (!From.empty() && !To.empty()) {
      EXPECT_EQ(Vol->Exists(C.From), SourceIsThere) << Label;
      EXPECT_EQ(Vol->Exists(C.To), TargetIsThere) << Label;
      EXPECT_EQ(Vol->Contents(C.From), Source) << Label;
      EXPECT_EQ(Vol->Contents(C.To), Target) << Label;
    }
    for (const char* Aside : {"RTRENAME.OLD", "sub/RTRENAME.OLD", "dir1/RTRENAME.OLD"}) {
      EXPECT_FALSE(Vol->Exists(Aside)) << Label;
    }
  }
  if (!UBoot()) EXPECT_EQ(Vol->Contents("dir1/deep/d.txt"), "D");
}

TEST_P(RenameTest, AFailedReplacementKeepsBothNames) {
  // The target is set aside, then the source cannot take its name: the aside
  // is named back.
  const char* SetInfoName = Legacy() ? "File.SetInfo" : "Shell.SetFileInfo";
  Fw.FailCall(SetInfoName, 2, EFI_DEVICE_ERROR);
  errno = UntouchedErrno;
  EXPECT_EQ(rename("a.txt", "b.txt"), -1);
  EXPECT_EQ(errno, UBoot() ? EACCES : EIO);
  EXPECT_EQ(last_efi_status, UBoot() ? EFI_ACCESS_DENIED : EFI_DEVICE_ERROR);
  EXPECT_EQ(Vol->Contents("a.txt"), "A");
  EXPECT_EQ(Vol->Contents("b.txt"), "B");
  EXPECT_FALSE(Vol->Exists("RTRENAME.OLD"));
}

TEST_P(RenameTest, RelativeNamesLieOnTheCurrentDirectory) {
  Fw.SetCurrentDirectory("FS0:\\sub");
  errno = UntouchedErrno;
  EXPECT_EQ(rename("s.txt", "..\\dir1\\s.txt"), UBoot() ? -1 : 0);
  EXPECT_EQ(Vol->Exists("dir1/s.txt"), !UBoot());
  EXPECT_EQ(Vol->Exists("sub/s.txt"), UBoot());
  EXPECT_EQ(rename("\\a.txt", "deep\\a.txt"), UBoot() ? -1 : 0);
  EXPECT_EQ(Vol->Exists("sub/deep/a.txt"), !UBoot());
}

TEST_P(RenameTest, ReadOnlyVolumeKeepsBothNames) {
  Vol->Options().ReadOnly = true;
  errno = UntouchedErrno;
  EXPECT_EQ(rename("a.txt", "z.txt"), -1);
  // U-Boot opens the file for writing on such media and refuses the name.
  EXPECT_EQ(errno, UBoot() ? EACCES : EROFS);
  EXPECT_EQ(last_efi_status, UBoot() ? EFI_ACCESS_DENIED : EFI_WRITE_PROTECTED);
  EXPECT_EQ(Vol->Contents("a.txt"), "A");
  EXPECT_FALSE(Vol->Exists("z.txt"));
}

INSTANTIATE_TEST_SUITE_P(ShellsAndDrivers, RenameTest, testing_support::AllShellsAndDrivers(),
                         testing_support::ShellAndDriverName);

}  // namespace
}  // namespace rt

// access, unlink and rmdir by name on the simulated firmware, under both shell
// generations and both FAT drivers: a scenario table for each, with what is
// on the volume afterwards.
#include <string>

#include "libc_fixture.h"
#include "libc/unistd/file_names.h"

namespace rt {
namespace {

using testing_support::ShellAndDriverLibcTest;
using testing_support::UntouchedErrno;

class FileNamesTest : public ShellAndDriverLibcTest {
 protected:
  void SetUp() override {
    ShellAndDriverLibcTest::SetUp();
    Vol->AddFile("data.txt", "data");
    Vol->AddFile("locked.txt", "abc", EFI_FILE_READ_ONLY | EFI_FILE_ARCHIVE);
    Vol->AddDirectory("empty");
    Vol->AddFile("full/inner.txt", "x");
    Vol->AddDirectory("sealed", EFI_FILE_READ_ONLY);
  }
  // U-Boot's driver looks at no read-only attribute and deletes nothing that
  // it guards: its warning (EFI_WARN_DELETE_FAILURE, EIO) is the answer there.
  int Guarded(int Number) const { return UBoot() ? EIO : Number; }
  // Nor does it report the attribute, and it lets such a file be written.
  int ReadOnlyRefusal() const { return UBoot() ? 0 : EACCES; }
};

struct Case {
  const char* Name;
  int Errno;  // 0: success
  bool Remains;
  const char* Path;  // what the volume must (not) hold afterwards
};

TEST_P(FileNamesTest, UnlinkScenarios) {
  const Case Cases[] = {
      {"data.txt", 0, false, "data.txt"},
      {"data.txt", ENOENT, false, "data.txt"},
      {"locked.txt", Guarded(EACCES), true, "locked.txt"},
      {"empty", EISDIR, true, "empty"},
      {"full/inner.txt", 0, false, "full/inner.txt"},
      {"", ENOENT, false, "nothing"},
  };
  for (const Case& C : Cases) {
    errno = UntouchedErrno;
    EXPECT_EQ(unlink(C.Name), C.Errno == 0 ? 0 : -1) << C.Name;
    EXPECT_EQ(errno, C.Errno == 0 ? UntouchedErrno : C.Errno) << C.Name;
    EXPECT_EQ(Vol->Exists(C.Path), C.Remains) << C.Name;
  }
  Vol->AddFile("again.txt", "a");
  Vol->Options().ReadOnly = true;
  EXPECT_EQ(unlink("again.txt"), -1);
  EXPECT_EQ(errno, Guarded(EROFS));
  EXPECT_EQ(last_efi_status, UBoot() ? EFI_WARN_DELETE_FAILURE : EFI_WRITE_PROTECTED);
  EXPECT_TRUE(Vol->Exists("again.txt"));
}

TEST_P(FileNamesTest, RmdirScenarios) {
  const Case Cases[] = {
      {"full", ENOTEMPTY, true, "full/inner.txt"},
      {"data.txt", ENOTDIR, true, "data.txt"},
      {"sealed", Guarded(EACCES), true, "sealed"},
      {"missing", ENOENT, false, "missing"},
      {"empty", 0, false, "empty"},
      {"full/inner.txt", ENOTDIR, true, "full/inner.txt"},
  };
  for (const Case& C : Cases) {
    errno = UntouchedErrno;
    EXPECT_EQ(rmdir(C.Name), C.Errno == 0 ? 0 : -1) << C.Name;
    EXPECT_EQ(errno, C.Errno == 0 ? UntouchedErrno : C.Errno) << C.Name;
    EXPECT_EQ(Vol->Exists(C.Path), C.Remains) << C.Name;
  }
  ASSERT_EQ(unlink("full/inner.txt"), 0);
  EXPECT_EQ(rmdir("full"), 0) << "empty now";
  EXPECT_FALSE(Vol->Exists("full"));
}

TEST_P(FileNamesTest, AccessScenarios) {
  struct AccessCase {
    const char* Name;
    int Mode;
    int Errno;
  };
  const AccessCase Cases[] = {
      {"data.txt", F_OK, 0},         {"data.txt", R_OK | W_OK | X_OK, 0},
      {"locked.txt", R_OK, 0},       {"locked.txt", W_OK, ReadOnlyRefusal()},
      {"sealed", W_OK, ReadOnlyRefusal()},      {"empty", W_OK, 0},
      {"missing", F_OK, ENOENT},     {"data.txt", 8, EINVAL},
      {"full/inner.txt", R_OK, 0},   {"full/missing", F_OK, ENOENT},
  };
  for (const AccessCase& C : Cases) {
    errno = UntouchedErrno;
    EXPECT_EQ(access(C.Name, C.Mode), C.Errno == 0 ? 0 : -1) << C.Name << " " << C.Mode;
    EXPECT_EQ(errno, C.Errno == 0 ? UntouchedErrno : C.Errno) << C.Name << " " << C.Mode;
  }
  const std::string Long(600, 'a');
  EXPECT_EQ(access(Long.c_str(), F_OK), -1);
  EXPECT_EQ(errno, ENAMETOOLONG);
}

TEST_P(FileNamesTest, FirmwareFailuresReachTheErrorPairAndLeaveTheNames) {
  // The second open, for the deletion, after the one that reads the attributes.
  Fw.FailCall(NameCallName(), 2, EFI_DEVICE_ERROR);
  EXPECT_EQ(unlink("data.txt"), -1);
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(last_efi_status, EFI_DEVICE_ERROR);
  Fw.FailCall(Legacy() ? "File.Read" : "Shell.ReadFile", 1, EFI_DEVICE_ERROR);
  EXPECT_EQ(rmdir("empty"), -1);
  EXPECT_EQ(last_efi_status, EFI_DEVICE_ERROR);
  EXPECT_TRUE(Vol->Exists("empty"));
}

INSTANTIATE_TEST_SUITE_P(ShellsAndDrivers, FileNamesTest, testing_support::AllShellsAndDrivers(),
                         testing_support::ShellAndDriverName);

}  // namespace
}  // namespace rt

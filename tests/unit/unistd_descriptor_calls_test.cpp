// isatty, dup, fsync and ftruncate on the simulated firmware, under both shell
// generations and both FAT drivers.
#include <string>

#include "libc_fixture.h"
#include "libc/open.h"
#include "libc/unistd/descriptor_calls.h"

namespace rt {
namespace {

using testing_support::ShellAndDriverLibcTest;
using testing_support::UntouchedErrno;

class DescriptorCallsTest : public ShellAndDriverLibcTest {
 protected:
  // Each test starts from a ten-byte data.txt and an empty directory; Vol is filled only after the
  // base set-up has run.
  void SetUp() override {
    ShellAndDriverLibcTest::SetUp();
    Vol->AddFile("data.txt", "0123456789");
    Vol->AddDirectory("dir");
  }
};

TEST_P(DescriptorCallsTest, IsattyAndDupTellConsolesFromFiles) {
  const int Console = open("stdout:", O_WRONLY);
  const int File = open("data.txt", O_RDONLY);
  ASSERT_GE(Console, 0);
  ASSERT_GE(File, 0);
  EXPECT_EQ(isatty(Console), 1);
  errno = UntouchedErrno;
  EXPECT_EQ(isatty(File), 0);
  EXPECT_EQ(errno, ENOTTY);
  // 17 lies inside the table of 20 descriptors but is not open, so the answer is 0 with EBADF, not
  // ENOTTY.
  EXPECT_EQ(isatty(17), 0);
  EXPECT_EQ(errno, EBADF);

  // Console and File hold descriptors 0 and 1, which leaves 2 as the lowest free one.
  const int Copy = dup(File);
  EXPECT_EQ(Copy, 2) << "the lowest free descriptor";
  char Text[4] = {};
  EXPECT_EQ(read(File, Text, 3), 3);
  EXPECT_EQ(read(Copy, Text, 3), 3);
  EXPECT_EQ(std::string(Text, 3), "345") << "one object, one position";
  EXPECT_EQ(close(File), 0);
  EXPECT_EQ(read(Copy, Text, 3), 3) << "the copy keeps the file open";
  EXPECT_EQ(close(Copy), 0);
  EXPECT_EQ(dup(File), -1);
  EXPECT_EQ(errno, EBADF);
  // Only Console is still open here, so 19 copies fill the table of 20 and the next dup fails with
  // EMFILE.
  int Filled = 0;
  while (dup(Console) >= 0) ++Filled;
  EXPECT_EQ(errno, EMFILE);
  EXPECT_EQ(Filled, 19);
  for (int Fd = 0; Fd < 20; ++Fd) (void)close(Fd);
}

TEST_P(DescriptorCallsTest, FtruncateScenarios) {
  struct Case {
    const char* Name;
    int Flags;
    off_t Length;
    int Errno;             // 0: success
    const char* Contents;  // afterwards
  };
  // The two written zeros are the bytes 10 and 11 of a file grown to 12; the literal's own
  // terminator comes after them and is not compared.
  static constexpr char Grown[] = "0123456789\0\0";  // zeros fill what it grows by
  const Case Cases[] = {
      {"data.txt", O_RDWR, 4, 0, "0123"},
      {"data.txt", O_WRONLY, 12, 0, Grown},
      {"data.txt", O_RDWR, 10, 0, "0123456789"},
      {"data.txt", O_RDONLY, 4, EINVAL, "0123456789"},
      {"data.txt", O_RDWR, -1, EINVAL, "0123456789"},
      {"data.txt", O_RDWR, off_t(1) << 32, EFBIG, "0123456789"},
      {"stdout:", O_WRONLY, 0, EINVAL, nullptr},
  };
  for (const Case& C : Cases) {
    // Puts the ten bytes back, since an earlier row may have cut or grown the file.
    Vol->AddFile("data.txt", "0123456789");
    const int Fd = open(C.Name, C.Flags, 0644);
    ASSERT_GE(Fd, 0) << C.Name;
    errno = UntouchedErrno;
    EXPECT_EQ(ftruncate(Fd, C.Length), C.Errno == 0 ? 0 : -1) << C.Length;
    EXPECT_EQ(errno, C.Errno == 0 ? UntouchedErrno : C.Errno) << C.Length;
    if (C.Errno == 0) EXPECT_EQ(lseek(Fd, 0, SEEK_CUR), 0) << "the position stays";
    EXPECT_EQ(close(Fd), 0);
    if (C.Contents != nullptr) {
      // The length is given explicitly because the grown contents hold zero bytes, which would end
      // a plain C string. A refused call must leave all 10 bytes.
      EXPECT_EQ(Vol->Contents(C.Name), std::string(C.Contents, C.Errno == 0 ? size_t(C.Length) : 10));
    }
  }
  EXPECT_EQ(ftruncate(9, 0), -1);
  EXPECT_EQ(errno, EBADF);
}

TEST_P(DescriptorCallsTest, FtruncateGivesTheFirmwaresRefusals) {
  const int Fd = open("data.txt", O_RDWR);
  ASSERT_GE(Fd, 0);
  // Two spare bytes cannot take the growth from 10 to 100.
  Vol->Options().Capacity = Vol->UsedBytes() + 2;
  EXPECT_EQ(ftruncate(Fd, 100), -1);
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(last_efi_status, EFI_VOLUME_FULL);
  Vol->Options().Capacity = 0;
  // The volume turns read-only after the open, so the refusal has to come from ftruncate itself.
  Vol->Options().ReadOnly = true;
  EXPECT_EQ(ftruncate(Fd, 1), -1);
  EXPECT_EQ(errno, EROFS);
  Vol->Options().ReadOnly = false;
  EXPECT_EQ(close(Fd), 0);
  EXPECT_EQ(Vol->Contents("data.txt"), "0123456789") << "nothing half-done";

  const int Directory = open("dir/", O_RDONLY);
  ASSERT_GE(Directory, 0);
  EXPECT_EQ(fsync(Directory), 0) << "nothing to flush through a read-only handle";
  EXPECT_EQ(ftruncate(Directory, 0), -1);
  EXPECT_EQ(close(Directory), 0);
}

TEST_P(DescriptorCallsTest, FsyncPutsWhatWasWrittenOnTheDisk) {
  const int Fd = open("new.txt", O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(Fd, 0);
  ASSERT_EQ(write(Fd, "hello", 5), 5);
  EXPECT_EQ(fsync(Fd), 0);
  // Looked at before close, so that only fsync can have put the bytes there.
  EXPECT_EQ(Vol->ContentsOnDisk("new.txt"), "hello");
  // The flush reaches the firmware through a different call under each shell generation, so the
  // failure is set on the one in use.
  Fw.FailCall(Legacy() ? "File.Flush" : "Shell.FlushFile", 1, EFI_DEVICE_ERROR);
  EXPECT_EQ(fsync(Fd), -1);
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(last_efi_status, EFI_DEVICE_ERROR);
  EXPECT_EQ(close(Fd), 0);
  const int Console = open("stdout:", O_WRONLY);
  EXPECT_EQ(fsync(Console), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(fsync(Console + 5), -1);
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(close(Console), 0);
}

INSTANTIATE_TEST_SUITE_P(ShellsAndDrivers, DescriptorCallsTest, testing_support::AllShellsAndDrivers(),
                         testing_support::ShellAndDriverName);

}  // namespace
}  // namespace rt

// lseek on files, directories and consoles.
#include "descriptor_test.h"

namespace rt {
namespace testing_support {

namespace {

struct SeekCase {
  const char* Why;
  INT64 Start;  // position set first, SEEK_SET
  INT64 Offset;
  int Whence;
  INT64 Result;
  int Errno;
};

TEST_P(DescriptorTest, SeeksOnFiles) {
  Vol->AddFile("ten.txt", "0123456789");
  const SeekCase Cases[] = {
      {"set", 0, 4, SEEK_SET, 4, 0},
      {"set past the end", 0, 25, SEEK_SET, 25, 0},
      {"current forwards", 3, 2, SEEK_CUR, 5, 0},
      {"current backwards", 7, -3, SEEK_CUR, 4, 0},
      {"current stays", 6, 0, SEEK_CUR, 6, 0},
      {"end gives the length", 2, 0, SEEK_END, 10, 0},
      {"end backwards", 2, -4, SEEK_END, 6, 0},
      {"end back to the start", 2, -10, SEEK_END, 0, 0},
      // A position before the start is refused, and the position stays.
      {"set before the start", 4, -10, SEEK_SET, -1, EINVAL},
      {"set just before the start", 4, -1, SEEK_SET, -1, EINVAL},
      {"current before the start", 5, -6, SEEK_CUR, -1, EINVAL},
      {"end before the start", 3, -11, SEEK_END, -1, EINVAL},
      {"current beyond the largest offset", 5, INT64_MAX, SEEK_CUR, -1, EINVAL},
      {"whence 3", 0, 0, 3, -1, EINVAL},
      {"whence -1", 0, 0, -1, -1, EINVAL},
  };
  int Fd = open("ten.txt", O_RDONLY);
  ASSERT_EQ(Fd, 0);
  for (const SeekCase& Case : Cases) {
    SCOPED_TRACE(Case.Why);
    ASSERT_EQ(lseek(Fd, Case.Start, SEEK_SET), Case.Start);
    errno = UntouchedErrno;
    last_efi_status = EFI_DEVICE_ERROR;
    EXPECT_EQ(lseek(Fd, Case.Offset, Case.Whence), Case.Result);
    EXPECT_EQ(last_efi_status, EFI_SUCCESS);
    EXPECT_EQ(errno, Case.Errno == 0 ? UntouchedErrno : Case.Errno);
    const INT64 Now = Case.Errno == 0 ? Case.Result : Case.Start;
    if (Now >= 0 && Now < 10) {
      char Byte = 0;
      EXPECT_EQ(read(Fd, &Byte, 1), 1);
      EXPECT_EQ(Byte, '0' + Now);
    }
  }
  EXPECT_EQ(close(Fd), 0);

  // The whence test comes before the descriptor test.
  EXPECT_EQ(lseek(Fd, 0, 3), -1);
  EXPECT_EQ(errno, EINVAL);
  last_efi_status = EFI_DEVICE_ERROR;
  EXPECT_EQ(lseek(Fd, 0, SEEK_SET), -1);
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(last_efi_status, EFI_SUCCESS);
  EXPECT_EQ(lseek(20, 0, SEEK_SET), -1);
  EXPECT_EQ(errno, EBADF);
}

// A directory gives no position at all, and takes none but 0: every seek ends
// in EFI_UNSUPPORTED, which a seek reports as EISDIR.
TEST_P(DescriptorTest, SeeksOnDirectories) {
  Vol->AddDirectory("dir");
  const SeekCase Cases[] = {
      {"set to the start", 0, 0, SEEK_SET, -1, EISDIR},
      {"current without moving", 0, 0, SEEK_CUR, -1, EISDIR},
      {"set elsewhere", 0, 5, SEEK_SET, -1, EISDIR},
      {"end", 0, 0, SEEK_END, -1, EISDIR},
      {"current forwards", 0, 1, SEEK_CUR, -1, EISDIR},
  };
  int Fd = open("dir", O_RDONLY);
  ASSERT_EQ(Fd, 0);
  for (const SeekCase& Case : Cases) {
    SCOPED_TRACE(Case.Why);
    errno = UntouchedErrno;
    EXPECT_EQ(lseek(Fd, Case.Offset, Case.Whence), Case.Result);
    EXPECT_EQ(errno, Case.Errno == 0 ? UntouchedErrno : Case.Errno);
    EXPECT_EQ(last_efi_status, Case.Errno == 0 ? EFI_SUCCESS : EFI_UNSUPPORTED);
  }
  EXPECT_EQ(close(Fd), 0);
}

TEST_P(DescriptorTest, SeeksOnConsoles) {
  int Out = open("stdout:", O_WRONLY);
  int In = open("stdin:", O_RDONLY);
  ASSERT_EQ(Out, 0);
  ASSERT_EQ(In, 1);
  // Column in the low half, row in the high half, whatever whence says.
  for (int Whence : {SEEK_SET, SEEK_CUR, SEEK_END}) {
    SCOPED_TRACE(Whence);
    INT64 Position = 0x0000000500000003ll + Whence;
    EXPECT_EQ(lseek(Out, Position, Whence), Position);
    EXPECT_EQ(Fw.ConOut().Mode.CursorColumn, 3 + Whence);
    EXPECT_EQ(Fw.ConOut().Mode.CursorRow, 5);
  }
  // The console's own answer is not looked at: standard input refuses positions.
  errno = UntouchedErrno;
  EXPECT_EQ(lseek(In, 77, SEEK_END), 77);
  EXPECT_EQ(errno, UntouchedErrno);
  EXPECT_EQ(last_efi_status, EFI_SUCCESS);
  EXPECT_EQ(lseek(Out, 0, 3), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(close(Out), 0);
  EXPECT_EQ(close(In), 0);
}

}  // namespace
}  // namespace testing_support
}  // namespace rt

// Nothing written is lost: files left open at the end of a run, appending
// descriptors and streams, writes of no bytes, a volume that fills, write-
// protected media, and the opens that must not reach a file. Every case runs
// under both shell generations on both FAT drivers, since they commit data
// differently (OVMF's at a flush or close, U-Boot's at every write).
#include "libc_fixture.h"

#include <cstring>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "libc/exit_close.h"
#include "libc/streams.h"

namespace rt {
namespace testing_support {
namespace {

class NothingLostTest : public ShellAndDriverTest {
 protected:
  std::string WriteCallName() const { return Legacy() ? "File.Write" : "Shell.WriteFile"; }

  // Gives a stream a buffer holding Text, as a buffering layer would.
  void GiveBuffer(FILE* Stream, const std::string& Text) {
    Storage_.assign(64, 0);
    std::memcpy(Storage_.data(), Text.data(), Text.size());
    Stream->buffer_base = Storage_.data();
    Stream->buffer_position = Storage_.data() + Text.size();
    Stream->buffer_size = static_cast<INT32>(Storage_.size());
  }

  std::optional<std::string> OnDisk(const char* Name) const { return Vol->ContentsOnDisk(Name); }

 private:
  std::vector<UINT8> Storage_;
};
INSTANTIATE_TEST_SUITE_P(
    BothShellsBothDrivers, NothingLostTest,
    ::testing::Combine(::testing::Values(ShellKind::Current, ShellKind::Legacy),
                       ::testing::Values(sim::FatDriver::Ovmf, sim::FatDriver::UBoot)),
    ShellAndDriverName);

using Text = std::optional<std::string>;

// A stream with buffered bytes and a descriptor that was written and never
// closed, a duplicate of it, and a stream on a console: the end of the run
// writes and closes them all, and the disk holds every byte.
TEST_P(NothingLostTest, WhatIsLeftOpenAtExitReachesTheDisk) {
  ASSERT_EQ(freopen("stdout:", "w", stdout), stdout);
  ASSERT_EQ(freopen("stream.txt", "w", stdin), stdin);
  GiveBuffer(stdin, "seventeen bytes!\n");
  const int Fd = open("raw.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(Fd, 0);
  ASSERT_EQ(write(Fd, "twenty-three bytes, no ", 23), 23);
  ASSERT_EQ(dup2(Fd, 9), 9);
  EXPECT_EQ(OnDisk("raw.txt"), Text(UBoot() ? "twenty-three bytes, no " : ""))
      << "OVMF commits a file only when a handle on it is flushed or closed";

  errno = UntouchedErrno;
  EXPECT_EQ(close_all_at_exit(), 0);
  EXPECT_EQ(errno, UntouchedErrno);
  EXPECT_EQ(OnDisk("stream.txt"), Text("seventeen bytes!\n"));
  EXPECT_EQ(OnDisk("raw.txt"), Text("twenty-three bytes, no "));
  EXPECT_EQ(SlotsInUse(), 0u);
  EXPECT_EQ(Fw.OpenFileHandles(), 0u);
  EXPECT_EQ(stdin->stream_flags, 0);
  EXPECT_EQ(close_all_at_exit(), 0) << "a second call finds nothing open";
}

// What could not be written at the end is a failure with the firmware's pair,
// and every other file is still written and closed.
TEST_P(NothingLostTest, WhatCouldNotBeWrittenAtExitIsAFailure) {
  Vol->AddFile("filler.txt", std::string(40, 'f'));
  Vol->Options().Capacity = 64;
  const int Fd = open("small.txt", O_WRONLY | O_CREAT, 0644);
  ASSERT_EQ(write(Fd, "fits", 4), 4);
  ASSERT_EQ(freopen("big.txt", "w", stdout), stdout);
  GiveBuffer(stdout, std::string(30, 'x'));
  EXPECT_EQ(close_all_at_exit(), -1);
  EXPECT_EQ(errno, UBoot() ? EIO : ENOSPC);
  EXPECT_EQ(last_efi_status, UBoot() ? EFI_DEVICE_ERROR : EFI_VOLUME_FULL);
  EXPECT_EQ(OnDisk("small.txt"), Text("fits"));
  EXPECT_EQ(OnDisk("big.txt"), Text(""));
  EXPECT_EQ(SlotsInUse(), 0u);
}

// Every write of an append descriptor goes to the end as it is at that moment,
// after a seek too, and whoever else wrote there keeps their bytes.
TEST_P(NothingLostTest, AppendingWritesGoToTheEnd) {
  Vol->AddFile("log.txt", "0123456789");
  const int Fd = open("log.txt", O_WRONLY | O_APPEND);
  ASSERT_EQ(write(Fd, "AB", 2), 2);
  EXPECT_EQ(Vol->Contents("log.txt"), Text("0123456789AB"));
  ASSERT_EQ(lseek(Fd, 0, SEEK_SET), 0);
  ASSERT_EQ(write(Fd, "CD", 2), 2);
  EXPECT_EQ(Vol->Contents("log.txt"), Text("0123456789ABCD"));
  const int Other = open("log.txt", O_WRONLY | O_APPEND);
  ASSERT_EQ(write(Other, "EF", 2), 2);
  ASSERT_EQ(write(Fd, "GH", 2), 2);
  EXPECT_EQ(Vol->Contents("log.txt"), Text("0123456789ABCDEFGH"));
  EXPECT_EQ(close(Other), 0);
  EXPECT_EQ(close(Fd), 0);
}

// A stream in "a" or "a+" mode writes at the end at each flush: another
// writer's bytes in between stay.
TEST_P(NothingLostTest, AnAppendStreamKeepsAnotherWritersBytes) {
  for (const char* Mode : {"a", "a+"}) {
    SCOPED_TRACE(Mode);
    if (Vol->Exists("log.txt")) Vol->Remove("log.txt");
    Vol->AddFile("log.txt", "0123456789");
    ASSERT_EQ(freopen("log.txt", Mode, stdout), stdout);
    EXPECT_NE(stdout->stream_flags & STREAM_APPEND, 0);
    const int Other = open("log.txt", O_WRONLY | O_APPEND);
    ASSERT_EQ(write(Other, "XYZ", 3), 3);
    GiveBuffer(stdout, "AB");
    EXPECT_EQ(fflush(stdout), 0);
    EXPECT_EQ(Vol->Contents("log.txt"), Text("0123456789XYZAB"));
    EXPECT_EQ(close(Other), 0);
    EXPECT_EQ(fclose(stdout), 0);
  }
}

// A write of no bytes changes nothing and asks the firmware nothing, with a
// null buffer too.
TEST_P(NothingLostTest, AWriteOfNoBytesChangesNothing) {
  Vol->AddFile("abc.txt", "abc");
  const int Fd = open("abc.txt", O_RDWR);
  ASSERT_EQ(lseek(Fd, 100, SEEK_SET), 100);
  Fw.ClearCallLog();
  errno = UntouchedErrno;
  EXPECT_EQ(write(Fd, "x", 0), 0);
  EXPECT_EQ(write(Fd, nullptr, 0), 0);
  EXPECT_EQ(errno, UntouchedErrno);
  EXPECT_EQ(Fw.CallNames(), std::vector<std::string>{});
  EXPECT_EQ(close(Fd), 0);
  EXPECT_EQ(Vol->Contents("abc.txt"), Text("abc"));
  EXPECT_EQ(OnDisk("abc.txt"), Text("abc"));
}

// A volume that fills: each write is whole or fails, and the disk holds every
// byte that a write acknowledged.
TEST_P(NothingLostTest, AFullVolumeKeepsEveryAcknowledgedByte) {
  Vol->Options().Capacity = 100;
  const int Fd = open("fill.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::string Acknowledged;
  INT32 Result = 0;
  for (char Letter = 'a'; Letter <= 'z'; ++Letter) {
    const std::string Piece(7, Letter);
    Result = write(Fd, Piece.data(), 7);
    if (Result < 0) break;
    Acknowledged.append(Piece, 0, static_cast<size_t>(Result));
  }
  EXPECT_EQ(Result, -1);
  EXPECT_EQ(errno, UBoot() ? EIO : ENOSPC);
  EXPECT_EQ(Acknowledged.size(), 98u);
  EXPECT_EQ(close(Fd), 0);
  EXPECT_EQ(OnDisk("fill.txt"), Text(Acknowledged));
}

// Write-protected media: OVMF refuses a write open; U-Boot opens an existing
// file and fails the write, and finds no name to create. Either way the file
// stays as it was.
TEST_P(NothingLostTest, WriteProtectedMediaKeepTheirFiles) {
  Vol->AddFile("kept.txt", "kept");
  Vol->Options().ReadOnly = true;
  const int Fd = open("kept.txt", O_WRONLY);
  if (UBoot()) {
    ASSERT_EQ(Fd, 0);
    EXPECT_EQ(write(Fd, "lost", 4), -1);
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(close(Fd), 0);
  } else {
    EXPECT_EQ(Fd, -1);
    EXPECT_EQ(errno, EROFS);
  }
  EXPECT_EQ(open("new.txt", O_WRONLY | O_CREAT, 0644), -1);
  EXPECT_EQ(errno, UBoot() ? ENOENT : EROFS);
  EXPECT_EQ(OnDisk("kept.txt"), Text("kept"));
  EXPECT_FALSE(Vol->Exists("new.txt"));
}

// Opens that must not reach a file: a directory for writing, a name that ends
// in a separator, an empty name. What each leaves is checked, and that no name
// with a separator at its end reached the firmware.
TEST_P(NothingLostTest, OpensThatMustNotReachAFile) {
  struct Case {
    const char* Name;
    int Flags;
    int Errno;  // 0: opens
  };
  const Case Cases[] = {
      {"d", O_WRONLY, EISDIR},
      {"d", O_RDWR, EISDIR},
      {"d", O_WRONLY | O_CREAT | O_TRUNC, EISDIR},
      {"d", O_WRONLY | O_CREAT | O_EXCL, EEXIST},
      {"d\\", O_RDONLY, 0},
      {"d/", O_RDONLY, 0},
      {"d\\", O_WRONLY, EISDIR},
      {"TB.TXT\\", O_WRONLY | O_CREAT | O_TRUNC, EISDIR},
      {"TB.TXT\\", O_RDONLY, ENOTDIR},
      {"TB.TXT/", O_RDWR, ENOTDIR},
      {"TBNEW.TXT\\", O_CREAT, EISDIR},
      {"", O_WRONLY | O_CREAT, ENOENT},
      {"", O_RDONLY, ENOENT},
  };
  Vol->AddDirectory("d");
  Vol->AddFile("d/in.txt", "in");
  Vol->AddFile("TB.TXT", "precious");
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::string("\"") + C.Name + "\" flags " + std::to_string(C.Flags));
    Fw.ClearCallLog();
    errno = UntouchedErrno;
    const int Fd = open(C.Name, C.Flags, 0644);
    if (C.Errno == 0) {
      EXPECT_EQ(Fd, 0);
      EXPECT_EQ(close(Fd), 0);
    } else {
      EXPECT_EQ(Fd, -1);
      EXPECT_EQ(errno, C.Errno);
    }
    for (const sim::Call& Made : Fw.CallLog()) {
      if (Made.Text.empty()) continue;
      EXPECT_NE(Made.Text.back(), u'\\') << Made.Name;
    }
    EXPECT_EQ(SlotsInUse(), 0u);
  }
  EXPECT_EQ(Vol->Contents("TB.TXT"), Text("precious"));
  EXPECT_TRUE(Vol->IsDirectory("d"));
  EXPECT_EQ(Vol->List(""), (std::vector<std::u16string>{u"d", u"TB.TXT"}));
}

// The error numbers that the library chooses: a file's EFI_UNSUPPORTED is no
// EISDIR, a failed fclose keeps the firmware's status beside its errno.
TEST_P(NothingLostTest, ErrorNumbersAsPosixGivesThem) {
  Vol->AddFile("f.txt", "f");
  const int Fd = open("f.txt", O_RDWR);
  Fw.FailCall(WriteCallName(), 1, EFI_UNSUPPORTED);
  EXPECT_EQ(write(Fd, "x", 1), -1);
  EXPECT_EQ(errno, ENODEV);
  EXPECT_EQ(last_efi_status, EFI_UNSUPPORTED);
  EXPECT_EQ(close(Fd), 0);

  ASSERT_EQ(freopen("g.txt", "w", stdout), stdout);
  GiveBuffer(stdout, "lost");
  Fw.FailCall(WriteCallName(), 1, EFI_VOLUME_FULL);
  EXPECT_EQ(fclose(stdout), EOF);
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(last_efi_status, EFI_VOLUME_FULL);
}

}  // namespace
}  // namespace testing_support
}  // namespace rt

// read and write through descriptors: files, directories and the consoles,
// text larger than the scratch area, and what the console warns about.
#include "descriptor_test.h"

#include "console_text.h"

namespace rt {
namespace testing_support {

namespace {

TEST_P(DescriptorTest, FileReadsAndWrites) {
  int Fd = open("notes.txt", O_RDWR | O_CREAT, 0644);
  ASSERT_EQ(Fd, 0);
  errno = UntouchedErrno;
  EXPECT_EQ(write(Fd, "0123456789", 10), 10);
  EXPECT_EQ(write(Fd, "ab\0cd", 5), 5) << "a file takes NUL bytes like any other";
  EXPECT_EQ(write(Fd, "", 0), 0);
  EXPECT_EQ(lseek(Fd, 0, SEEK_SET), 0);
  char Buffer[32];
  std::memset(Buffer, '#', sizeof Buffer);
  EXPECT_EQ(read(Fd, Buffer, 4), 4);
  EXPECT_EQ(std::string(Buffer, 6), "0123##");
  EXPECT_EQ(read(Fd, Buffer, sizeof Buffer), 11);
  EXPECT_EQ(std::string(Buffer, 11), std::string("456789ab\0cd", 11));
  EXPECT_EQ(read(Fd, Buffer, sizeof Buffer), 0) << "end of file";
  EXPECT_EQ(errno, UntouchedErrno);
  EXPECT_EQ(close(Fd), 0);
  EXPECT_EQ(Vol->Contents("notes.txt"), std::optional<std::string>(std::string("0123456789ab\0cd", 15)));

  // A descriptor is used only in the directions it was opened for; the
  // firmware is not asked (it would answer EFI_ACCESS_DENIED, or read from a
  // file opened for writing, which it opens for both).
  for (const auto& [Flags, Reads] : {std::pair{O_RDONLY, true}, std::pair{O_WRONLY, false}}) {
    SCOPED_TRACE(Reads ? "O_RDONLY" : "O_WRONLY");
    Fd = open("notes.txt", Flags, 0644);
    ASSERT_EQ(Fd, 0);
    Fw.ClearCallLog();
    last_efi_status = EFI_SUCCESS;
    EXPECT_EQ(Reads ? write(Fd, "x", 1) : read(Fd, Buffer, 1), -1);
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(last_efi_status, EFI_SUCCESS);
    EXPECT_EQ(Fw.CallNames(), std::vector<std::string>{});
    EXPECT_EQ(close(Fd), 0);
  }
  EXPECT_EQ(Vol->Contents("notes.txt"), std::optional<std::string>(std::string("0123456789ab\0cd", 15)));
}

// A read of no bytes from a file delivers nothing, on either FAT driver:
// U-Boot's would read the rest of the file into the buffer. A directory still
// tells the size of its next entry; one whose information cannot be read
// counts as a file.
TEST_P(DescriptorTest, AReadOfNoBytesDeliversNothingOnEitherFatDriver) {
  Vol->AddFile("data.txt", "0123456789");
  Vol->AddDirectory("dir");
  for (sim::FatDriver Driver : {sim::FatDriver::Ovmf, sim::FatDriver::UBoot}) {
    SCOPED_TRACE(Driver == sim::FatDriver::UBoot ? "U-Boot" : "OVMF");
    Vol->Options().Driver = Driver;
    int Fd = open("data.txt", O_RDONLY);
    ASSERT_EQ(Fd, 0);
    ASSERT_EQ(lseek(Fd, 3, SEEK_SET), 3);
    char Buffer[16];
    std::memset(Buffer, '#', sizeof Buffer);
    errno = UntouchedErrno;
    last_efi_status = EFI_SUCCESS;
    EXPECT_EQ(read(Fd, Buffer, 0), 0);
    EXPECT_EQ(std::string(Buffer, sizeof Buffer), std::string(sizeof Buffer, '#'));
    EXPECT_EQ(errno, UntouchedErrno);
    EXPECT_EQ(read(Fd, Buffer, 4), 4) << "the position has not moved";
    EXPECT_EQ(std::string(Buffer, 4), "3456");
    EXPECT_EQ(close(Fd), 0);

    Fd = open("dir", O_RDONLY);
    ASSERT_EQ(Fd, 0);
    alignas(8) UINT8 Record[8];
    EXPECT_LT(read(Fd, Record, 0), -static_cast<INT32>(EFI_FILE_INFO_HEADER_SIZE));
    EXPECT_EQ(last_efi_status, EFI_BUFFER_TOO_SMALL);
    Fw.ClearCallLog();
    Fw.FailCall(Legacy() ? "File.GetInfo" : "Shell.GetFileInfo", 1, EFI_DEVICE_ERROR);
    EXPECT_EQ(read(Fd, Record, 0), 0);
    EXPECT_EQ(Fw.CallCount(Legacy() ? "File.Read" : "Shell.ReadFile"), 0u);
    Fw.ClearCallFailures();
    EXPECT_EQ(close(Fd), 0);
  }
}

TEST_P(DescriptorTest, DirectoryReadsAndWrites) {
  Vol->AddDirectory("dir");
  Vol->AddFile("dir/a.txt", "a");
  int Fd = open("dir", O_RDONLY);
  ASSERT_EQ(Fd, 0);

  // A directory entry does not fit ten bytes: the read tells the size it needs.
  last_efi_status = EFI_SUCCESS;
  alignas(8) UINT8 Small[16];
  INT32 Result = read(Fd, Small, 10);
  ASSERT_LT(Result, -10);
  EXPECT_EQ(errno, 98);
  EXPECT_EQ(last_efi_status, EFI_BUFFER_TOO_SMALL);
  UINT32 Needed = static_cast<UINT32>(-Result);
  std::vector<uint64_t> Large(Needed / 8 + 1);
  EXPECT_EQ(read(Fd, Large.data(), Needed), static_cast<INT32>(Needed));
  const auto* Info = reinterpret_cast<const EFI_FILE_INFO*>(Large.data());
  EXPECT_EQ(Info->Size, Needed);

  EXPECT_EQ(write(Fd, "x", 1), -1) << "a directory opens for reading only";
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(close(Fd), 0);
}

// A "too small" answer whose size no negative result can carry must not come
// back as a count: a size of 0 would read as the end of the file, one of 2 GiB
// or more as bytes delivered.
TEST_P(DescriptorTest, ATooSmallAnswerWithoutAUsableSizeIsAFailure) {
  Vol->AddFile("data.txt", "0123456789");
  int Fd = open("data.txt", O_RDONLY);
  ASSERT_GE(Fd, 0);
  struct Row {
    UINTN Size;
    INT32 Result;
  } Rows[] = {
      {0, -1}, {0x80000000u, -1}, {0xFFFFFFFFu, -1}, {0x7FFFFFFF, -0x7FFFFFFF}, {64, -64}};
  for (const Row& Case : Rows) {
    SCOPED_TRACE(Case.Size);
    Fw.QueueOddAnswer("File.Read", EFI_BUFFER_TOO_SMALL, Case.Size);
    UINT8 Bytes[4];
    errno = 0;
    EXPECT_EQ(read(Fd, Bytes, sizeof Bytes), Case.Result);
    EXPECT_EQ(errno, StatusToErrno(EFI_BUFFER_TOO_SMALL));
    EXPECT_EQ(last_efi_status, EFI_BUFFER_TOO_SMALL);
  }
  EXPECT_EQ(close(Fd), 0);
}

TEST_P(DescriptorTest, ConsoleReads) {
  int Fd = open("stdin:", O_RDONLY);
  ASSERT_EQ(Fd, 0);
  Fw.ConIn().Type(u"ab\rc");
  CHAR16 Keys[50] = {};
  EXPECT_EQ(read(Fd, Keys, sizeof Keys), 6);
  EXPECT_EQ(std::u16string(Keys, 3), u"ab\r");

  // Below two bytes the console takes no key and asks for two.
  EXPECT_EQ(read(Fd, Keys, 1), -2);
  EXPECT_EQ(errno, 98);
  EXPECT_EQ(last_efi_status, EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(read(Fd, Keys, 2), 2);
  EXPECT_EQ(Keys[0], u'c');

  int Out = open("stdout:", O_WRONLY);
  EXPECT_EQ(read(Out, Keys, sizeof Keys), -1);
  EXPECT_EQ(errno, EBADF);
  // Opened for both, the output console itself refuses the read.
  int Both = open("stdout:", O_RDWR);
  EXPECT_EQ(read(Both, Keys, sizeof Keys), -1);
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(last_efi_status, EFI_UNSUPPORTED);
  EXPECT_EQ(close(Both), 0);
  EXPECT_EQ(close(Out), 0);
  EXPECT_EQ(close(Fd), 0);
}

TEST_P(DescriptorTest, ConsoleWrites) {
  int Out = open("stdout:", O_WRONLY);
  int Err = open("stderr:", O_WRONLY);
  int In = open("stdin:", O_RDONLY);
  ASSERT_EQ(Out, 0);
  ASSERT_EQ(Err, 1);
  ASSERT_EQ(In, 2);
  sim::TextOutput& ConOut = Fw.ConOut();
  ConOut.Clear();

  errno = UntouchedErrno;
  last_efi_status = EFI_SUCCESS;
  EXPECT_EQ(write(Out, "one\ntwo", 7), 7);
  EXPECT_EQ(ConOut.Text, u"one\r\ntwo");
  EXPECT_EQ(write(Out, "ab\0cd", 5), 5) << "a NUL ends the text, the count is all";
  EXPECT_EQ(ConOut.Text, u"one\r\ntwoab");
  size_t Calls = ConOut.Outputs.size();
  EXPECT_EQ(write(Out, "\0xyz", 4), 4);
  EXPECT_EQ(write(Out, "xyz", 0), 0);
  EXPECT_EQ(ConOut.Outputs.size(), Calls) << "nothing to show, nothing written";
  EXPECT_EQ(write(Out, "\xE9!", 2), 2);
  EXPECT_EQ(ConOut.Text, u"one\r\ntwoab\u2591!");
  EXPECT_EQ(errno, UntouchedErrno);

  EXPECT_EQ(write(Err, "oops\n", 5), 5);
  EXPECT_EQ(Fw.StdErr().Text, u"oops\r\n");

  EXPECT_EQ(write(In, "x", 1), -1);
  EXPECT_EQ(errno, EBADF);
  int InBoth = open("stdin:", O_RDWR);
  EXPECT_EQ(write(InBoth, "x", 1), -1) << "the input console refuses it itself";
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(last_efi_status, EFI_UNSUPPORTED);
  EXPECT_EQ(close(InBoth), 0);

  ConOut.OutputStatuses.push_back(EFI_DEVICE_ERROR);
  EXPECT_EQ(write(Out, "lost", 4), -1);
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(last_efi_status, EFI_DEVICE_ERROR);

  for (int Fd : {Out, Err, In}) EXPECT_EQ(close(Fd), 0);
}

// Fault guarded: text whose conversion does not fit the scratch area must reach
// the console whole, in order, without overrunning the area.
TEST_P(DescriptorTest, ConsoleWriteMuchLargerThanTheScratchArea) {
  int Out = open("stdout:", O_WRONLY);
  ASSERT_EQ(Out, 0);
  INT32* Canary = runtime_block->time_scratch;
  for (size_t Index = 0; Index < TmFieldCount; ++Index) Canary[Index] = 0x5A5A5A5A;

  struct BigCase {
    const char* Why;
    size_t Length;
    char Pattern;  // 0: a mix of text, line feeds and high bytes
  };
  const BigCase Cases[] = {
      {"only line feeds, each doubling", 3000, '\n'},
      {"plain text", 5000, 'q'},
      {"mixed text", 7777, 0},
      {"one byte more than a piece", 256, 0},
      {"exactly the area", 511, 'q'},
  };
  for (const BigCase& Case : Cases) {
    SCOPED_TRACE(Case.Why);
    std::string Text(Case.Length, Case.Pattern);
    if (Case.Pattern == 0) {
      for (size_t Index = 0; Index < Text.size(); ++Index) {
        Text[Index] = "line\n\xB0xyz0123456789"[Index % 19];
      }
    }
    const std::u16string Expected = ExpectedConsoleText(Text);
    Fw.ConOut().Clear();
    runtime_block->console_files[1].WriteCount = 0;
    EXPECT_EQ(write(Out, Text.data(), static_cast<UINT32>(Text.size())),
              static_cast<INT32>(Text.size()));
    EXPECT_EQ(Fw.ConOut().Text, Expected);
    for (const sim::OutputCall& Output : Fw.ConOut().Outputs) {
      EXPECT_LT(Output.Text.size(), WideScratchLength);
    }
    // Each piece counts twice its bytes, carriage returns not included.
    EXPECT_EQ(runtime_block->console_files[1].WriteCount, 2 * Text.size());
  }
  for (size_t Index = 0; Index < TmFieldCount; ++Index) {
    EXPECT_EQ(Canary[Index], 0x5A5A5A5A) << Index;
  }

  // A NUL in a later piece ends the text there.
  std::string Text(1000, 'k');
  Text[700] = '\0';
  Fw.ConOut().Clear();
  EXPECT_EQ(write(Out, Text.data(), 1000), 1000);
  EXPECT_EQ(Fw.ConOut().Text, std::u16string(700, u'k'));

  // A console failure in a later piece fails the write.
  Fw.ConOut().Clear();
  Fw.ConOut().OutputStatuses = {EFI_SUCCESS, EFI_DEVICE_ERROR};
  EXPECT_EQ(write(Out, std::string(2000, 'k').data(), 2000), -1);
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(Fw.ConOut().Outputs.size(), 2u) << "nothing is written after the failure";
  EXPECT_EQ(close(Out), 0);
}

// A console that lacks a glyph for some character answers a warning having
// shown the rest: the write counts as done (a caller that retried would show
// the text twice), the warning is kept in last_efi_status and errno is left
// alone. An error, also after a warning, still fails the write.
TEST_P(DescriptorTest, AConsoleWarningCountsAsWritten) {
  int Out = open("stdout:", O_WRONLY);
  ASSERT_EQ(Out, 0);
  const std::string Short = "caf\xE9 ok\n";
  const std::string Long(2000, 'k');  // several pieces
  struct Row {
    const char* Why;
    std::deque<EFI_STATUS> Answers;
    const std::string* Text;
    INT32 Result;
    int Errno;
    EFI_STATUS Status;
    size_t Outputs;
  } Rows[] = {
      {"success", {}, &Short, 8, UntouchedErrno, EFI_SUCCESS, 1},
      {"a warning", {EFI_WARN_UNKNOWN_GLYPH}, &Short, 8, UntouchedErrno, EFI_WARN_UNKNOWN_GLYPH, 1},
      {"a warning on the first piece", {EFI_WARN_UNKNOWN_GLYPH}, &Long, 2000, UntouchedErrno,
       EFI_WARN_UNKNOWN_GLYPH, 8},
      {"a warning on a later piece", {EFI_SUCCESS, EFI_WARN_UNKNOWN_GLYPH}, &Long, 2000,
       UntouchedErrno, EFI_WARN_UNKNOWN_GLYPH, 8},
      {"an error", {EFI_DEVICE_ERROR}, &Short, -1, EIO, EFI_DEVICE_ERROR, 1},
      {"an error after a warning", {EFI_WARN_UNKNOWN_GLYPH, EFI_DEVICE_ERROR}, &Long, -1, EIO,
       EFI_DEVICE_ERROR, 2},
  };
  for (const Row& Case : Rows) {
    SCOPED_TRACE(Case.Why);
    Fw.ConOut().Clear();
    Fw.ConOut().OutputStatuses = Case.Answers;
    errno = UntouchedErrno;
    last_efi_status = EFI_SUCCESS;
    EXPECT_EQ(write(Out, Case.Text->data(), UINT32(Case.Text->size())), Case.Result);
    EXPECT_EQ(errno, Case.Errno);
    EXPECT_EQ(last_efi_status, Case.Status);
    EXPECT_EQ(Fw.ConOut().Outputs.size(), Case.Outputs) << "each piece shown once";
  }
  EXPECT_EQ(close(Out), 0);
}

}  // namespace
}  // namespace testing_support
}  // namespace rt

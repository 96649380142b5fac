// Descriptor calls over console pseudo-files and shell files, against the
// simulated firmware under both shell generations.
#include "libc_fixture.h"

#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "libc/console_file.h"
#include "libc/status_errno.h"

namespace rt {
namespace testing_support {
namespace {

using ::testing::Values;

class DescriptorTest : public LibcTest {};
INSTANTIATE_TEST_SUITE_P(BothShells, DescriptorTest,
                         Values(ShellKind::Current, ShellKind::Legacy), ShellKindName);

class CurrentShellDescriptorTest : public CurrentShellLibcTest {};

enum class Target { File, ReadOnlyFile, Directory, Missing, Console };

const char* TargetName(Target What) {
  switch (What) {
    case Target::File: return "data.txt";
    case Target::ReadOnlyFile: return "locked.txt";
    case Target::Directory: return "dir";
    case Target::Missing: return "missing.txt";
    case Target::Console: return "stdout:";
  }
  return "";
}

struct OpenCase {
  const char* Why;
  Target What;
  int Flags;
  bool Opens;                    // a descriptor (0: the lowest) comes back
  int Errno;                     // when it fails
  EFI_STATUS Status;             // last_efi_status afterwards
  const char* ContentAfter;      // the target file's content afterwards; null: absent
  // The current shell applies the create attributes (0) to what it opened; a
  // directory refuses to lose its directory bit.
  bool CurrentShellRefusesDirectory = false;
};

constexpr int CreateExclusive = O_CREAT | O_EXCL;

const OpenCase OpenCases[] = {
    {"read an existing file", Target::File, O_RDONLY, true, 0, EFI_SUCCESS, "hello"},
    // Write alone is no open mode that the file protocol accepts: it opens read-write.
    {"write-only an existing file", Target::File, O_WRONLY, true, 0, EFI_SUCCESS, "hello"},
    {"read and write an existing file", Target::File, O_RDWR, true, 0, EFI_SUCCESS, "hello"},
    {"create keeps an existing file", Target::File, O_WRONLY | O_CREAT, true, 0, EFI_SUCCESS,
     "hello"},
    {"truncate deletes and creates anew", Target::File, O_WRONLY | O_TRUNC, true, 0, EFI_SUCCESS,
     ""},
    {"exclusive create refuses an existing file", Target::File, O_WRONLY | CreateExclusive,
     false, EEXIST, EFI_SUCCESS, "hello"},
    {"exclusive create with truncate deletes instead of refusing", Target::File,
     O_WRONLY | CreateExclusive | O_TRUNC, true, 0, EFI_SUCCESS, ""},
    {"O_EXCL without O_CREAT is no test", Target::File, O_RDONLY | O_EXCL, true, 0, EFI_SUCCESS,
     "hello"},
    {"read a missing file", Target::Missing, O_RDONLY, false, ENOENT, EFI_NOT_FOUND, nullptr},
    {"write-only a missing file", Target::Missing, O_WRONLY, false, ENOENT, EFI_NOT_FOUND,
     nullptr},
    {"read and write a missing file", Target::Missing, O_RDWR, false, ENOENT, EFI_NOT_FOUND,
     nullptr},
    {"create a missing file", Target::Missing, O_WRONLY | O_CREAT, true, 0, EFI_SUCCESS, ""},
    {"truncate a missing file creates it", Target::Missing, O_WRONLY | O_TRUNC, true, 0,
     EFI_SUCCESS, ""},
    {"exclusive create of a missing file", Target::Missing, O_RDWR | CreateExclusive, true, 0,
     EFI_SUCCESS, ""},
    {"read a read-only file", Target::ReadOnlyFile, O_RDONLY, true, 0, EFI_SUCCESS, "sealed"},
    {"write a read-only file", Target::ReadOnlyFile, O_RDWR, false, EACCES,
     EFI_ACCESS_DENIED, "sealed"},
    {"truncate a read-only file: its delete cannot open it", Target::ReadOnlyFile,
     O_WRONLY | O_TRUNC, false, EACCES, EFI_ACCESS_DENIED, "sealed"},
    {"read a directory", Target::Directory, O_RDONLY, true, 0, EFI_SUCCESS, nullptr},
    {"exclusive create goes on to open a directory", Target::Directory, CreateExclusive, true, 0,
     EFI_SUCCESS, nullptr, true},
    {"truncate does not delete a directory", Target::Directory, O_TRUNC, true, 0, EFI_SUCCESS,
     nullptr, true},
    {"a console name ignores the access mode", Target::Console, O_RDONLY, true, 0, EFI_SUCCESS,
     nullptr},
    {"a console name ignores create, exclusive and truncate", Target::Console,
     O_RDWR | CreateExclusive | O_TRUNC, true, 0, EFI_SUCCESS, nullptr},
};

void ResetVolume(sim::Volume& Vol) {
  for (const char* Name : {"data.txt", "locked.txt", "dir", "missing.txt"}) {
    if (Vol.Exists(Name)) Vol.Remove(Name);
  }
  Vol.AddFile("data.txt", "hello");
  Vol.AddFile("locked.txt", "sealed", EFI_FILE_READ_ONLY | EFI_FILE_ARCHIVE);
  Vol.AddDirectory("dir");
  Vol.AddFile("dir/inside.txt", "x");
}

TEST_P(DescriptorTest, OpenFlagsTable) {
  for (const OpenCase& Case : OpenCases) {
    SCOPED_TRACE(Case.Why);
    ResetVolume(*Vol);
    Fw.ClearCallLog();
    errno = UntouchedErrno;
    last_efi_status = EFI_DEVICE_ERROR;  // open clears it on entry

    bool Opens = Case.Opens;
    int Errno = Case.Errno;
    EFI_STATUS Status = Case.Status;
    if (Case.CurrentShellRefusesDirectory && !Legacy()) {
      Opens = false;
      Errno = EACCES;
      Status = EFI_ACCESS_DENIED;
    }

    int Fd = open(TargetName(Case.What), Case.Flags);
    EXPECT_EQ(last_efi_status, Status);
    if (Opens) {
      ASSERT_EQ(Fd, 0);
      EXPECT_EQ(errno, UntouchedErrno);
      const DescriptorSlot& Slot = runtime_block->descriptors[0];
      EXPECT_EQ(Slot.open_flags, static_cast<UINT32>(Case.Flags));
      EXPECT_EQ(Slot.permissions, 0x1FFu);
      if (Case.What == Target::Console) {
        EXPECT_EQ(Slot.type_and_mode, 0x1A1FFu);
        EXPECT_EQ(Slot.handle, &runtime_block->console_files[1].FileProtocol);
        EXPECT_TRUE(descriptor_is_console(Fd));
        EXPECT_EQ(ShellNameCalls(), 0u) << "a console name never reaches the shell";
      } else {
        EXPECT_EQ(Slot.type_and_mode, 0x81FFu);
        EXPECT_FALSE(descriptor_is_console(Fd));
      }
      EXPECT_EQ(close(Fd), 0);
    } else {
      EXPECT_EQ(Fd, -1);
      EXPECT_EQ(errno, Errno);
    }
    EXPECT_EQ(SlotsInUse(), 0u) << "a failing open leaves no slot reserved";
    EXPECT_EQ(Fw.OpenFileHandles(), 0u) << Fw.DumpCallLog();

    if (Case.What != Target::Console && Case.What != Target::Directory) {
      std::optional<std::string> Content = Vol->Contents(TargetName(Case.What));
      if (Case.ContentAfter == nullptr) {
        EXPECT_FALSE(Content.has_value());
      } else {
        ASSERT_TRUE(Content.has_value());
        EXPECT_EQ(*Content, Case.ContentAfter);
      }
    }
    if (Case.What == Target::Directory) {
      EXPECT_TRUE(Vol->IsDirectory("dir"));
      EXPECT_TRUE(Vol->Exists("dir/inside.txt"));
    }
  }
}

// The EFI open mode that each flag word gives, as the shell receives it.
TEST_F(CurrentShellDescriptorTest, OpenModeFromFlags) {
  struct ModeCase {
    int Flags;
    UINT64 Mode;
  };
  const ModeCase Cases[] = {
      {O_RDONLY, EFI_FILE_MODE_READ},
      {O_WRONLY, EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE},
      {O_RDWR, EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE},
      {O_ACCMODE, 0x4},  // passed on as it comes
      {O_RDONLY | O_CREAT, 0x8000000000000003ull},
      {O_RDONLY | O_TRUNC, 0x8000000000000003ull},
      {O_WRONLY | O_APPEND | OpenRegularOnly, EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE},
  };
  Vol->AddFile("data.txt", "hello");
  for (const ModeCase& Case : Cases) {
    SCOPED_TRACE(Case.Flags);
    Fw.ClearCallLog();
    int Fd = open("data.txt", Case.Flags);
    // A truncating open tests and deletes the file first; the last open is the one.
    std::vector<sim::Call> Opens = Fw.Calls("Shell.OpenFileByName");
    ASSERT_FALSE(Opens.empty());
    EXPECT_EQ(Opens.back().Arg, Case.Mode);
    if (Fd >= 0) {
      EXPECT_EQ(close(Fd), 0);
    }
  }
}

TEST_P(DescriptorTest, AllTwentySlotsInUse) {
  Vol->AddFile("data.txt", "hello");
  int Last = open("data.txt", O_RDONLY);
  ASSERT_EQ(Last, 0);
  for (int Expected = 1; Expected < 20; ++Expected) {
    ASSERT_EQ(open("stdin:", O_RDONLY), Expected);
  }
  Fw.ClearCallLog();
  last_efi_status = EFI_DEVICE_ERROR;
  EXPECT_EQ(open("data.txt", O_RDONLY), -1);
  EXPECT_EQ(errno, EMFILE);
  EXPECT_EQ(last_efi_status, EFI_SUCCESS);
  EXPECT_EQ(ShellNameCalls(), 0u) << "no slot, no shell open";
  EXPECT_EQ(open("stdout:", O_WRONLY), -1);
  EXPECT_EQ(errno, EMFILE);
  EXPECT_EQ(reserve_descriptor(), -1);

  EXPECT_EQ(close(13), 0);
  EXPECT_EQ(open("data.txt", O_RDONLY), 13);
  EXPECT_EQ(Fw.OpenFileHandles(), 2u);
  for (int Fd = 0; Fd < 20; ++Fd) EXPECT_EQ(close(Fd), 0) << Fd;
  EXPECT_EQ(close(0), -1);
  EXPECT_EQ(errno, EBADF);
}

TEST_P(DescriptorTest, SlashSeparatorsReachTheShellAsBackslashes) {
  Vol->AddFile("dir/sub/file.txt", "deep");
  Fw.ClearCallLog();
  int Fd = open("dir/sub/file.txt", O_RDONLY);
  ASSERT_EQ(Fd, 0);
  std::vector<sim::Call> Named = Fw.Calls(NameCallName());
  ASSERT_EQ(Named.size(), 1u);
  EXPECT_EQ(sim::Narrow(Named[0].Text), "dir\\sub\\file.txt");
  char Buffer[8] = {};
  EXPECT_EQ(read(Fd, Buffer, sizeof Buffer), 4);
  EXPECT_STREQ(Buffer, "deep");
  EXPECT_EQ(close(Fd), 0);

  // The delete before a truncating open goes by the same name.
  Fd = open("dir/sub/file.txt", O_WRONLY | O_TRUNC);
  ASSERT_EQ(Fd, 0);
  EXPECT_EQ(close(Fd), 0);
  EXPECT_EQ(Vol->Contents("dir\\sub\\file.txt"), std::optional<std::string>(""));

  CHAR16 Name[] = u"/a/b//c/";
  convert_separators(Name);
  EXPECT_EQ(std::u16string(Name), u"\\a\\b\\\\c\\");
}

TEST_P(DescriptorTest, NamesTooLongForTheScratchArea) {
  Vol->AddFile("data.txt", "hello");
  INT32* Canary = runtime_block->time_scratch;  // right behind the wide scratch
  for (size_t Index = 0; Index < TmFieldCount; ++Index) Canary[Index] = 0x5A5A5A5A;

  // 511 characters and the terminator fill the area exactly: the shell gets the whole name.
  std::string Longest(511, 'n');
  Longest[3] = '/';
  Fw.ClearCallLog();
  EXPECT_EQ(open(Longest.c_str(), O_RDONLY), -1);
  EXPECT_EQ(errno, ENOENT);
  std::vector<sim::Call> Named = Fw.Calls(NameCallName());
  ASSERT_EQ(Named.size(), 1u);
  std::string Expected = Longest;
  Expected[3] = '\\';
  EXPECT_EQ(sim::Narrow(Named[0].Text), Expected);

  for (size_t Length : {512u, 513u, 4000u}) {
    SCOPED_TRACE(Length);
    std::string TooLong(Length, 'n');
    Fw.ClearCallLog();
    last_efi_status = EFI_DEVICE_ERROR;
    for (int Flags : {O_RDONLY, O_WRONLY | O_TRUNC, O_CREAT | O_EXCL}) {
      EXPECT_EQ(open(TooLong.c_str(), Flags), -1);
      EXPECT_EQ(errno, ENAMETOOLONG);
      EXPECT_EQ(last_efi_status, EFI_SUCCESS);
    }
    EXPECT_EQ(SlotsInUse(), 0u);
    EXPECT_EQ(ShellNameCalls(), 0u);
    EXPECT_EQ(Fw.CallCount("Shell.GetFileInfo") + Fw.CallCount("File.Open"), 0u);
  }
  for (size_t Index = 0; Index < TmFieldCount; ++Index) {
    EXPECT_EQ(Canary[Index], 0x5A5A5A5A) << Index;
  }

  // A descriptor taken before still works, and a fitting name still opens.
  int Fd = open("data.txt", O_RDONLY);
  EXPECT_EQ(Fd, 0);
  EXPECT_EQ(close(Fd), 0);

  std::u16string WideTooLong(512, u'n');
  Fw.ClearCallLog();
  last_efi_status = EFI_DEVICE_ERROR;
  EXPECT_EQ(delete_file_by_name(WideTooLong.data()), -1);
  EXPECT_EQ(errno, ENAMETOOLONG);
  EXPECT_EQ(last_efi_status, EFI_SUCCESS);
  EXPECT_EQ(ShellNameCalls(), 0u);
}

TEST_P(DescriptorTest, DeleteFileByName) {
  Vol->AddFile("dir/gone.txt", "bye");
  CHAR16 Name[] = u"dir/gone.txt";
  last_efi_status = EFI_DEVICE_ERROR;
  errno = UntouchedErrno;
  EXPECT_EQ(delete_file_by_name(Name), 0);
  EXPECT_EQ(errno, UntouchedErrno);
  EXPECT_EQ(last_efi_status, EFI_SUCCESS);
  EXPECT_FALSE(Vol->Exists("dir/gone.txt"));
  EXPECT_TRUE(Vol->IsDirectory("dir"));

  CHAR16 Missing[] = u"dir/gone.txt";
  EXPECT_EQ(delete_file_by_name(Missing), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(last_efi_status, EFI_NOT_FOUND);
}

// Fault guarded: the shell opens the file, then fails to apply the create
// attributes and reports the failure with the handle still handed out.
// A truncating or exclusive open first asks whether the name is a file. When
// that question fails for another reason than a missing name, the open fails
// with it: going on would open the old file untruncated, or an existing one
// despite O_EXCL.
TEST_P(DescriptorTest, AFailedFileTestFailsTruncatingAndExclusiveOpens) {
  for (int Flags : {O_WRONLY | O_TRUNC, O_RDWR | O_CREAT | O_EXCL}) {
    SCOPED_TRACE(Flags);
    ResetVolume(*Vol);
    Fw.ClearCallLog();
    Fw.FailCall(NameCallName(), 1, EFI_MEDIA_CHANGED);
    EXPECT_EQ(open("data.txt", Flags), -1);
    // The legacy shell's NameToPath answers null for a failure, which the
    // open by name reports as a device error.
    const EFI_STATUS Reason = Legacy() ? EFI_DEVICE_ERROR : EFI_MEDIA_CHANGED;
    EXPECT_EQ(last_efi_status, Reason);
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(Vol->Contents("data.txt").value_or("(gone)"), "hello") << "left as it was";
    EXPECT_EQ(SlotsInUse(), 0u);
    EXPECT_EQ(ShellNameCalls(), 1u) << "only the file test reached the shell";
    Fw.ClearCallFailures();
  }
}

TEST_F(CurrentShellDescriptorTest, FailingOpenThatObtainedAHandleClosesIt) {
  struct FailCase {
    const char* Why;
    const char* Call;
  };
  const FailCase Cases[] = {
      {"the attributes cannot be written", "Shell.SetFileInfo"},
      {"there is no file information to apply them to", "Shell.GetFileInfo"},
  };
  for (const FailCase& Case : Cases) {
    SCOPED_TRACE(Case.Why);
    Fw.ClearCallLog();
    Fw.FailCall(Case.Call, 1, EFI_DEVICE_ERROR);
    EXPECT_EQ(open("new.txt", O_WRONLY | O_CREAT), -1);
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(last_efi_status, EFI_DEVICE_ERROR);
    EXPECT_EQ(SlotsInUse(), 0u);
    EXPECT_EQ(Fw.OpenFileHandles(), 0u) << Fw.DumpCallLog();
    std::vector<sim::Call> Opened = Fw.Calls("Shell.OpenFileByName");
    std::vector<sim::Call> Closed = Fw.Calls("Shell.CloseFile");
    ASSERT_EQ(Opened.size(), 1u);
    ASSERT_EQ(Closed.size(), 1u);
    EXPECT_EQ(Closed[0].Target, Opened[0].Result);
    Fw.ClearCallFailures();
  }
}

TEST_P(DescriptorTest, FileReadsAndWrites) {
  int Fd = open("notes.txt", O_RDWR | O_CREAT);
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

  // Writing through a read-only descriptor.
  Fd = open("notes.txt", O_RDONLY);
  ASSERT_EQ(Fd, 0);
  EXPECT_EQ(write(Fd, "x", 1), -1);
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(last_efi_status, EFI_ACCESS_DENIED);
  EXPECT_EQ(close(Fd), 0);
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

  EXPECT_EQ(write(Fd, "x", 1), -1);
  EXPECT_EQ(errno, EISDIR);
  EXPECT_EQ(last_efi_status, EFI_UNSUPPORTED);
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
  EXPECT_EQ(errno, ENODEV);
  EXPECT_EQ(last_efi_status, EFI_UNSUPPORTED);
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
  EXPECT_EQ(errno, EISDIR);
  EXPECT_EQ(last_efi_status, EFI_UNSUPPORTED);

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
    std::u16string Expected;
    for (size_t Index = 0; Index < Text.size(); ++Index) {
      if (Case.Pattern == 0) Text[Index] = "line\n\xB0xyz0123456789"[Index % 19];
      unsigned char Byte = static_cast<unsigned char>(Text[Index]);
      if (Byte == '\n') {
        Expected += u"\r\n";
      } else if (Byte >= 0x80) {
        Expected += u'\u2591';
      } else {
        Expected += static_cast<char16_t>(Byte);
      }
    }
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
      {"a negative result is not refused", 0, -3, SEEK_SET, -3, 0},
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
    if (Case.Errno == 0 && Case.Result >= 0 && Case.Result < 10) {
      char Byte = 0;
      EXPECT_EQ(read(Fd, &Byte, 1), 1);
      EXPECT_EQ(Byte, '0' + Case.Result);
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

TEST_P(DescriptorTest, Dup2SharesTheHandleUntilTheLastSlotCloses) {
  Vol->AddFile("data.txt", "hello");
  int Fd = open("data.txt", O_RDONLY);
  ASSERT_EQ(Fd, 0);
  errno = UntouchedErrno;
  EXPECT_EQ(dup2(Fd, Fd), Fd);
  EXPECT_EQ(SlotsInUse(), 1u);
  EXPECT_FALSE(handle_is_shared(Fd));

  EXPECT_EQ(dup2(Fd, 5), 5);
  EXPECT_EQ(errno, UntouchedErrno);
  const DescriptorSlot& Copy = runtime_block->descriptors[5];
  EXPECT_EQ(Copy.handle, runtime_block->descriptors[0].handle);
  EXPECT_EQ(Copy.type_and_mode, 0x81FFu);
  EXPECT_EQ(Copy.slot_number, 0u) << "the whole record is copied";
  EXPECT_TRUE(handle_is_shared(Fd));
  EXPECT_TRUE(handle_is_shared(5));
  EXPECT_EQ(open("data.txt", O_RDONLY), 1) << "slot 5 is in use now, 1 is the lowest free";
  EXPECT_EQ(close(1), 0);

  Fw.ClearCallLog();
  EXPECT_EQ(close(Fd), 0);
  EXPECT_EQ(Fw.CallCount(CloseCallName()), 0u);
  EXPECT_EQ(Fw.OpenFileHandles(), 1u);
  EXPECT_FALSE(handle_is_shared(5));
  char Buffer[8] = {};
  EXPECT_EQ(read(5, Buffer, 5), 5);
  EXPECT_STREQ(Buffer, "hello");
  EXPECT_EQ(close(5), 0);
  EXPECT_EQ(Fw.CallCount(CloseCallName()), 1u);

  EXPECT_EQ(dup2(0, 3), -1) << "not open";
  EXPECT_EQ(errno, EBADF);
  Fd = open("stdout:", O_WRONLY);
  ASSERT_EQ(Fd, 0);
  for (int Bad : {20, -1, 1000}) {
    errno = UntouchedErrno;
    EXPECT_EQ(dup2(Fd, Bad), -1) << Bad;
    EXPECT_EQ(errno, EBADF);
  }
  EXPECT_EQ(close(Fd), 0);
}

TEST_P(DescriptorTest, Dup2OntoAnOpenSlotLeavesItsHandleToTheCaller) {
  Vol->AddFile("a.txt", "a");
  Vol->AddFile("b.txt", "b");
  int A = open("a.txt", O_RDONLY);
  int B = open("b.txt", O_RDONLY);
  ASSERT_EQ(A, 0);
  ASSERT_EQ(B, 1);
  auto* Orphan = static_cast<SHELL_FILE_HANDLE>(runtime_block->descriptors[B].handle);
  EXPECT_EQ(dup2(A, B), B);
  EXPECT_EQ(close(A), 0);
  EXPECT_EQ(close(B), 0);
  EXPECT_EQ(Fw.OpenFileHandles(), 1u) << "b.txt's handle was overwritten, not closed";
  EXPECT_EQ(FileOpTable.CloseFile(Orphan), EFI_SUCCESS);
}

TEST_P(DescriptorTest, ConsoleOpenedTwiceSharesOneObject) {
  int First = open("stdout:", O_WRONLY);
  int Second = open("stdout:", O_RDONLY);
  ASSERT_EQ(First, 0);
  ASSERT_EQ(Second, 1);
  EXPECT_EQ(runtime_block->descriptors[0].handle, runtime_block->descriptors[1].handle);
  EXPECT_EQ(close(First), 0);
  EXPECT_NE(runtime_block->console_files[1].Device, nullptr) << "still open for the other";
  Fw.ConOut().Clear();
  EXPECT_EQ(write(Second, "still", 5), 5);
  EXPECT_EQ(Fw.ConOut().Text, u"still");
  EXPECT_EQ(close(Second), 0);
  EXPECT_EQ(runtime_block->console_files[1].Device, nullptr) << "the last close closes it";
  EXPECT_EQ(write(Second, "gone", 4), -1);
  EXPECT_EQ(errno, EBADF);
}

TEST_P(DescriptorTest, CloseErrors) {
  for (int Bad : {-1, 0, 19, 20}) {
    last_efi_status = EFI_DEVICE_ERROR;
    EXPECT_EQ(close(Bad), -1) << Bad;
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(last_efi_status, EFI_SUCCESS);
  }
  // read, write and dup2 leave last_efi_status alone.
  last_efi_status = EFI_DEVICE_ERROR;
  char Byte = 0;
  EXPECT_EQ(read(3, &Byte, 1), -1);
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(write(-2, &Byte, 1), -1);
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(last_efi_status, EFI_DEVICE_ERROR);

  // A failing close frees the slot anyway.
  Vol->AddFile("data.txt", "hello");
  int Fd = open("data.txt", O_RDONLY);
  ASSERT_EQ(Fd, 0);
  auto* Handle = static_cast<SHELL_FILE_HANDLE>(runtime_block->descriptors[Fd].handle);
  Fw.FailCall(CloseCallName(), 1, EFI_DEVICE_ERROR);
  EXPECT_EQ(close(Fd), -1);
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(last_efi_status, EFI_DEVICE_ERROR);
  EXPECT_FALSE(descriptor_is_open(Fd));
  // The injected failure did not close it; the case cleans up.
  EXPECT_EQ(FileOpTable.CloseFile(Handle), EFI_SUCCESS);
}

TEST_P(DescriptorTest, DescriptorHelpers) {
  EXPECT_FALSE(descriptor_is_open(0));
  EXPECT_FALSE(descriptor_is_open(-1));
  EXPECT_FALSE(descriptor_is_open(20));
  EXPECT_EQ(reserve_descriptor(), 0);
  EXPECT_EQ(runtime_block->descriptors[0].type_and_mode, 0x400000u);
  EXPECT_TRUE(descriptor_is_open(0)) << "a reserved slot counts as in use";
  EXPECT_EQ(reserve_descriptor(), 1);
  runtime_block->descriptors[0].type_and_mode = 0;
  EXPECT_EQ(reserve_descriptor(), 0);
  runtime_block->descriptors[0].type_and_mode = 0;
  runtime_block->descriptors[1].type_and_mode = 0;

  // The console test is an address range over the three objects, both ends included.
  int In = open("stdin:", O_RDONLY);
  int Err = open("stderr:", O_WRONLY);
  ASSERT_EQ(In, 0);
  ASSERT_EQ(Err, 1);
  EXPECT_TRUE(descriptor_is_console(In));
  EXPECT_TRUE(descriptor_is_console(Err));
  EXPECT_EQ(close(In), 0);
  EXPECT_EQ(close(Err), 0);
  Vol->AddFile("data.txt", "x");
  int File = open("data.txt", O_RDONLY);
  EXPECT_FALSE(descriptor_is_console(File));
  EXPECT_EQ(close(File), 0);
  EXPECT_FALSE(descriptor_is_console(File)) << "closed";
}

}  // namespace
}  // namespace testing_support
}  // namespace rt

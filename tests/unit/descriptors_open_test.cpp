// open through the descriptor table: the flags against files, directories and
// consoles, the table filling up, names, deletes by name, and the file test of
// truncating and exclusive opens.
#include "descriptor_test.h"

namespace rt {
namespace testing_support {

namespace {

// Runs open against a simulated firmware volume and checks each outcome from several sides: the
// descriptor returned, errno beside last_efi_status, the slot's fields, and the slots and firmware
// handles still in use. The table-driven case takes its targets from names that ResetVolume
// rebuilds before each row, so no row depends on what an earlier one created or deleted.
// Parameterized cases ask Legacy() where the shell generations answer differently, while those on
// the current shell look straight at its logged calls. The call log is cleared, and the error pair
// seeded, ahead of the call under test, because the checks count calls and look for stale values.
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

// One row of the table. Errno is compared only when the open fails, since a successful one must
// leave errno as it was. ContentAfter is compared only for the three file targets, so its null in
// a directory or console row claims nothing.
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

// Both bits are needed for the existence test: the table has a row where O_EXCL alone opens an
// existing file as usual.
constexpr int CreateExclusive = O_CREAT | O_EXCL;

// Rows that fail with EFI_SUCCESS are refusals open decides on itself, with no firmware error left
// to report, such as EEXIST or EISDIR. Where the firmware refuses, the status shows it: writing
// locked.txt gives EACCES together with EFI_ACCESS_DENIED.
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
    {"exclusive create with truncate refuses before it deletes", Target::File,
     O_WRONLY | CreateExclusive | O_TRUNC, false, EEXIST, EFI_SUCCESS, "hello"},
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
    {"exclusive create refuses an existing directory", Target::Directory, CreateExclusive, false,
     EEXIST, EFI_SUCCESS, nullptr},
    {"truncate refuses a directory", Target::Directory, O_TRUNC, false, EISDIR, EFI_SUCCESS,
     nullptr},
    {"a directory does not open write-only", Target::Directory, O_WRONLY, false, EISDIR,
     EFI_SUCCESS, nullptr},
    {"a directory does not open for reading and writing", Target::Directory, O_RDWR, false, EISDIR,
     EFI_SUCCESS, nullptr},
    {"create does not open a directory", Target::Directory, O_RDONLY | O_CREAT, false, EISDIR,
     EFI_SUCCESS, nullptr, true},
    {"a console name ignores the access mode", Target::Console, O_RDONLY, true, 0, EFI_SUCCESS,
     nullptr},
    {"a console name ignores create, exclusive and truncate", Target::Console,
     O_RDWR | CreateExclusive | O_TRUNC, true, 0, EFI_SUCCESS, nullptr},
};

// Restores the starting volume. missing.txt is removed but not added again, because the creating
// rows leave one behind; the Exists test covers names that are not there, as on the first run.
void ResetVolume(sim::Volume& Vol) {
  for (const char* Name : {"data.txt", "locked.txt", "dir", "missing.txt"}) {
    if (Vol.Exists(Name)) Vol.Remove(Name);
  }
  Vol.AddFile("data.txt", "hello");
  Vol.AddFile("locked.txt", "sealed", EFI_FILE_READ_ONLY | EFI_FILE_ARCHIVE);
  Vol.AddDirectory("dir");
  // A file inside the directory lets the table notice if a truncating open emptied the directory
  // without removing it.
  Vol.AddFile("dir/inside.txt", "x");
}

TEST_P(DescriptorTest, OpenFlagsTable) {
  for (const OpenCase& Case : OpenCases) {
    SCOPED_TRACE(Case.Why);
    ResetVolume(*Vol);
    Fw.ClearCallLog();
    // A sentinel that open must not change on success; on failure it has to be replaced by the
    // expected number.
    errno = UntouchedErrno;
    last_efi_status = EFI_DEVICE_ERROR;  // open clears it on entry

    bool Opens = Case.Opens;
    int Errno = Case.Errno;
    EFI_STATUS Status = Case.Status;
    // Only the row with O_RDONLY | O_CREAT on a directory sets this. The legacy shell's result
    // stays EISDIR with EFI_SUCCESS, while the current shell's own refusal surfaces as EACCES with
    // EFI_ACCESS_DENIED.
    if (Case.CurrentShellRefusesDirectory && !Legacy()) {
      Opens = false;
      Errno = EACCES;
      Status = EFI_ACCESS_DENIED;
    }

    int Fd = open(TargetName(Case.What), Case.Flags, 0644);
    EXPECT_EQ(last_efi_status, Status);
    if (Opens) {
      // Each row closes what it opened, so the lowest free slot is 0 again. A slot leaked by an
      // earlier row would show up here as 1.
      ASSERT_EQ(Fd, 0);
      EXPECT_EQ(errno, UntouchedErrno);
      const DescriptorSlot& Slot = runtime_block->descriptors[0];
      EXPECT_EQ(Slot.open_flags, static_cast<UINT32>(Case.Flags));
      // The slot holds 0x1FF, octal 0777, although 0644 was passed: the mode argument does not
      // reach this field.
      EXPECT_EQ(Slot.permissions, 0x1FFu);
      if (Case.What == Target::Console) {
        EXPECT_EQ(Slot.type_and_mode, 0x1A1FFu);
        // A console slot points at the shared object inside runtime_block, not at a handle from
        // the firmware.
        EXPECT_EQ(Slot.handle, &runtime_block->console_files[1].FileProtocol);
        EXPECT_TRUE(descriptor_is_console(Fd));
        EXPECT_EQ(ShellNameCalls(), 0u) << "a console name never reaches the shell";
      } else {
        // The row that reads a directory comes through here as well, so a directory's slot carries
        // the same value as a file's.
        EXPECT_EQ(Slot.type_and_mode, 0x81FFu);
        EXPECT_FALSE(descriptor_is_console(Fd));
      }
      EXPECT_EQ(close(Fd), 0);
    } else {
      EXPECT_EQ(Fd, -1);
      EXPECT_EQ(errno, Errno);
    }
    EXPECT_EQ(SlotsInUse(), 0u) << "a failing open leaves no slot reserved";
    // Counts handles on both paths, including any that the file test or the delete opened before
    // the final open.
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
    // Directories have no content to compare. What matters is that the refused O_TRUNC and O_EXCL
    // opens deleted neither the directory nor the file in it.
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
  // With EFI's read bit 1, write bit 2 and create bit 63, the value 0x8000000000000003 is create,
  // write and read together. O_TRUNC gets it even without O_CREAT, since the file has been deleted
  // by then and must be made anew. The value 0x4 has neither the read nor the write bit.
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
    int Fd = open("data.txt", Case.Flags, 0644);
    // A truncating open tests and deletes the file first; the last open is the one.
    std::vector<sim::Call> Opens = Fw.Calls("Shell.OpenFileByName");
    // Stops before back() is called on an empty vector.
    ASSERT_FALSE(Opens.empty());
    EXPECT_EQ(Opens.back().Arg, Case.Mode);
    // A mode the shell rejects gives no descriptor to close, yet its call is in the log and its
    // mode has been compared.
    if (Fd >= 0) {
      EXPECT_EQ(close(Fd), 0);
    }
  }
}

// Slot 0 holds a file and slots 1 to 19 hold consoles, so the table fills up while a single
// firmware handle is open. That keeps the handle count below easy to follow.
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
  // EMFILE comes with EFI_SUCCESS: the seeded device error was cleared, and no firmware call
  // replaced it.
  EXPECT_EQ(last_efi_status, EFI_SUCCESS);
  EXPECT_EQ(ShellNameCalls(), 0u) << "no slot, no shell open";
  // A console name needs a slot like any other, even though it never goes to the shell.
  EXPECT_EQ(open("stdout:", O_WRONLY), -1);
  EXPECT_EQ(errno, EMFILE);
  EXPECT_EQ(reserve_descriptor(), -1);

  EXPECT_EQ(close(13), 0);
  // Slot 13 is the only free one, so the new descriptor must be 13. It holds a file where a
  // console was, which makes two firmware handles with slot 0.
  EXPECT_EQ(open("data.txt", O_RDONLY), 13);
  EXPECT_EQ(Fw.OpenFileHandles(), 2u);
  for (int Fd = 0; Fd < 20; ++Fd) EXPECT_EQ(close(Fd), 0) << Fd;
  // A second close of the same number finds an empty slot and must not succeed again.
  EXPECT_EQ(close(0), -1);
  EXPECT_EQ(errno, EBADF);
}

TEST_P(DescriptorTest, SlashSeparatorsReachTheShellAsBackslashes) {
  Vol->AddFile("dir/sub/file.txt", "deep");
  Fw.ClearCallLog();
  int Fd = open("dir/sub/file.txt", O_RDONLY);
  ASSERT_EQ(Fd, 0);
  // NameCallName() gives the call that carries the name under the shell being tested. A plain open
  // makes it once, with no file test before it.
  std::vector<sim::Call> Named = Fw.Calls(NameCallName());
  ASSERT_EQ(Named.size(), 1u);
  EXPECT_EQ(sim::Narrow(Named[0].Text), "dir\\sub\\file.txt");
  // Zero filled, so the four bytes read are followed by a terminator for the string comparison.
  char Buffer[8] = {};
  EXPECT_EQ(read(Fd, Buffer, sizeof Buffer), 4);
  EXPECT_STREQ(Buffer, "deep");
  EXPECT_EQ(close(Fd), 0);

  // The delete before a truncating open goes by the same name.
  Fd = open("dir/sub/file.txt", O_WRONLY | O_TRUNC);
  ASSERT_EQ(Fd, 0);
  EXPECT_EQ(close(Fd), 0);
  EXPECT_EQ(Vol->Contents("dir\\sub\\file.txt"), std::optional<std::string>(""));

  // The conversion works in place, one unit for one: the doubled and the trailing separator both
  // stay, and the length does not change.
  CHAR16 Name[] = u"/a/b//c/";
  convert_separators(Name);
  EXPECT_EQ(std::u16string(Name), u"\\a\\b\\\\c\\");
}

TEST_P(DescriptorTest, NamesTooLongForTheScratchArea) {
  Vol->AddFile("data.txt", "hello");
  // A name written past the end of the wide scratch would land here first, so a changed pattern
  // reveals an overrun that the return values might hide.
  INT32* Canary = runtime_block->time_scratch;  // right behind the wide scratch
  for (size_t Index = 0; Index < TmFieldCount; ++Index) Canary[Index] = 0x5A5A5A5A;

  // 511 characters and the terminator fill the area exactly: the shell gets the
  // whole name (in components that FAT can hold).
  std::string Longest(511, 'n');
  // The separators cut the 511 characters into components of 3, 196, 199 and 110, each within
  // FAT's limit of 255.
  for (size_t Index : {3u, 200u, 400u}) Longest[Index] = '/';
  Fw.ClearCallLog();
  EXPECT_EQ(open(Longest.c_str(), O_RDONLY), -1);
  // ENOENT rather than ENAMETOOLONG shows that the length was accepted and the name was really
  // looked up.
  EXPECT_EQ(errno, ENOENT);
  std::vector<sim::Call> Named = Fw.Calls(NameCallName());
  ASSERT_EQ(Named.size(), 1u);
  std::string Expected = Longest;
  for (size_t Index : {3u, 200u, 400u}) Expected[Index] = '\\';
  EXPECT_EQ(sim::Narrow(Named[0].Text), Expected);

  // 512 characters need 513 units with the terminator, one more than the area holds; 4000 would
  // run far beyond it.
  for (size_t Length : {512u, 513u, 4000u}) {
    SCOPED_TRACE(Length);
    std::string TooLong(Length, 'n');
    Fw.ClearCallLog();
    last_efi_status = EFI_DEVICE_ERROR;
    // A plain open, one that deletes first and one that tests for existence first: on each path
    // the length must be refused before the firmware is asked anything.
    for (int Flags : {O_RDONLY, O_WRONLY | O_TRUNC, O_CREAT | O_EXCL}) {
      EXPECT_EQ(open(TooLong.c_str(), Flags, 0644), -1);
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

  // The delete takes a wide name directly, without going through open, and has to keep the same
  // limit itself.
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

  // A fresh array, so the second delete does not depend on what the first one left in Name.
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
  // One set of flags truncates and the other is exclusive, the two reasons for asking about the
  // file first.
  for (int Flags : {O_WRONLY | O_TRUNC, O_RDWR | O_CREAT | O_EXCL}) {
    SCOPED_TRACE(Flags);
    ResetVolume(*Vol);
    Fw.ClearCallLog();
    // The first call that carries a name is the file test's, so the failure hits the question and
    // not the open that would follow.
    Fw.FailCall(NameCallName(), 1, EFI_MEDIA_CHANGED);
    EXPECT_EQ(open("data.txt", Flags, 0644), -1);
    // The legacy shell's NameToPath answers null for a failure, which the
    // open by name reports as a device error.
    const EFI_STATUS Reason = Legacy() ? EFI_DEVICE_ERROR : EFI_MEDIA_CHANGED;
    EXPECT_EQ(last_efi_status, Reason);
    EXPECT_EQ(errno, EIO);
    // value_or turns a deleted file into "(gone)", so a wrong delete is reported as a plain
    // mismatch.
    EXPECT_EQ(Vol->Contents("data.txt").value_or("(gone)"), "hello") << "left as it was";
    EXPECT_EQ(SlotsInUse(), 0u);
    EXPECT_EQ(ShellNameCalls(), 1u) << "only the file test reached the shell";
    Fw.ClearCallFailures();
  }
}

// The open itself succeeds and the step after it is made to fail, so a handle exists although the
// caller gets -1. Nobody else could close it then, so open has to.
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
    EXPECT_EQ(open("new.txt", O_WRONLY | O_CREAT, 0644), -1);
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(last_efi_status, EFI_DEVICE_ERROR);
    EXPECT_EQ(SlotsInUse(), 0u);
    EXPECT_EQ(Fw.OpenFileHandles(), 0u) << Fw.DumpCallLog();
    std::vector<sim::Call> Opened = Fw.Calls("Shell.OpenFileByName");
    std::vector<sim::Call> Closed = Fw.Calls("Shell.CloseFile");
    ASSERT_EQ(Opened.size(), 1u);
    ASSERT_EQ(Closed.size(), 1u);
    // Compares the handle closed with the one handed out; a count of one close alone would not
    // show that it was the right one.
    EXPECT_EQ(Closed[0].Target, Opened[0].Result);
    Fw.ClearCallFailures();
  }
}

// Both descriptors point at console_files[1], so closing one must leave the object usable through
// the other. Device serves as the sign of it: set while either is open, null after the last close.
TEST_P(DescriptorTest, ConsoleOpenedTwiceSharesOneObject) {
  int First = open("stdout:", O_WRONLY);
  int Second = open("stdout:", O_RDWR);
  ASSERT_EQ(First, 0);
  ASSERT_EQ(Second, 1);
  EXPECT_EQ(runtime_block->descriptors[0].handle, runtime_block->descriptors[1].handle);
  EXPECT_EQ(close(First), 0);
  EXPECT_NE(runtime_block->console_files[1].Device, nullptr) << "still open for the other";
  // Drops earlier output, so the text compared below is exactly what this write produced.
  Fw.ConOut().Clear();
  EXPECT_EQ(write(Second, "still", 5), 5);
  EXPECT_EQ(Fw.ConOut().Text, u"still");
  EXPECT_EQ(close(Second), 0);
  EXPECT_EQ(runtime_block->console_files[1].Device, nullptr) << "the last close closes it";
  EXPECT_EQ(write(Second, "gone", 4), -1);
  EXPECT_EQ(errno, EBADF);
}

}  // namespace
}  // namespace testing_support
}  // namespace rt

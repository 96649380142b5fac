// stat, lstat, chmod, fchmod, mkdir and umask on the simulated firmware, under
// both shell generations and both FAT drivers: a scenario table for each, with
// what is on the volume afterwards.
#include <string>

#include "libc_fixture.h"
#include "libc/file_status_names.h"
#include "libc/stdio/character_io.h"
#include "libc/stdio/fopen.h"
#include "libc/unistd/file_names.h"

namespace rt {
namespace {

using testing_support::ShellAndDriverLibcTest;
using testing_support::UntouchedErrno;

// Runs the calls that read or set a file's status and mode against a simulated volume and checks
// both sides: the result with errno and last_efi_status, and what Vol holds afterwards. SetUp
// gives each test the same small tree and a mask of 022, since umask keeps its value between calls
// and several tests change it. Expectations branch on UBoot(), whose driver keeps no read-only
// attribute, and on Legacy(), where setting attributes goes through another firmware call.
// UntouchedErrno is stored in errno before a call to show whether the call wrote to it.
class FileStatusNamesTest : public ShellAndDriverLibcTest {
 protected:
  void SetUp() override {
    ShellAndDriverLibcTest::SetUp();
    Vol->AddFile("data.txt", "data");
    Vol->AddFile("locked.txt", "abc", EFI_FILE_READ_ONLY | EFI_FILE_ARCHIVE);
    Vol->AddFile("dir/inner.txt", "inner");
    Vol->AddDirectory("empty");
    umask(022);
  }
  bool ReadOnlyOnVolume(const char* Path) const {
    // The result of Stat is used without a check, so the path must exist on the volume; callers
    // with a doubtful name ask Exists first.
    return (Vol->Stat(Path)->Attribute & EFI_FILE_READ_ONLY) != 0;
  }
  // U-Boot's driver neither reports nor keeps the read-only attribute.
  UINT32 WriteBits(bool ReadOnly) const { return ReadOnly && !UBoot() ? 0 : 0222; }
};

TEST_P(FileStatusNamesTest, StatScenarios) {
  struct Case {
    const char* Name;
    int Errno;        // 0: success
    UINT32 Type;      // S_IFREG or S_IFDIR on success
    bool ReadOnly;
    INT64 Size;       // of a file
  };
  // The names vary in case, separator, dot entries and volume prefix but must reach the same
  // entries. A trailing slash demands a directory, so "dir/" passes and "data.txt/" is ENOTDIR.
  const Case Cases[] = {
      {"data.txt", 0, S_IFREG, false, 4},
      {"DATA.TXT", 0, S_IFREG, false, 4},
      {"locked.txt", 0, S_IFREG, true, 3},
      {"dir/inner.txt", 0, S_IFREG, false, 5},
      {"dir\\..\\data.txt", 0, S_IFREG, false, 4},
      {"fs0:\\dir\\inner.txt", 0, S_IFREG, false, 5},
      {"dir", 0, S_IFDIR, false, 0},
      {"dir/", 0, S_IFDIR, false, 0},
      {"/", 0, S_IFDIR, false, 0},
      {"data.txt/", ENOTDIR, 0, false, 0},
      {"missing.txt", ENOENT, 0, false, 0},
      {"missing/x.txt", ENOENT, 0, false, 0},
      {"", ENOENT, 0, false, 0},
  };
  for (const Case& C : Cases) {
    for (auto* Call : {&stat, &lstat}) {
      struct stat Record = {};
      // 77 is a marker: success must replace it with 1, and failure must leave it there.
      Record.st_nlink = 77;
      errno = UntouchedErrno;
      EXPECT_EQ(Call(C.Name, &Record), C.Errno == 0 ? 0 : -1) << C.Name;
      // Rows that succeed expect 0 here, so a successful stat clears errno, whereas chmod and
      // mkdir below leave it as it was.
      EXPECT_EQ(errno, C.Errno) << C.Name;
      if (C.Errno != 0) {
        EXPECT_EQ(Record.st_nlink, 77u) << C.Name << ": the record is untouched";
        continue;
      }
      EXPECT_EQ(Record.st_mode & S_IFMT, C.Type) << C.Name;
      // Read and search bits are there in every case, and only a writable file adds 0222. So
      // data.txt gives 0777, a directory 0555, and locked.txt 0555 unless the driver is U-Boot's,
      // which gives 0777.
      EXPECT_EQ(Record.st_mode & 0777, 0555 | (C.Type == S_IFREG ? WriteBits(C.ReadOnly) : 0))
          << C.Name;
      EXPECT_EQ(Record.st_nlink, 1u);
      if (C.Type == S_IFREG) EXPECT_EQ(Record.st_size, C.Size) << C.Name;
    }
  }
}

TEST_P(FileStatusNamesTest, StatAgreesWithFstat) {
  // The 250000000 is the nanosecond field, a quarter of a second, and is checked below as the
  // fraction of the birth time.
  EFI_TIME Create = {2021, 3, 4, 5, 6, 7, 0, 250000000, 0, 0, 0};
  EFI_TIME Modify = {2022, 8, 9, 10, 11, 12, 0, 0, 0, 0, 0};
  Vol->SetTimes("data.txt", Create, Modify, Modify);
  struct stat ByName = {};
  struct stat ByDescriptor = {};
  ASSERT_EQ(stat("data.txt", &ByName), 0);
  const int Fd = open("data.txt", O_RDONLY);
  ASSERT_GE(Fd, 0);
  ASSERT_EQ(fstat(Fd, &ByDescriptor), 0);
  EXPECT_EQ(close(Fd), 0);
  EXPECT_EQ(ByName.st_ino, ByDescriptor.st_ino) << "one entry, one number";
  EXPECT_EQ(ByName.st_mtim.tv_sec, ByDescriptor.st_mtim.tv_sec);
  EXPECT_EQ(ByName.st_ctim.tv_sec, ByName.st_mtim.tv_sec) << "FAT keeps no change time";
  // Four bytes of data still take up one whole block.
  EXPECT_EQ(ByName.st_blocks, 1);
  struct stat Other = {};
  ASSERT_EQ(stat("dir/inner.txt", &Other), 0);
  EXPECT_NE(Other.st_ino, ByName.st_ino);
  if (!UBoot()) {
    EXPECT_EQ(ByName.st_birthtim.tv_nsec, 250000000) << "the creation time's fraction";
    EXPECT_NE(ByName.st_birthtim.tv_sec, ByName.st_mtim.tv_sec);
  }
}

TEST_P(FileStatusNamesTest, ChmodScenarios) {
  struct Case {
    const char* Name;
    mode_t Mode;
    int Errno;
    bool ReadOnly;  // afterwards, where the driver keeps it
  };
  // The rows build on each other: data.txt turns read-only, writable and read-only again, and is
  // left read-only for the write-protected check at the end. Mode 0200 alone is enough to make
  // locked.txt writable.
  const Case Cases[] = {
      {"data.txt", 0444, 0, true},   {"data.txt", 0644, 0, false},
      {"locked.txt", 0200, 0, false}, {"data.txt", 0555, 0, true},
      {"empty", 0555, 0, true},      {"missing.txt", 0644, ENOENT, false},
      {"data.txt/", 0644, ENOTDIR, true},
  };
  for (const Case& C : Cases) {
    // Exists comes first because some rows name nothing on the volume. The old state is needed for
    // U-Boot, where it must be unchanged afterwards.
    const bool Before = Vol->Exists(C.Name) && ReadOnlyOnVolume(C.Name);
    errno = UntouchedErrno;
    EXPECT_EQ(chmod(C.Name, C.Mode), C.Errno == 0 ? 0 : -1) << C.Name;
    EXPECT_EQ(errno, C.Errno == 0 ? UntouchedErrno : C.Errno) << C.Name;
    if (C.Errno != 0) continue;
    // U-Boot answers success and keeps nothing.
    EXPECT_EQ(ReadOnlyOnVolume(C.Name), UBoot() ? Before : C.ReadOnly) << C.Name;
    EXPECT_EQ(access(C.Name, W_OK), C.ReadOnly && !UBoot() ? -1 : 0) << C.Name;
  }
  EXPECT_EQ(Vol->Contents("data.txt"), "data") << "the data stays";
  // Set only after the table has run, because its rows need a volume that accepts changes.
  Vol->Options().ReadOnly = true;
  errno = UntouchedErrno;
  // U-Boot answers success on write-protected media too, and keeps nothing.
  EXPECT_EQ(chmod("data.txt", 0644), UBoot() ? 0 : -1);
  EXPECT_EQ(errno, UBoot() ? UntouchedErrno : EROFS);
  EXPECT_EQ(last_efi_status, UBoot() ? EFI_SUCCESS : EFI_WRITE_PROTECTED);
}

TEST_P(FileStatusNamesTest, FchmodOfDescriptors) {
  const int Fd = open("data.txt", O_RDWR);
  ASSERT_GE(Fd, 0);
  EXPECT_EQ(fchmod(Fd, 0444), 0);
  // The mode change applies to the file's entry, not to the access this descriptor was opened
  // with.
  EXPECT_EQ(write(Fd, "x", 1), 1) << "the descriptor stays writable";
  EXPECT_EQ(close(Fd), 0);
  EXPECT_EQ(ReadOnlyOnVolume("data.txt"), !UBoot());
  errno = UntouchedErrno;
  EXPECT_EQ(fchmod(Fd, 0644), -1);
  EXPECT_EQ(errno, EBADF);
  // The console must land on descriptor 0, because the calls after it use that number directly.
  ASSERT_EQ(open("stdout:", O_WRONLY), 0);
  EXPECT_EQ(fchmod(0, 0644), -1);
  EXPECT_EQ(errno, EINVAL) << "a console has no attributes";
  EXPECT_EQ(close(0), 0);
}

TEST_P(FileStatusNamesTest, MkdirScenarios) {
  struct Case {
    const char* Name;
    int Errno;
    const char* Path;  // what must be a directory (or, on failure, stay as it was)
    bool Exists;
  };
  // Order matters: "new" has to be made before "new/deeper/" and before the row that expects
  // EEXIST. For "missing/child" the path checked is the parent, which must not be created along
  // the way.
  const Case Cases[] = {
      {"new", 0, "new", true},
      {"new/deeper/", 0, "new/deeper", true},
      {"new", EEXIST, "new", true},
      {"data.txt", EEXIST, "data.txt", true},
      {"missing/child", ENOENT, "missing", false},
      {"data.txt/child", ENOTDIR, "data.txt/child", false},
      {"bad*name", EINVAL, "bad*name", false},
      {"", ENOENT, "nothing", false},
  };
  for (const Case& C : Cases) {
    errno = UntouchedErrno;
    EXPECT_EQ(mkdir(C.Name, 0777), C.Errno == 0 ? 0 : -1) << C.Name;
    EXPECT_EQ(errno, C.Errno == 0 ? UntouchedErrno : C.Errno) << C.Name;
    EXPECT_EQ(Vol->Exists(C.Path), C.Exists) << C.Name;
    if (C.Errno == 0) EXPECT_TRUE(Vol->IsDirectory(C.Path)) << C.Name;
  }
  EXPECT_FALSE(Vol->Exists("missing/child"));
  // 0777 under the mask 022 is 0755, which keeps the owner's write bit.
  EXPECT_FALSE(ReadOnlyOnVolume("new"));
}

TEST_P(FileStatusNamesTest, UmaskAppliesToMkdir) {
  // Each umask call returns the mask it replaces, so the value set here is read back by the next
  // umask call.
  EXPECT_EQ(umask(0277), 022u);
  EXPECT_EQ(mkdir("sealed", 0777), 0);
  EXPECT_EQ(ReadOnlyOnVolume("sealed"), !UBoot()) << "0777 without 0277 has no owner write";
  // 01022 has one bit above 0777. The following call returns 022, which shows that this bit was
  // dropped.
  EXPECT_EQ(umask(01022), 0277u);
  EXPECT_EQ(umask(022), 022u) << "only the permission bits are kept";
  EXPECT_EQ(mkdir("open", 0755), 0);
  EXPECT_FALSE(ReadOnlyOnVolume("open"));
  EXPECT_EQ(mkdir("shut", 0555), 0);
  EXPECT_EQ(ReadOnlyOnVolume("shut"), !UBoot());
}

TEST_P(FileStatusNamesTest, OpenAppliesTheModeToFilesItCreates) {
  struct Case {
    const char* Name;
    UINT32 Mask;
    int Flags;
    UINT32 Mode;
    bool ReadOnly;  // on the volume afterwards, where the driver keeps it
  };
  // The mode is cut by the mask, and the owner's write bit then decides. For "new-masked", 0666
  // without 0200 is 0466, so the file is read-only although group and others still have their
  // write bits.
  const Case Cases[] = {
      {"new-0444", 022, O_WRONLY | O_CREAT, 0444, true},
      {"new-0644", 022, O_RDWR | O_CREAT, 0644, false},
      {"new-masked", 0200, O_WRONLY | O_CREAT | O_TRUNC, 0666, true},
      {"new-excl", 022, O_RDWR | O_CREAT | O_EXCL, 0400, true},
      {"data.txt", 022, O_RDWR | O_CREAT, 0444, false},            // exists: keeps its attribute
      {"data.txt", 0777, O_WRONLY | O_CREAT | O_TRUNC, 0666, false},  // replaced, not created
      {"dir/inner-new", 0, O_WRONLY | O_CREAT, 0555, true},
  };
  for (const Case& C : Cases) {
    umask(C.Mask);
    const int Fd = open(C.Name, C.Flags, C.Mode);
    ASSERT_GE(Fd, 0) << C.Name << ": errno " << errno;
    // Must hold for the read-only rows too: the attribute takes effect on the volume without
    // taking write access from the descriptor that created the file.
    EXPECT_EQ(write(Fd, "xy", 2), 2) << C.Name << ": the descriptor stays writable";
    EXPECT_EQ(close(Fd), 0) << C.Name;
    EXPECT_EQ(ReadOnlyOnVolume(C.Name), C.ReadOnly && !UBoot()) << C.Name;
    // Only the first two bytes are compared, because without O_TRUNC the old contents of data.txt
    // stay behind them, giving "xyta".
    EXPECT_EQ(Vol->Contents(C.Name).value_or("").substr(0, 2), "xy") << C.Name;
  }
  umask(022);
  errno = UntouchedErrno;
  // The table above created this name, so O_EXCL has to refuse it.
  EXPECT_EQ(open("new-excl", O_RDWR | O_CREAT | O_EXCL, 0644), -1);
  EXPECT_EQ(errno, EEXIST);
  const int Fd = creat("made-by-creat", 0444);
  ASSERT_GE(Fd, 0);
  EXPECT_EQ(write(Fd, "c", 1), 1);
  char Byte = 0;
  EXPECT_EQ(read(Fd, &Byte, 1), -1) << "creat opens for writing only";
  EXPECT_EQ(close(Fd), 0);
  EXPECT_EQ(ReadOnlyOnVolume("made-by-creat"), !UBoot());
}

TEST_P(FileStatusNamesTest, StreamsCreateFilesUnderTheMask) {
  // fopen takes no mode, so the mask alone decides: 0666 without 0222 is 0444, which has no write
  // bit left.
  umask(0222);
  FILE* Stream = fopen("by-fopen.txt", "w");
  ASSERT_NE(Stream, nullptr);
  EXPECT_GE(fputs("text", Stream), 0);
  EXPECT_EQ(fclose(Stream), 0);
  EXPECT_EQ(ReadOnlyOnVolume("by-fopen.txt"), !UBoot()) << "0666 under 0222";
  EXPECT_EQ(Vol->Contents("by-fopen.txt").value_or(""), "text");
  umask(022);
}

TEST_P(FileStatusNamesTest, OpenLeavesNoFileWhenTheAttributeCannotBeSet) {
  // The current shell's create sets the attributes once before the read-only step.
  Fw.FailCall(Legacy() ? "File.SetInfo" : "Shell.SetFileInfo", Legacy() ? 1 : 2, EFI_DEVICE_ERROR);
  errno = UntouchedErrno;
  EXPECT_EQ(open("sealed", O_WRONLY | O_CREAT, 0444), -1);
  // EFI_DEVICE_ERROR has no errno of its own and becomes EIO; last_efi_status keeps the exact
  // cause.
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(last_efi_status, EFI_DEVICE_ERROR);
  // The file is created before its attribute is set, so a failure at that point has to remove it
  // again and also give back the descriptor.
  EXPECT_FALSE(Vol->Exists("sealed"));
  for (int Fd = 0; Fd < 20; ++Fd) EXPECT_FALSE(descriptor_is_open(Fd)) << "no slot kept";
}

TEST_P(FileStatusNamesTest, MkdirLeavesNothingWhenTheAttributeCannotBeSet) {
  // Masking every bit leaves mode 0, so the directory must be made read-only and mkdir has to
  // reach the step that is made to fail.
  umask(0777);
  Fw.FailCall(Legacy() ? "File.SetInfo" : "Shell.SetFileInfo", 1, EFI_DEVICE_ERROR);
  errno = UntouchedErrno;
  EXPECT_EQ(mkdir("sealed", 0777), -1);
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(last_efi_status, EFI_DEVICE_ERROR);
  EXPECT_FALSE(Vol->Exists("sealed"));
}

TEST_P(FileStatusNamesTest, ReadOnlyVolume) {
  // The tree from SetUp is already in place, so reads still find their files and only changes meet
  // the protection.
  Vol->Options().ReadOnly = true;
  errno = UntouchedErrno;
  EXPECT_EQ(mkdir("new", 0777), -1);
  // U-Boot finds no name to create on write-protected media.
  EXPECT_EQ(errno, UBoot() ? ENOENT : EROFS);
  EXPECT_EQ(last_efi_status, UBoot() ? EFI_NOT_FOUND : EFI_WRITE_PROTECTED);
  EXPECT_FALSE(Vol->Exists("new"));
  errno = UntouchedErrno;
  // U-Boot opens a file on such media for writing: only the write fails.
  EXPECT_EQ(access("data.txt", W_OK), UBoot() ? 0 : -1);
  EXPECT_EQ(errno, UBoot() ? UntouchedErrno : EROFS);
  EXPECT_EQ(last_efi_status, UBoot() ? EFI_SUCCESS : EFI_WRITE_PROTECTED);
  EXPECT_EQ(access("empty", W_OK), UBoot() ? 0 : -1) << "a directory as well";
  EXPECT_EQ(access("data.txt", R_OK), 0);
  struct stat Record = {};
  EXPECT_EQ(stat("data.txt", &Record), 0) << "reading needs no writable volume";
}

TEST_P(FileStatusNamesTest, NamesFatCannotHoldReachNoFirmware) {
  // The limit applies to each component, not to the whole path: 255 characters pass at the end of
  // this test, while 256 fail both alone and after "dir/".
  const std::string Longest(255, 'n');
  const std::string TooLong(256, 'n');
  struct Case {
    std::string Name;
    int Errno;
  };
  // A colon is refused once the volume prefix is past, and a dot or space may not end a name.
  // "dir./inner.txt" shows that components before the last are checked too.
  const Case Cases[] = {
      {"a*b.txt", EINVAL},          {"a?b.txt", EINVAL},        {"a<b", EINVAL},
      {"a>b", EINVAL},              {"a|b", EINVAL},            {"a\"b", EINVAL},
      {"fs0:\\a:b", EINVAL},        {"tab\there", EINVAL},      {"name.", EINVAL},
      {"name ", EINVAL},            {"dir./inner.txt", EINVAL}, {TooLong, ENAMETOOLONG},
      {"dir/" + TooLong, ENAMETOOLONG},
  };
  for (const Case& C : Cases) {
    // Emptied for each row, so that the count at the end of the loop covers only this name's four
    // calls.
    Fw.ClearCallLog();
    struct stat Record = {};
    errno = UntouchedErrno;
    // Preset to an error so that EFI_SUCCESS below proves stat reset it: the refusal is the
    // library's own and has no firmware status behind it.
    last_efi_status = EFI_DEVICE_ERROR;
    EXPECT_EQ(stat(C.Name.c_str(), &Record), -1) << C.Name;
    EXPECT_EQ(errno, C.Errno) << C.Name;
    EXPECT_EQ(last_efi_status, EFI_SUCCESS) << C.Name;
    EXPECT_EQ(mkdir(C.Name.c_str(), 0777), -1) << C.Name;
    EXPECT_EQ(errno, C.Errno) << C.Name;
    EXPECT_EQ(unlink(C.Name.c_str()), -1) << C.Name;
    EXPECT_EQ(errno, C.Errno) << C.Name;
    EXPECT_EQ(chmod(C.Name.c_str(), 0644), -1) << C.Name;
    EXPECT_EQ(errno, C.Errno) << C.Name;
    EXPECT_EQ(ShellNameCalls(), 0u) << C.Name << ": no name reached the shell";
  }
  // What FAT holds passes: the longest component, dots inside, and the dot entries.
  for (const std::string Name : {Longest, std::string("two.dots.txt"), std::string("dir/./..")}) {
    errno = UntouchedErrno;
    struct stat Record = {};
    const int Result = stat(Name.c_str(), &Record);
    // The test only asks that the name gets past the check: "dir/./.." leads to the root, while
    // the other two are not on the volume and may answer ENOENT.
    EXPECT_TRUE(Result == 0 || errno == ENOENT) << Name << ": errno " << errno;
  }
}

INSTANTIATE_TEST_SUITE_P(ShellsAndDrivers, FileStatusNamesTest,
                         testing_support::AllShellsAndDrivers(),
                         testing_support::ShellAndDriverName);

}  // namespace
}  // namespace rt

// Directory streams on the simulated firmware, under both shell generations and
// both FAT drivers: what a listing holds (the dots at the root too, names in
// either locale, types and numbers), the errors of each call with the error
// pair, an entry larger than the first record, a directory changed while it
// is read, and scandir.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "libc_fixture.h"
#include "libc/console_utf8.h"
#include "libc/dirent/dirent.h"
#include "libc/file_status_names.h"
#include "libc/open.h"
#include "libc/stdlib/malloc.h"

namespace rt {
namespace {

using testing_support::ShellAndDriverLibcTest;
using testing_support::UntouchedErrno;

struct Listed {
  std::string Name;
  unsigned char Type;
  UINT64 Number;
  bool operator==(const Listed& Other) const {
    return Name == Other.Name && Type == Other.Type;
  }
};

// The test helpers take a byte a unit; a name of any units is made through
// the volume's own file protocol.
void MakeFile(sim::Volume& Volume, std::u16string Path) {
  EFI_FILE_PROTOCOL* Root = nullptr;
  ASSERT_EQ(Volume.FileSystem()->OpenVolume(Volume.FileSystem(), &Root), EFI_SUCCESS);
  EFI_FILE_PROTOCOL* Made = nullptr;
  ASSERT_EQ(Root->Open(Root, &Made, Path.data(),
                       EFI_FILE_MODE_CREATE | EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE, 0),
            EFI_SUCCESS);
  EXPECT_EQ(Made->Close(Made), EFI_SUCCESS);
  EXPECT_EQ(Root->Close(Root), EFI_SUCCESS);
}

class DirentTest : public ShellAndDriverLibcTest {
 protected:
  void SetUp() override {
    ShellAndDriverLibcTest::SetUp();
    // A read-only file lists as any other.
    for (const char* Path : {"data.txt", "tree/inner.txt"}) Vol->AddFile(Path, "data");
    Vol->AddFile("locked.txt", "abc", EFI_FILE_READ_ONLY);
    for (const char* Path : {"empty", "tree/deeper"}) Vol->AddDirectory(Path);
  }
  void TearDown() override {
    choose_utf8_text(false);
    ShellAndDriverLibcTest::TearDown();
  }

  // Every entry to the end; a failure on the way fails the case.
  std::vector<Listed> ReadAll(DIR* Stream) {
    std::vector<Listed> Entries;
    errno = UntouchedErrno;
    while (struct dirent* Entry = readdir(Stream)) {
      Entries.push_back({Entry->d_name, Entry->d_type, Entry->d_ino});
    }
    EXPECT_EQ(errno, UntouchedErrno) << "the end of a directory is no failure";
    return Entries;
  }
  std::vector<Listed> List(const char* Name) {
    DIR* Stream = opendir(Name);
    EXPECT_NE(Stream, nullptr) << Name << ": errno " << errno;
    if (Stream == nullptr) return {};
    std::vector<Listed> Entries = ReadAll(Stream);
    EXPECT_EQ(closedir(Stream), 0);
    return Entries;
  }
  static std::vector<Listed> Sorted(std::vector<Listed> Entries) {
    std::sort(Entries.begin(), Entries.end(),
              [](const Listed& A, const Listed& B) { return A.Name < B.Name; });
    return Entries;
  }
};

TEST_P(DirentTest, ListingsHoldTheDotsFirstThenEveryEntryWithItsType) {
  struct Case {
    const char* Name;
    std::vector<Listed> After;  // the entries after "." and "..", sorted by name
  };
  const std::vector<Listed> Root = {{"data.txt", DT_REG, 0}, {"empty", DT_DIR, 0},
                                    {"locked.txt", DT_REG, 0}, {"tree", DT_DIR, 0}};
  const std::vector<Listed> Tree = {{"deeper", DT_DIR, 0}, {"inner.txt", DT_REG, 0}};
  const Case Cases[] = {
      {"\\", Root},       {"fs0:\\", Root},  {".", Root},          {"/", Root},
      {"tree", Tree},     {"tree/", Tree},   {"TREE\\", Tree},     {"fs0:/tree", Tree},
      {"empty", {}},      {"tree/deeper", {}},
  };
  for (const Case& C : Cases) {
    const std::vector<Listed> Entries = List(C.Name);
    ASSERT_GE(Entries.size(), 2u) << C.Name;
    EXPECT_EQ(Entries[0], (Listed{".", DT_DIR, 0})) << C.Name;
    EXPECT_EQ(Entries[1], (Listed{"..", DT_DIR, 0})) << C.Name;
    EXPECT_EQ(Sorted({Entries.begin() + 2, Entries.end()}), C.After) << C.Name;
  }
  EXPECT_EQ(SlotsInUse(), 0u);
}

TEST_P(DirentTest, NamesAreUtf8UnderCUtf8AndBytesInTheCLocale) {
  Vol->AddDirectory("names");
  const std::u16string Wide[] = {u"Données utiles.txt", u"Ωμέγα", u".dotted.name",
                                 u"a\xD83D\xDE00.txt", u"lone\xD800.txt"};
  for (const std::u16string& Name : Wide) MakeFile(*Vol, u"names\\" + Name);
  // The "C" locale: a unit a byte holds is that byte, any other '?'.
  const std::vector<std::string> CLocale = {"Donn\xE9" "es utiles.txt", "?????", ".dotted.name",
                                            "a??.txt", "lone?.txt"};
  // C.UTF-8: a pair is one character, a lone half U+FFFD.
  const std::vector<std::string> Utf8Locale = {"Donn\xC3\xA9" "es utiles.txt",
                                               "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1",
                                               ".dotted.name",
                                               "a\xF0\x9F\x98\x80.txt", "lone\xEF\xBF\xBD.txt"};
  for (bool Utf8Text : {false, true}) {
    choose_utf8_text(Utf8Text);
    std::vector<Listed> Entries = List("names");
    ASSERT_EQ(Entries.size(), 2 + std::size(Wide));
    std::vector<std::string> Names;
    for (size_t Index = 2; Index < Entries.size(); ++Index) Names.push_back(Entries[Index].Name);
    std::sort(Names.begin(), Names.end());
    std::vector<std::string> Expected = Utf8Text ? Utf8Locale : CLocale;
    std::sort(Expected.begin(), Expected.end());
    EXPECT_EQ(Names, Expected) << (Utf8Text ? "C.UTF-8" : "C");
  }
  // A listed name opens again where a byte or UTF-8 holds it; the '?' of the
  // "C" locale names nothing.
  for (bool Utf8Text : {false, true}) {
    choose_utf8_text(Utf8Text);
    const std::string Name = "names/" + (Utf8Text ? Utf8Locale[1] : CLocale[0]);
    const int Fd = open(Name.c_str(), O_RDONLY);
    EXPECT_GE(Fd, 0) << Name;
    if (Fd >= 0) {
      EXPECT_EQ(close(Fd), 0);
    }
  }
  choose_utf8_text(false);
  EXPECT_EQ(open(("names/" + CLocale[1]).c_str(), O_RDONLY), -1);
}

TEST_P(DirentTest, NumbersAreStableAcrossReadsAndDistinctWithinADirectory) {
  const std::vector<Listed> First = List("tree");
  const std::vector<Listed> Again = List("TREE");
  ASSERT_EQ(First.size(), Again.size());
  std::set<uint64_t> Numbers;
  for (size_t Index = 0; Index < First.size(); ++Index) {
    EXPECT_NE(First[Index].Number, 0u) << First[Index].Name;
    EXPECT_EQ(First[Index].Number, Again[Index].Number) << First[Index].Name;
    Numbers.insert(First[Index].Number);
  }
  EXPECT_EQ(Numbers.size(), First.size());
  // An entry's number is what stat gives it; "." is the directory's.
  for (const Listed& Entry : First) {
    struct stat Status = {};
    const std::string Name = Entry.Name == "." ? "tree" : "tree/" + Entry.Name;
    if (Entry.Name == "..") continue;
    ASSERT_EQ(stat(Name.c_str(), &Status), 0) << Name;
    EXPECT_EQ(Status.st_ino, Entry.Number) << Name;
  }
  DIR* Stream = opendir("tree");
  ASSERT_NE(Stream, nullptr);
  const std::vector<Listed> Before = ReadAll(Stream);
  rewinddir(Stream);
  const std::vector<Listed> Rewound = ReadAll(Stream);
  EXPECT_EQ(Rewound, Before);
  EXPECT_EQ(Rewound[2].Number, Before[2].Number);
  EXPECT_EQ(closedir(Stream), 0);
}

TEST_P(DirentTest, OpeningErrorsGiveTheirNumbersAndLeaveNothingOpen) {
  struct Case {
    const char* Name;
    int Errno;
  };
  const Case Cases[] = {
      {"missing", ENOENT},     {"", ENOENT},          {"data.txt", ENOTDIR},
      {"data.txt/", ENOTDIR},  {"stdin:", ENOTDIR},   {"tree/missing", ENOENT},
      {"stdout:", ENOTDIR},
  };
  for (const Case& C : Cases) {
    errno = UntouchedErrno;
    EXPECT_EQ(opendir(C.Name), nullptr) << C.Name;
    EXPECT_EQ(errno, C.Errno) << C.Name;
    EXPECT_EQ(SlotsInUse(), 0u) << C.Name;
  }
  EXPECT_EQ(last_efi_status, EFI_SUCCESS) << "the console is no directory, and said nothing";
  opendir("missing");
  EXPECT_EQ(last_efi_status, EFI_NOT_FOUND);

  const int File = open("data.txt", O_RDONLY);
  const int Fds[] = {-1, 7, 20, File};
  const int Numbers[] = {EBADF, EBADF, EBADF, ENOTDIR};
  for (size_t Index = 0; Index < std::size(Fds); ++Index) {
    errno = UntouchedErrno;
    EXPECT_EQ(fdopendir(Fds[Index]), nullptr) << Fds[Index];
    EXPECT_EQ(errno, Numbers[Index]) << Fds[Index];
  }
  EXPECT_EQ(close(File), 0);
  errno = UntouchedErrno;
  EXPECT_EQ(readdir(nullptr), nullptr);
  EXPECT_EQ(errno, EBADF);
  errno = UntouchedErrno;
  EXPECT_EQ(closedir(nullptr), -1);
  EXPECT_EQ(errno, EBADF);
  errno = UntouchedErrno;
  EXPECT_EQ(dirfd(nullptr), -1);
  EXPECT_EQ(errno, EBADF);
  rewinddir(nullptr);
}

TEST_P(DirentTest, AFullDescriptorTableIsEmfile) {
  std::vector<int> Fds;
  for (int Fd; (Fd = open("data.txt", O_RDONLY)) >= 0;) Fds.push_back(Fd);
  errno = UntouchedErrno;
  EXPECT_EQ(opendir("tree"), nullptr);
  EXPECT_EQ(errno, EMFILE);
  for (int Fd : Fds) EXPECT_EQ(close(Fd), 0);
  EXPECT_EQ(SlotsInUse(), 0u);
}

TEST_P(DirentTest, FirmwareFailuresReachTheErrorPair) {
  DIR* Stream = opendir("tree");
  ASSERT_NE(Stream, nullptr);
  Fw.FailCall(Legacy() ? "File.Read" : "Shell.ReadFile", 1, EFI_DEVICE_ERROR);
  errno = UntouchedErrno;
  EXPECT_EQ(readdir(Stream), nullptr);
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(last_efi_status, EFI_DEVICE_ERROR);
  // The next read goes on.
  ASSERT_NE(readdir(Stream), nullptr);
  EXPECT_EQ(last_efi_status, EFI_SUCCESS);
  EXPECT_EQ(closedir(Stream), 0);
}

TEST_P(DirentTest, AStreamWhoseDescriptorWasClosedIsEbadf) {
  DIR* Stream = opendir("tree");
  ASSERT_NE(Stream, nullptr);
  ASSERT_EQ(close(dirfd(Stream)), 0);
  // The slot holds another file now; the stream must not read it.
  const int Other = open("data.txt", O_RDONLY);
  ASSERT_EQ(Other, dirfd(Stream));
  errno = UntouchedErrno;
  EXPECT_EQ(readdir(Stream), nullptr);
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(closedir(Stream), -1);
  EXPECT_EQ(errno, EBADF);
  EXPECT_TRUE(descriptor_is_open(Other)) << "closedir closed another file's descriptor";
  EXPECT_EQ(close(Other), 0);
}

TEST_P(DirentTest, FdopendirReadsFromTheStartAndClosedirClosesTheDescriptor) {
  const int Fd = open("tree", O_RDONLY);
  ASSERT_GE(Fd, 0);
  char Record[1024];
  ASSERT_GT(read(Fd, Record, sizeof Record), 0) << "the descriptor has read an entry";
  DIR* Stream = fdopendir(Fd);
  ASSERT_NE(Stream, nullptr);
  EXPECT_EQ(dirfd(Stream), Fd);
  EXPECT_EQ(ReadAll(Stream), List("tree"));
  EXPECT_EQ(closedir(Stream), 0);
  EXPECT_FALSE(descriptor_is_open(Fd));
}

// Each step of a read: the name read, "!" and the error number for a failure.
std::vector<std::string> ReadSteps(DIR* Stream, int Steps) {
  std::vector<std::string> Seen;
  for (int Step = 0; Step < Steps; ++Step) {
    errno = UntouchedErrno;
    if (struct dirent* Entry = readdir(Stream)) {
      Seen.push_back(Entry->d_name);
    } else if (errno != UntouchedErrno) {
      Seen.push_back("!" + std::to_string(errno));
    }
  }
  return Seen;
}

TEST_P(DirentTest, AnEntryLargerThanTheRecordIsReadWhole) {
  const std::string Long(700, 'L');  // a record larger than the first one
  Vol->AddFile("long/" + Long, "l");
  // 900 bytes of UTF-8, more than d_name holds.
  MakeFile(*Vol, u"long\\" + std::u16string(300, u'\u20AC'));
  Vol->AddFile("long/short", "s");
  // In the "C" locale the euro signs are 300 bytes of '?'.
  DIR* Stream = opendir("long");
  ASSERT_NE(Stream, nullptr);
  EXPECT_EQ(ReadSteps(Stream, 6), (std::vector<std::string>{".", "..", Long,
                                                            std::string(300, '?'), "short"}));
  // Under C.UTF-8 that entry fails, and the read goes on.
  choose_utf8_text(true);
  rewinddir(Stream);
  EXPECT_EQ(ReadSteps(Stream, 6),
            (std::vector<std::string>{".", "..", Long, "!" + std::to_string(ENAMETOOLONG), "short"}));
  EXPECT_EQ(closedir(Stream), 0);
}

TEST_P(DirentTest, ARecordWithoutMemoryIsEnomemAndTheReadGoesOn) {
  // A record beyond the heap's small blocks, which the firmware's pool gives.
  Vol->AddFile("wide/" + std::string(5000, 'W'), "w");
  Vol->AddFile("wide/after", "a");
  DIR* Stream = opendir("wide");
  ASSERT_NE(Stream, nullptr);
  EXPECT_EQ(ReadSteps(Stream, 2), (std::vector<std::string>{".", ".."}));
  Fw.FailAllocation(1, sim::Repeat::FromThenOn);
  EXPECT_EQ(ReadSteps(Stream, 1), (std::vector<std::string>{"!" + std::to_string(ENOMEM)}));
  EXPECT_EQ(last_efi_status, EFI_OUT_OF_RESOURCES);
  Fw.ClearAllocationFailures();
  EXPECT_EQ(ReadSteps(Stream, 3),
            (std::vector<std::string>{"!" + std::to_string(ENAMETOOLONG), "after"}));
  EXPECT_EQ(closedir(Stream), 0);
}

// The stream's own memory is ENOMEM; an allocation of the shell or the file
// system fails their call, which reaches the error pair as they answer it.
TEST_P(DirentTest, EveryAllocationThatFailsInOpendirFailsItWithNothingLeftOpen) {
  int OwnFailures = 0;
  for (size_t Nth = 1; Nth < 40; ++Nth) {
    Fw.FailAllocation(Nth);
    errno = UntouchedErrno;
    DIR* Stream = opendir("tree");
    Fw.ClearAllocationFailures();
    if (Stream != nullptr) {
      EXPECT_GT(Nth, 1u);
      EXPECT_EQ(closedir(Stream), 0);
      break;
    }
    if (errno == ENOMEM && last_efi_status == EFI_OUT_OF_RESOURCES) ++OwnFailures;
    EXPECT_TRUE(errno == ENOMEM || (errno == EIO && last_efi_status != EFI_SUCCESS))
        << Nth << ": errno " << errno;
    EXPECT_EQ(SlotsInUse(), 0u) << Nth;
    EXPECT_EQ(Fw.OpenFileHandles(), 0u) << Nth;
  }
  EXPECT_GT(OwnFailures, 0);
}

TEST_P(DirentTest, ARecordTheFirmwareCutIsEio) {
  DIR* Stream = opendir("tree");
  ASSERT_NE(Stream, nullptr);
  EXPECT_EQ(ReadSteps(Stream, 2), (std::vector<std::string>{".", ".."}));
  // A record with no room for its name's terminator.
  Fw.QueueOddAnswer("File.Read", EFI_SUCCESS, EFI_FILE_INFO_HEADER_SIZE + 2);
  EXPECT_EQ(ReadSteps(Stream, 1), (std::vector<std::string>{"!" + std::to_string(EIO)}));
  // A firmware that asks for no more room than it had: no loop, its status.
  Fw.QueueOddAnswer("File.Read", EFI_BUFFER_TOO_SMALL, 16);
  EXPECT_EQ(readdir(Stream), nullptr);
  EXPECT_EQ(last_efi_status, EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(closedir(Stream), 0);
}

TEST_P(DirentTest, ADirectoryChangedWhileItIsReadEndsCleanly) {
  for (int Index = 0; Index < 12; ++Index) Vol->AddFile("busy/f" + std::to_string(Index), "b");
  std::set<std::string> EverThere = {".", ".."};
  for (int Index = 0; Index < 12; ++Index) EverThere.insert("f" + std::to_string(Index));
  DIR* Stream = opendir("busy");
  ASSERT_NE(Stream, nullptr);
  std::multiset<std::string> Seen;
  int Step = 0;
  errno = UntouchedErrno;
  while (struct dirent* Entry = readdir(Stream)) {
    Seen.insert(Entry->d_name);
    ASSERT_LT(++Step, 100) << "the read does not end";
    // Delete what was just read and one further on, add a new name.
    if (Entry->d_name[0] == 'f') {
      Vol->Remove(std::string("busy/") + Entry->d_name);
      Vol->Remove("busy/f" + std::to_string(Step + 3));
      const std::string Added = "g" + std::to_string(Step);
      Vol->AddFile("busy/" + Added, "g");
      EverThere.insert(Added);
    }
  }
  EXPECT_EQ(errno, UntouchedErrno);
  for (const std::string& Name : Seen) {
    EXPECT_EQ(Seen.count(Name), 1u) << Name;
    EXPECT_EQ(EverThere.count(Name), 1u) << Name;
  }
  EXPECT_EQ(closedir(Stream), 0);
}

int SkipDots(const struct dirent* Entry) { return Entry->d_name[0] != '.'; }

TEST_P(DirentTest, ScandirFiltersAndSorts) {
  for (const char* Name : {"b.txt", "C.txt", "a.txt", ".hidden"}) {
    Vol->AddFile(std::string("scan/") + Name, "s");
  }
  struct dirent** List = nullptr;
  ASSERT_EQ(scandir("scan", &List, SkipDots, alphasort), 3);
  EXPECT_EQ(std::string(List[0]->d_name), "C.txt");
  EXPECT_EQ(std::string(List[1]->d_name), "a.txt");
  EXPECT_EQ(std::string(List[2]->d_name), "b.txt");
  EXPECT_EQ(List[2]->d_type, DT_REG);
  for (int Index = 0; Index < 3; ++Index) rt::free(List[Index]);
  rt::free(List);
  ASSERT_EQ(scandir("scan", &List, nullptr, nullptr), 6);
  EXPECT_EQ(std::string(List[0]->d_name), ".");
  EXPECT_EQ(std::string(List[1]->d_name), "..");
  for (int Index = 0; Index < 6; ++Index) rt::free(List[Index]);
  rt::free(List);
  EXPECT_EQ(SlotsInUse(), 0u);
  errno = UntouchedErrno;
  EXPECT_EQ(scandir("scan/a.txt", &List, nullptr, alphasort), -1);
  EXPECT_EQ(errno, ENOTDIR);
  // A failure on the way leaves nothing: the gathered entries go, the
  // descriptor closes.
  Vol->AddFile("scan/" + std::string(5000, 'W'), "w");
  Vol->AddFile("scan/z.txt", "z");
  errno = UntouchedErrno;
  EXPECT_EQ(scandir("scan", &List, nullptr, alphasort), -1);
  EXPECT_EQ(errno, ENAMETOOLONG);
  EXPECT_EQ(SlotsInUse(), 0u);
}

INSTANTIATE_TEST_SUITE_P(ShellsAndDrivers, DirentTest, testing_support::AllShellsAndDrivers(),
                         testing_support::ShellAndDriverName);

}  // namespace
}  // namespace rt

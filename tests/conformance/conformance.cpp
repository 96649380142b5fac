// The conformance application: the C library used as an application uses it,
// on files, directories, consoles and time, with one report line per check.
// It runs in a scratch directory that its test made, and leaves it as it found
// it. Started with the argument "tz", it runs only the checks whose results
// depend on the "TZ" setting (the test sets "TZ" for that run); with "glyphs",
// only the console's answers to characters of each kind, reported on StdErr
// (the test leaves ConOut unredirected for that run).
#include "base/base.h"
#include "entry/firmware.h"
#include "entry/shell_entry.h"
#include "libc/include/errno.h"
#include "libc/include/fcntl.h"
#include "libc/include/stdio.h"
#include "libc/include/sys/stat.h"
#include "libc/include/time.h"
#include "libc/include/unistd.h"
#include "libc/descriptors.h"
#include "libc/runtime_block.h"
#include "libc/streams.h"
#include "print/format.h"
#include "shell/file_ops.h"
#include "shell/shell_context.h"
#include "shell/shell_files.h"
#include "tests/conformance/report.h"
#include "tests/conformance/volume.h"

namespace conformance {

namespace {

// --- small helpers ----------------------------------------------------------------

constexpr char Digits[] = "0123456789";
constexpr UINTN DigitCount = 10;

void Setup(const char* What, EFI_STATUS Status) {
  if (!EFI_ERROR(Status)) return;
  Begin("setup %a", What);
  StatusToken("failed", Status);
  End();
}

// Bytes as text: printable ASCII as is, everything else as \xNN.
void BytesToken(const char* Key, const UINT8* Bytes, INT64 Count) {
  char Text[80];
  UINTN Length = 0;
  for (INT64 Index = 0; Index < Count && Length + 5 < sizeof(Text); ++Index) {
    UINT8 Byte = Bytes[Index];
    if (Byte > 0x20 && Byte < 0x7F && Byte != '\\') {
      Text[Length++] = char(Byte);
    } else {
      Length += FormatNarrow(Text + Length, sizeof(Text) - Length, "\\x%02X", Byte);
    }
  }
  Text[Length] = 0;
  Token("%a=\"%a\"", Key, Text);
}

// What a name is now, as the C library sees it: "absent", "dir", or
// "file:SIZE:CONTENT" (the first bytes).
void StateToken(const char* Name) {
  int Saved = errno;
  EFI_STATUS SavedStatus = last_efi_status;
  int Fd = open(Name, O_RDONLY);
  if (Fd < 0) {
    Token(errno == ENOENT ? "now=absent" : "now=unopenable:%d", errno);
  } else {
    struct stat Info = {};
    if (fstat(Fd, &Info) != 0) {
      Token("now=unstatable:%d", errno);
    } else if ((Info.st_mode & S_IFMT) == S_IFDIR) {
      Token("now=dir");
    } else {
      UINT8 Bytes[24] = {};
      INT32 Count = read(Fd, Bytes, sizeof(Bytes));
      Token("now=file:%ld", Info.st_size);
      if (Count >= 0) BytesToken("data", Bytes, Count);
    }
    (void)close(Fd);
  }
  errno = Saved;
  last_efi_status = SavedStatus;
}

const char* FlagsText(int Flags, char* Text, UINTN Size) {
  static constexpr const char* AccessNames[] = {"RDONLY", "WRONLY", "RDWR", "ACCMODE3"};
  UINTN Length = FormatNarrow(Text, Size, "%a", AccessNames[Flags & O_ACCMODE]);
  struct {
    int Bit;
    const char* Name;
  } constexpr Extras[] = {{O_APPEND, "APPEND"}, {O_CREAT, "CREAT"}, {O_TRUNC, "TRUNC"},
                          {O_EXCL, "EXCL"}};
  for (const auto& Extra : Extras) {
    if ((Flags & Extra.Bit) != 0) {
      Length += FormatNarrow(Text + Length, Size - Length, "+%a", Extra.Name);
    }
  }
  return Text;
}

void ModeToken(UINT32 Mode) { Token("mode=0x%X", Mode); }

// A directory's size is what the volume gives it (whole clusters on FAT).
void SizeToken(const struct stat& Info) {
  Token((Info.st_mode & S_IFMT) == S_IFDIR ? "~size=%ld" : "size=%ld", Info.st_size);
}

// --- open with every flag combination --------------------------------------------

struct Target {
  const char* Label;
  const char* Name;
};

constexpr Target Targets[] = {{"missing", "m.txt"}, {"file", "f.txt"}, {"dir", "d"}};

void PrepareTargets() {
  Setup("remove m.txt", RemoveName("m.txt"));
  Setup("make f.txt", MakeFile("f.txt", Digits, DigitCount));
  Setup("make d", MakeDirectory("d"));
}

void OpenCase(const Target& Where, int Flags) {
  char Text[48];
  Begin("open %a %a", Where.Label, FlagsText(Flags, Text, sizeof(Text)));
  ClearErrors();
  int Fd = open(Where.Name, Flags);
  Token("fd=%d", Fd);
  ErrorPair();
  if (Fd >= 0) {
    struct stat Info = {};
    ClearErrors();
    Outcome("fstat", fstat(Fd, &Info));
    SizeToken(Info);
    ModeToken(Info.st_mode);
    ClearErrors();
    Outcome("write", write(Fd, "W", 1));
    ClearErrors();
    Outcome("seek", lseek(Fd, 0, SEEK_SET));
    UINT8 Bytes[4] = {};
    ClearErrors();
    INT32 Count = read(Fd, Bytes, sizeof(Bytes));
    Outcome("read", Count);
    if (Count > 0) BytesToken("got", Bytes, Count);
    ClearErrors();
    Outcome("close", close(Fd));
  }
  StateToken(Where.Name);
  End();
}

void OpenMatrix() {
  for (const Target& Where : Targets) {
    for (int Access = 0; Access < 4; ++Access) {
      for (int Extras = 0; Extras < 16; ++Extras) {
        int Flags = Access;
        if ((Extras & 1) != 0) Flags |= O_APPEND;
        if ((Extras & 2) != 0) Flags |= O_CREAT;
        if ((Extras & 4) != 0) Flags |= O_TRUNC;
        if ((Extras & 8) != 0) Flags |= O_EXCL;
        PrepareTargets();
        OpenCase(Where, Flags);
      }
    }
  }
  Setup("remove f.txt", RemoveName("f.txt"));
  Setup("remove d", RemoveName("d"));
  Setup("remove m.txt", RemoveName("m.txt"));
}

// --- read, write and lseek on a file ---------------------------------------------

void Seek(int Fd, const char* Label, INT64 Offset, int Whence) {
  Begin("lseek %a", Label);
  ClearErrors();
  Outcome("result", lseek(Fd, Offset, Whence));
  ErrorPair();
  End();
}

void ReadCheck(int Fd, const char* Label, UINT32 Count) {
  Begin("read %a", Label);
  UINT8 Bytes[32] = {};
  ClearErrors();
  INT32 Got = read(Fd, Bytes, Count);
  Outcome("result", Got);
  if (Got > 0) BytesToken("got", Bytes, Got);
  ErrorPair();
  End();
}

void WriteCheck(int Fd, const char* Label, const char* Text, UINT32 Count) {
  Begin("write %a", Label);
  ClearErrors();
  Outcome("result", write(Fd, Text, Count));
  ErrorPair();
  End();
}

void SizeCheck(int Fd, const char* Label, bool OnVolume = true) {
  Begin("fstat %a", Label);
  struct stat Info = {};
  ClearErrors();
  Outcome("result", fstat(Fd, &Info));
  SizeToken(Info);
  Token(OnVolume ? "~physical=%ld" : "physical=%ld", Info.st_physical_size);
  ModeToken(Info.st_mode);
  Token("blksize=%d", Info.st_blksize);
  ErrorPair();
  End();
}

void FileCalls() {
  Setup("remove rw.txt", RemoveName("rw.txt"));
  ClearErrors();
  int Fd = open("rw.txt", O_RDWR | O_CREAT);
  Begin("open rw.txt RDWR+CREAT");
  Token("fd=%d", Fd);
  ErrorPair();
  End();
  if (Fd < 0) return;
  WriteCheck(Fd, "twelve", "hello world\n", 12);
  WriteCheck(Fd, "zero", "", 0);
  SizeCheck(Fd, "after-write");
  Seek(Fd, "cur+0", 0, SEEK_CUR);
  Seek(Fd, "set+6", 6, SEEK_SET);
  ReadCheck(Fd, "five", 5);
  Seek(Fd, "cur+0-after-read", 0, SEEK_CUR);
  ReadCheck(Fd, "zero", 0);
  Seek(Fd, "end+0", 0, SEEK_END);
  ReadCheck(Fd, "at-end", 8);
  Seek(Fd, "end-6", -6, SEEK_END);
  Seek(Fd, "cur+2", 2, SEEK_CUR);
  ReadCheck(Fd, "rest", 32);
  Seek(Fd, "cur-3", -3, SEEK_CUR);
  WriteCheck(Fd, "overwrite", "LD!", 3);
  Seek(Fd, "set+0", 0, SEEK_SET);
  ReadCheck(Fd, "whole", 32);
  Seek(Fd, "set+100-past-end", 100, SEEK_SET);
  ReadCheck(Fd, "past-end", 4);
  WriteCheck(Fd, "past-end", "Z", 1);
  SizeCheck(Fd, "after-gap-write");
  Seek(Fd, "set+10", 10, SEEK_SET);
  ReadCheck(Fd, "across-gap", 6);
  Seek(Fd, "set-1-is-end", -1, SEEK_SET);
  Seek(Fd, "cur-1000-wraps", -1000, SEEK_CUR);
  Seek(Fd, "set+0-again", 0, SEEK_SET);
  Seek(Fd, "whence3", 0, 3);
  Seek(Fd, "whence-1", 0, -1);

  // The same descriptor opened twice gives two positions of their own.
  ClearErrors();
  int Second = open("rw.txt", O_RDONLY);
  Begin("open rw.txt RDONLY-second");
  Token("fd=%d", Second);
  ErrorPair();
  End();
  if (Second >= 0) {
    ReadCheck(Second, "second-from-start", 5);
    WriteCheck(Second, "to-read-only", "no", 2);
    Seek(Second, "second-cur", 0, SEEK_CUR);
    Begin("close second");
    ClearErrors();
    Outcome("result", close(Second));
    ErrorPair();
    End();
  }

  Begin("close rw.txt");
  ClearErrors();
  Outcome("result", close(Fd));
  ErrorPair();
  End();
  const int BadDescriptors[] = {Fd, -1, 20, 19};
  for (int Bad : BadDescriptors) {
    Begin("after-close fd=%d", Bad);
    UINT8 Byte = 0;
    ClearErrors();
    Outcome("read", read(Bad, &Byte, 1));
    ClearErrors();
    Outcome("write", write(Bad, "x", 1));
    ClearErrors();
    Outcome("lseek", lseek(Bad, 0, SEEK_SET));
    struct stat Info = {};
    ClearErrors();
    Outcome("fstat", fstat(Bad, &Info));
    ClearErrors();
    Outcome("close", close(Bad));
    ErrorPair();
    End();
  }
  Begin("state rw.txt");
  StateToken("rw.txt");
  End();
  Setup("remove rw.txt", RemoveName("rw.txt"));
}

// --- directories ----------------------------------------------------------------

void DirectoryCalls() {
  Setup("make dir", MakeDirectory("dir"));
  Setup("make dir/inner.txt", MakeFile("dir/inner.txt", "inner", 5));
  ClearErrors();
  int Fd = open("dir", O_RDONLY);
  Begin("open dir RDONLY");
  Token("fd=%d", Fd);
  ErrorPair();
  End();
  if (Fd >= 0) {
    SizeCheck(Fd, "dir");
    Seek(Fd, "dir-set+0", 0, SEEK_SET);
    Seek(Fd, "dir-cur+0", 0, SEEK_CUR);
    Seek(Fd, "dir-end+0", 0, SEEK_END);
    WriteCheck(Fd, "dir", "x", 1);
    // A directory read gives one EFI_FILE_INFO record per call; a buffer too
    // small for it gives the size needed.
    Begin("read dir small");
    UINT8 Small[8] = {};
    ClearErrors();
    Outcome("result", read(Fd, Small, sizeof(Small)));
    ErrorPair();
    End();
    // The names, in the order the volume gives them, then the end.
    for (int Entry = 0; Entry < 6; ++Entry) {
      alignas(8) UINT8 Record[256] = {};
      Begin("read dir entry%d", Entry);
      ClearErrors();
      INT32 Got = read(Fd, Record, sizeof(Record));
      Outcome("result", Got);
      if (Got >= INT32(EFI_FILE_INFO_HEADER_SIZE)) {
        const auto* Info = reinterpret_cast<const EFI_FILE_INFO*>(Record);
        Token("name=%s", Info->FileName);
        Token("record=%ld", Info->Size);
        Token("attr=0x%lX", Info->Attribute);
        bool Directory = (Info->Attribute & EFI_FILE_DIRECTORY) != 0;
        Token(Directory ? "~filesize=%ld" : "filesize=%ld", Info->FileSize);
      }
      ErrorPair();
      End();
      if (Got <= 0) break;
    }
    Begin("close dir");
    ClearErrors();
    Outcome("result", close(Fd));
    ErrorPair();
    End();
  }
  // Names with '/' reach the same file as with '\'.
  const char* InnerNames[] = {"dir/inner.txt", "dir\\inner.txt", "DIR/INNER.TXT", "dir/./inner.txt",
                           "dir/../dir/inner.txt"};
  for (const char* Name : InnerNames) {
    Begin("name \"%a\"", Name);
    ClearErrors();
    int Inner = open(Name, O_RDONLY);
    Token("fd=%d", Inner);
    ErrorPair();
    if (Inner >= 0) {
      UINT8 Bytes[8] = {};
      INT32 Got = read(Inner, Bytes, sizeof(Bytes));
      Outcome("read", Got);
      if (Got > 0) BytesToken("got", Bytes, Got);
      (void)close(Inner);
    }
    End();
  }
  // A directory that is not empty cannot be deleted by a truncating open.
  Begin("open dir/inner.txt WRONLY+TRUNC");
  ClearErrors();
  int Truncated = open("dir/inner.txt", O_WRONLY | O_TRUNC);
  Token("fd=%d", Truncated);
  ErrorPair();
  if (Truncated >= 0) (void)close(Truncated);
  StateToken("dir/inner.txt");
  End();
  Setup("remove dir/inner.txt", RemoveName("dir/inner.txt"));
  Setup("remove dir", RemoveName("dir"));
}

// --- dup2 and close ----------------------------------------------------------------

void DupCalls() {
  Setup("make dup.txt", MakeFile("dup.txt", Digits, DigitCount));
  ClearErrors();
  int Fd = open("dup.txt", O_RDWR);
  Begin("open dup.txt RDWR");
  Token("fd=%d", Fd);
  ErrorPair();
  End();
  if (Fd < 0) return;
  struct Case {
    const char* Label;
    int From;
    int To;
  };
  const Case DupCases[] = {Case{"self", Fd, Fd}, Case{"to-20", Fd, 20}, Case{"to-minus-1", Fd, -1},
                           Case{"from-free-9", 9, 10}, Case{"from-minus-1", -1, 10}};
  for (const Case& Each : DupCases) {
    Begin("dup2 %a", Each.Label);
    ClearErrors();
    Outcome("result", dup2(Each.From, Each.To));
    ErrorPair();
    End();
  }
  Begin("dup2 to-7");
  ClearErrors();
  Outcome("result", dup2(Fd, 7));
  ErrorPair();
  End();
  ReadCheck(7, "dup-7", 3);
  Seek(Fd, "original-shares-position", 0, SEEK_CUR);
  Begin("close original");
  ClearErrors();
  Outcome("result", close(Fd));
  ErrorPair();
  End();
  ReadCheck(7, "dup-7-after-close", 3);
  WriteCheck(7, "dup-7", "ab", 2);
  Begin("close dup-7");
  ClearErrors();
  Outcome("result", close(7));
  ErrorPair();
  End();
  Begin("state dup.txt");
  StateToken("dup.txt");
  End();

  // stdout moved onto a file and back: descriptor 1 keeps the console in 9.
  Begin("dup2 stdout-to-9");
  ClearErrors();
  Outcome("result", dup2(1, 9));
  ErrorPair();
  End();
  ClearErrors();
  int File = open("dup.txt", O_RDWR);
  Begin("dup2 file-onto-stdout");
  Token("fd=%d", File);
  ClearErrors();
  Outcome("close1", close(1));
  Outcome("result", dup2(File, 1));
  Outcome("close-file", close(File));
  Outcome("write1", write(1, "on-file", 7));
  // dup2 leaves the handle that its target held to the caller.
  Outcome("close1-file", close(1));
  Outcome("back", dup2(9, 1));
  Outcome("close9", close(9));
  ErrorPair();
  End();
  WriteCheck(1, "stdout-restored", "stdout: restored\n", 17);
  Begin("state dup.txt-after-stdout");
  StateToken("dup.txt");
  End();
  Setup("remove dup.txt", RemoveName("dup.txt"));
}

// --- file status and time ---------------------------------------------------------

// An EFI_TIME as "YYYY-MM-DDTHH:MM:SS".
void TimeToken(const char* Key, const EFI_TIME& Time) {
  Token("%a=%04d-%02d-%02dT%02d:%02d:%02d", Key, Time.Year, Time.Month, Time.Day, Time.Hour,
        Time.Minute, Time.Second);
}

void ZoneTokens() {
  Token("tzname=%a,%a", tzname[0], tzname[1]);
  Token("timezone=%d", timezone);
  Token("daylight=%d", daylight);
}

constexpr EFI_TIME MakeTime(UINT16 Year, UINT8 Month, UINT8 Day, UINT8 Hour, UINT8 Minute, UINT8 Second) {
  EFI_TIME Time = {};
  Time.Year = Year;
  Time.Month = Month;
  Time.Day = Day;
  Time.Hour = Hour;
  Time.Minute = Minute;
  Time.Second = Second;
  Time.TimeZone = EFI_UNSPECIFIED_TIMEZONE;
  return Time;
}

void TimesOf(const char* Label, int Fd, bool Marked) {
  Begin("fstat-times %a", Label);
  struct stat Info = {};
  ClearErrors();
  Outcome("result", fstat(Fd, &Info));
  const char* Mark = Marked ? "~" : "";
  Token("%actime=%ld", Mark, Info.st_creation_time);
  // FAT keeps only the date of the last access, and sets it itself.
  Token(Marked || Fd > 2 ? "~atime=%ld" : "atime=%ld", Info.st_atime);
  Token("%amtime=%ld", Mark, Info.st_mtime);
  ModeToken(Info.st_mode);
  ZoneTokens();
  ErrorPair();
  End();
}

// A last-access time given to SetInfo: does the volume keep it? (FAT keeps only
// the day of the last access, and sets it itself.)
void AccessKept() {
  SHELL_FILE_HANDLE Handle = nullptr;
  CHAR16 Name[] = u"fixed.txt";
  if (EFI_ERROR(OpenByName(Name, &Handle, EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE, 0))) return;
  const EFI_TIME Given = MakeTime(2021, 7, 4, 10, 20, 30);
  EFI_FILE_INFO* Info = FileOpTable.GetFileInfo(Handle);
  Begin("setinfo access");
  if (Info != nullptr) {
    Token("midnight=%a", Info->LastAccessTime.Hour == 0 && Info->LastAccessTime.Minute == 0 &&
                                 Info->LastAccessTime.Second == 0
                             ? "yes"
                             : "no");
    Info->LastAccessTime = Given;
    StatusToken("set", FileOpTable.SetFileInfo(Handle, Info));
    (void)PoolFree(Info);
    Info = FileOpTable.GetFileInfo(Handle);
    if (Info != nullptr) {
      Token("kept=%a", Info->LastAccessTime.Year == Given.Year &&
                               Info->LastAccessTime.Hour == Given.Hour
                           ? "yes"
                           : "no");
      (void)PoolFree(Info);
    }
  }
  (void)FileOpTable.CloseFile(Handle);
  End();
}

void TimeCalls() {
  const CHAR16* Tz = GetShellVariable(u"TZ");
  Begin("tz");
  if (Tz == nullptr) {
    Token("value=unset");
  } else {
    Token("value=%s", Tz);
  }
  End();

  // A file made now: its times come from the machine's clock.
  Setup("make fresh.txt", MakeFile("fresh.txt", Digits, DigitCount));
  int Fd = open("fresh.txt", O_RDONLY);
  if (Fd >= 0) {
    TimesOf("fresh", Fd, true);
    (void)close(Fd);
  }
  Setup("remove fresh.txt", RemoveName("fresh.txt"));

  // Fixed times, one in winter and two in summer, on even seconds (which FAT keeps).
  Setup("make fixed.txt", MakeFile("fixed.txt", Digits, DigitCount));
  EFI_TIME Create = MakeTime(2021, 1, 15, 8, 30, 20);
  EFI_TIME Access = MakeTime(2021, 7, 4, 10, 20, 30);
  EFI_TIME Modify = MakeTime(2021, 7, 4, 18, 45, 10);
  Setup("set fixed.txt times", SetFileInfoOf("fixed.txt", &Create, &Access, &Modify, nullptr));
  EFI_FILE_INFO* Info = InfoOf("fixed.txt");
  Begin("info fixed.txt");
  if (Info != nullptr) {
    TimeToken("create", Info->CreateTime);
    TimeToken("modify", Info->ModificationTime);
    Token("attr=0x%lX", Info->Attribute);
    (void)PoolFree(Info);
  } else {
    Token("none");
  }
  End();
  AccessKept();
  Fd = open("fixed.txt", O_RDONLY);
  if (Fd >= 0) {
    TimesOf("fixed", Fd, false);
    (void)close(Fd);
  }
  // Around the daylight-saving changes of 2021 in the United States.
  struct Moment {
    const char* Label;
    EFI_TIME Time;
  };
  const Moment Moments[] = {Moment{"before-spring", MakeTime(2021, 3, 14, 1, 58, 0)},
        Moment{"after-spring", MakeTime(2021, 3, 14, 3, 2, 0)},
        Moment{"in-autumn-hour", MakeTime(2021, 11, 7, 1, 30, 0)},
        Moment{"after-autumn", MakeTime(2021, 11, 7, 2, 30, 0)},
        Moment{"epoch", MakeTime(1980, 1, 1, 0, 0, 0)},
        Moment{"epoch+2s", MakeTime(1980, 1, 1, 0, 0, 2)},
        Moment{"year-1981", MakeTime(1981, 6, 15, 12, 0, 0)},
        Moment{"june-1980", MakeTime(1980, 6, 15, 12, 0, 0)},
        Moment{"jan-2-1980", MakeTime(1980, 1, 2, 0, 0, 0)},
        Moment{"year-1982", MakeTime(1982, 3, 1, 0, 0, 0)},
        Moment{"before-1980", MakeTime(1979, 12, 31, 23, 59, 58)},
        Moment{"year-2108", MakeTime(2108, 1, 1, 0, 0, 0)},
        Moment{"odd-second", MakeTime(2021, 6, 1, 12, 0, 1)},
        Moment{"year-2107", MakeTime(2107, 12, 31, 23, 59, 58)}};
  for (const Moment& Each : Moments) {
    Setup("set fixed.txt modify", SetFileInfoOf("fixed.txt", nullptr, nullptr, &Each.Time, nullptr));
    Fd = open("fixed.txt", O_RDONLY);
    if (Fd < 0) continue;
    Begin("fstat-mtime %a", Each.Label);
    struct stat Status = {};
    ClearErrors();
    Outcome("result", fstat(Fd, &Status));
    Token("mtime=%ld", Status.st_mtime);
    ErrorPair();
    End();
    (void)close(Fd);
    EFI_FILE_INFO* Kept = InfoOf("fixed.txt");
    if (Kept != nullptr) {
      Begin("info %a", Each.Label);
      TimeToken("modify", Kept->ModificationTime);
      End();
      (void)PoolFree(Kept);
    }
  }
  Setup("remove fixed.txt", RemoveName("fixed.txt"));

  // A console's information has all-zero times.
  TimesOf("stdout", 1, false);
}

void StatusCalls() {
  Setup("make st.txt", MakeFile("st.txt", "abc", 3));
  Setup("make st-dir", MakeDirectory("st-dir"));
  struct Case {
    const char* Label;
    const char* Name;
    UINT64 Attribute;
  };
  const Case ModeCases[] = {Case{"plain", "st.txt", 0}, Case{"archive", "st.txt", EFI_FILE_ARCHIVE},
                           Case{"hidden-system", "st.txt", EFI_FILE_HIDDEN | EFI_FILE_SYSTEM},
                           Case{"dir", "st-dir", 0},
                           Case{"read-only", "st.txt", EFI_FILE_READ_ONLY}};
  for (const Case& Each : ModeCases) {
    Setup("set attributes", SetFileInfoOf(Each.Name, nullptr, nullptr, nullptr, &Each.Attribute));
    Begin("fstat-mode %a", Each.Label);
    ClearErrors();
    int Fd = open(Each.Name, O_RDONLY);
    Token("fd=%d", Fd);
    if (Fd >= 0) {
      struct stat Info = {};
      Outcome("result", fstat(Fd, &Info));
      SizeToken(Info);
      ModeToken(Info.st_mode);
      (void)close(Fd);
    }
    ErrorPair();
    End();
  }
  // The file is read-only now: what writing opens and truncation do to it.
  const int ReadOnlyFlags[] = {O_RDONLY, O_WRONLY, O_RDWR, O_WRONLY | O_CREAT, O_WRONLY | O_TRUNC};
  for (int Flags : ReadOnlyFlags) {
    char Text[48];
    Begin("open read-only %a", FlagsText(Flags, Text, sizeof(Text)));
    ClearErrors();
    int Fd = open("st.txt", Flags);
    Token("fd=%d", Fd);
    ErrorPair();
    if (Fd >= 0) {
      ClearErrors();
      Outcome("write", write(Fd, "Q", 1));
      (void)close(Fd);
    }
    StateToken("st.txt");
    End();
  }
  Setup("remove st.txt", RemoveName("st.txt"));
  Setup("remove st-dir", RemoveName("st-dir"));

  // Console descriptors report a one-byte regular file.
  const int Consoles[] = {0, 1, 2};
  for (int Fd : Consoles) {
    Begin("fstat console%d", Fd);
    struct stat Info = {};
    ClearErrors();
    Outcome("result", fstat(Fd, &Info));
    Token("size=%ld", Info.st_size);
    Token("physical=%ld", Info.st_physical_size);
    ModeToken(Info.st_mode);
    Token("blksize=%d", Info.st_blksize);
    ErrorPair();
    End();
  }
}

// --- streams -----------------------------------------------------------------------

void StreamState(FILE* Stream) {
  Token("flags=0x%X", Stream->stream_flags);
  Token("fileno=%d", Stream->file_number);
  if ((Stream->stream_flags & STREAM_OFFSET_VALID) != 0) Token("offset=%ld", Stream->file_offset);
}

void StreamCalls() {
  static constexpr const char* Modes[] = {"r", "w", "a", "r+", "w+", "a+", "rb", "wt",
                                          "x", "rf", "wf", "af", "r+f"};
  for (const char* Mode : Modes) {
    Setup("make fr.txt", MakeFile("fr.txt", Digits, DigitCount));
    Begin("freopen file \"%a\"", Mode);
    ClearErrors();
    FILE* Got = freopen("fr.txt", Mode, stdout);
    Token("result=%a", Got == stdout ? "stdout" : Got == nullptr ? "null" : "other");
    ErrorPair();
    StreamState(stdout);
    if (Got != nullptr) {
      ClearErrors();
      Outcome("write", write(stdout->file_number, "S", 1));
      ClearErrors();
      Outcome("fflush", fflush(stdout));
      ClearErrors();
      Outcome("fclose", fclose(stdout));
    }
    StateToken("fr.txt");
    End();
    Begin("freopen back-to-stdout");
    ClearErrors();
    Got = freopen("stdout:", "w", stdout);
    Token("result=%a", Got == stdout ? "stdout" : "null");
    ErrorPair();
    StreamState(stdout);
    End();
  }
  Setup("remove fr.txt", RemoveName("fr.txt"));

  Setup("make frd", MakeDirectory("frd"));
  const char* DirectoryModes[] = {"r", "rf", "w", "a"};
  for (const char* Mode : DirectoryModes) {
    Begin("freopen dir \"%a\"", Mode);
    ClearErrors();
    FILE* Got = freopen("frd", Mode, stdin);
    Token("result=%a", Got == stdin ? "stdin" : Got == nullptr ? "null" : "other");
    ErrorPair();
    StreamState(stdin);
    StateToken("frd");
    End();
    (void)freopen("stdin:", "r", stdin);
  }
  Setup("remove frd", RemoveName("frd"));

  Begin("freopen missing \"r\"");
  ClearErrors();
  FILE* Got = freopen("none.txt", "r", stdin);
  Token("result=%a", Got == nullptr ? "null" : "stream");
  ErrorPair();
  StreamState(stdin);
  End();
  Begin("freopen stdin-back");
  ClearErrors();
  Got = freopen("stdin:", "r", stdin);
  Token("result=%a", Got == stdin ? "stdin" : "null");
  ErrorPair();
  StreamState(stdin);
  End();

  Begin("fflush");
  ClearErrors();
  Outcome("null", fflush(nullptr));
  Outcome("stdout", fflush(stdout));
  Outcome("stderr", fflush(stderr));
  Outcome("stdin", fflush(stdin));
  ErrorPair();
  End();

  Begin("fclose stdin-twice");
  ClearErrors();
  Outcome("first", fclose(stdin));
  Outcome("second", fclose(stdin));
  ErrorPair();
  StreamState(stdin);
  Got = freopen("stdin:", "r", stdin);
  Token("reopened=%a", Got == stdin ? "stdin" : "null");
  End();
}

// --- the console pseudo-files --------------------------------------------------------

void ConsoleCalls() {
  struct Case {
    const char* Label;
    const char* Name;
    int Flags;
  };
  const Case ConsoleCases[] = {Case{"stdout:", "stdout:", O_WRONLY}, Case{"stderr:", "stderr:", O_WRONLY},
        Case{"stdin:", "stdin:", O_RDONLY}, Case{"stdout:-rdonly", "stdout:", O_RDONLY},
        Case{"stdout:-creat-trunc", "stdout:", O_WRONLY | O_CREAT | O_TRUNC}};
  for (const Case& Each : ConsoleCases) {
    Begin("open %a", Each.Label);
    ClearErrors();
    int Fd = open(Each.Name, Each.Flags);
    Token("fd=%d", Fd);
    ErrorPair();
    End();
    if (Fd < 0) continue;
    if (Each.Name[3] == 'o') {
      WriteCheck(Fd, "console-line", "console: written through a descriptor\n", 38);
      WriteCheck(Fd, "console-8bit", "console: byte \xE9 shown as a shade\n", 34);
      WriteCheck(Fd, "console-nul", "console: cut\n\0hidden\n", 21);
      WriteCheck(Fd, "console-empty", "", 0);
      WriteCheck(Fd, "console-lone-cr", "console: carriage\r return\n", 26);
      ReadCheck(Fd, "from-output-console", 4);
      Seek(Fd, "console-end", 0, SEEK_END);
    } else if (Each.Name[3] == 'e') {
      WriteCheck(Fd, "stderr-line", "on stderr: a line\n", 18);
    } else {
      WriteCheck(Fd, "to-stdin", "x", 1);
    }
    SizeCheck(Fd, Each.Label, false);
    Begin("close %a", Each.Label);
    ClearErrors();
    Outcome("result", close(Fd));
    ErrorPair();
    End();
  }
  // Names of the consoles are exact.
  const char* NearNames[] = {"STDOUT:", "stdout"};
  for (const char* Name : NearNames) {
    Begin("open console-like \"%a\"", Name);
    ClearErrors();
    int Fd = open(Name, O_RDONLY);
    Token("fd=%d", Fd);
    ErrorPair();
    if (Fd >= 0) (void)close(Fd);
    End();
  }
  // A long text goes out whole, in pieces.
  char Long[700];
  for (UINTN Index = 0; Index < sizeof(Long); ++Index) Long[Index] = char('a' + Index % 26);
  Long[0] = '<';
  Long[sizeof(Long) - 2] = '>';
  Long[sizeof(Long) - 1] = '\n';
  WriteCheck(1, "long-700", Long, sizeof(Long));
}

// --- what the console shows --------------------------------------------------------

// Characters of each kind on the console that the shell gives the application
// (its output not redirected), each line reported on StdErr: what OutputString
// and TestString answer, and what the console pseudo-file's Write makes of it.
struct GlyphCase {
  const char* Label;
  CHAR16 Text[4];
};

constexpr GlyphCase GlyphCases[] = {
    {"ascii", {u'A', 0}},
    {"latin-e-acute", {0x00E9, 0}},
    {"latin-a-ring", {0x00C5, 0}},
    {"latin-c-caron", {0x010D, 0}},
    {"greek-alpha", {0x03B1, 0}},
    {"cyrillic-zhe", {0x0416, 0}},
    {"cjk-middle", {0x4E2D, 0}},
    {"box-horizontal", {0x2500, 0}},
    {"box-double-corner", {0x2554, 0}},
    {"shade-light", {0x2591, 0}},
    {"block-full", {0x2588, 0}},
    {"replacement", {0xFFFD, 0}},
    {"surrogate-high", {0xD800, 0}},
    {"surrogate-low", {0xDC00, 0}},
    {"surrogate-pair", {0xD83D, 0xDE00, 0}},
    {"control-01", {0x0001, 0}},
    {"mixed", {u'a', 0x03B1, u'b', 0}},
};

// The characters of the first plane that TestString accepts, as ranges, a
// dozen to a line.
void GlyphSet(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* Out) {
  constexpr UINT32 RangesPerLine = 12;
  UINT32 Ranges = 0;
  UINT32 Start = 0;
  for (UINT32 Unit = 1; Unit <= 0x10000; ++Unit) {
    CHAR16 One[2] = {CHAR16(Unit), 0};
    bool Known = Unit < 0x10000 && !EFI_ERROR(Out->TestString(Out, One));
    if (Known && Start == 0) Start = Unit;
    if (Known || Start == 0) continue;
    if (Ranges % RangesPerLine == 0) Begin("glyph-set");
    Token(Start == Unit - 1 ? "0x%X" : "0x%X-0x%X", Start, Unit - 1);
    if (++Ranges % RangesPerLine == 0) End();
    Start = 0;
  }
  if (Ranges % RangesPerLine != 0) End();
}

void GlyphCalls() {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* Out = FirmwareContext.SystemTable->ConOut;
  EFI_FILE_PROTOCOL* File = descriptor_file(1);
  CHAR16 LineEnd[] = u"\r\n";
  for (const GlyphCase& Each : GlyphCases) {
    CHAR16 Text[4];
    CopyMem(Text, Each.Text, sizeof(Text));
    Begin("glyph %a", Each.Label);
    StatusToken("output", Out->OutputString(Out, Text));
    StatusToken("test", Out->TestString(Out, Text));
    (void)Out->OutputString(Out, LineEnd);
    UINTN Size = StrSize16(Text);
    StatusToken("file", File->Write(File, &Size, Text));
    Token("size=%d", UINT32(Size));
    (void)Out->OutputString(Out, LineEnd);
    End();
  }
  GlyphSet(Out);
  // What a program's bytes become: bytes of 0x80 and above a shade, control
  // bytes as they are.
  struct Case {
    const char* Label;
    const char* Text;
    UINT32 Count;
  };
  const Case Writes[] = {Case{"plain", "write: plain\n", 13}, Case{"high-byte", "write: \xE9\n", 9},
                         Case{"control", "write: \x01\n", 9}};
  for (const Case& Each : Writes) {
    Begin("glyph-write %a", Each.Label);
    ClearErrors();
    Outcome("result", write(1, Each.Text, Each.Count));
    ErrorPair();
    End();
  }
}

// --- names ------------------------------------------------------------------------

void NameCalls() {
  char Long[320];
  const UINTN LongLengths[] = {240u, 300u};
  for (UINTN Length : LongLengths) {
    for (UINTN Index = 0; Index < Length; ++Index) Long[Index] = char('a' + Index % 26);
    Long[Length] = 0;
    Begin("open long-name-%d RDWR+CREAT", UINT32(Length));
    ClearErrors();
    int Fd = open(Long, O_RDWR | O_CREAT);
    Token("fd=%d", Fd);
    ErrorPair();
    if (Fd >= 0) (void)close(Fd);
    StateToken(Long);
    End();
    if (Fd >= 0) Setup("remove long name", RemoveName(Long));
  }
  char TooLong[600];
  for (UINTN Index = 0; Index < sizeof(TooLong) - 1; ++Index) TooLong[Index] = 'n';
  TooLong[sizeof(TooLong) - 1] = 0;
  Begin("open name-over-scratch RDWR+CREAT");
  ClearErrors();
  Token("fd=%d", open(TooLong, O_RDWR | O_CREAT));
  ErrorPair();
  End();

  const char* CreatedNames[] = {"caf\xE9.txt", "Mixed Case.TXT", "two.dots.txt"};
  for (const char* Name : CreatedNames) {
    Begin("name-create \"%a\"", Name);
    ClearErrors();
    int Fd = open(Name, O_RDWR | O_CREAT | O_EXCL);
    Token("fd=%d", Fd);
    ErrorPair();
    if (Fd >= 0) {
      Outcome("write", write(Fd, "n", 1));
      (void)close(Fd);
    }
    StateToken(Name);
    End();
    Setup("remove name", RemoveName(Name));
  }

  // A name below a directory that does not exist.
  Begin("open nested-missing RDWR+CREAT");
  ClearErrors();
  int Fd = open("nd/x.txt", O_RDWR | O_CREAT);
  Token("fd=%d", Fd);
  ErrorPair();
  if (Fd >= 0) (void)close(Fd);
  StateToken("nd");
  StateToken("nd/x.txt");
  End();
  Setup("remove nd/x.txt", RemoveName("nd/x.txt"));
  Setup("remove nd", RemoveName("nd"));

  const char* OddNames[] = {"", ".", "missing-dir/x.txt"};
  for (const char* Name : OddNames) {
    Begin("open odd \"%a\" RDONLY", Name);
    ClearErrors();
    int Odd = open(Name, O_RDONLY);
    Token("fd=%d", Odd);
    ErrorPair();
    if (Odd >= 0) {
      struct stat Info = {};
      Outcome("fstat", fstat(Odd, &Info));
      ModeToken(Info.st_mode);
      (void)close(Odd);
    }
    End();
  }
}

// --- what is left ---------------------------------------------------------------------

void Listing() {
  // The names in the scratch directory, sorted, so that the volume's own order
  // plays no part; only the application itself should be left.
  constexpr int MaxNames = 16;
  CHAR16 Names[MaxNames][64] = {};
  int Count = 0;
  ClearErrors();
  int Fd = open(".", O_RDONLY);
  for (int Guard = 0; Fd >= 0 && Guard < 64; ++Guard) {
    alignas(8) UINT8 Record[512];
    INT32 Got = read(Fd, Record, sizeof(Record));
    if (Got <= 0) break;
    const auto* Info = reinterpret_cast<const EFI_FILE_INFO*>(Record);
    if (StrCompare16(Info->FileName, u".") == 0 || StrCompare16(Info->FileName, u"..") == 0) continue;
    if (Count == MaxNames) break;
    UINTN Length = 0;
    for (; Info->FileName[Length] != 0 && Length < 63; ++Length) {
      CHAR16 Unit = Info->FileName[Length];
      Names[Count][Length] = Unit >= u'A' && Unit <= u'Z' ? CHAR16(Unit + 32) : Unit;
    }
    ++Count;
  }
  if (Fd >= 0) (void)close(Fd);
  for (int Pass = 0; Pass < Count; ++Pass) {
    for (int Index = 0; Index + 1 < Count - Pass; ++Index) {
      if (StrCompare16(Names[Index], Names[Index + 1]) > 0) {
        CHAR16 Swap[64];
        CopyMem(Swap, Names[Index], sizeof(Swap));
        CopyMem(Names[Index], Names[Index + 1], sizeof(Swap));
        CopyMem(Names[Index + 1], Swap, sizeof(Swap));
      }
    }
  }
  Begin("left");
  Token("opened=%d", Fd >= 0 ? 1 : 0);
  for (int Index = 0; Index < Count; ++Index) Token("%s", Names[Index]);
  End();
}

}  // namespace

int Run(UINTN Argc, CHAR16** Argv) {
  bool TimeOnly = Argc >= 2 && Argv[1] != nullptr && StrCompare16(Argv[1], u"tz") == 0;
  if (Argc >= 2 && Argv[1] != nullptr && StrCompare16(Argv[1], u"glyphs") == 0) {
    // ConOut is what is measured, so the report goes to StdErr.
    ReportTo(FirmwareContext.SystemTable->StdErr);
    Begin("conformance");
    Token("part=glyphs");
    End();
    GlyphCalls();
    Begin("end");
    End();
    return 0;
  }
  Begin("conformance");
  Token("part=%a", TimeOnly ? "tz" : "all");
  Token("shell=%a", ShellContext.ShellProtocol != nullptr       ? "current"
                    : ShellContext.LegacyEnvironment != nullptr ? "legacy"
                                                                : "none");
  Token("streams=%a", stdout->file_number == 1 && stderr->file_number == 2 ? "ready" : "broken");
  End();
  if (!TimeOnly) {
    OpenMatrix();
    FileCalls();
    DirectoryCalls();
    DupCalls();
    StatusCalls();
    StreamCalls();
    ConsoleCalls();
    NameCalls();
  }
  TimeCalls();
  Listing();
  Begin("end");
  End();
  return 0;
}

}  // namespace conformance

namespace rt {

int main(UINTN Argc, CHAR16** Argv) { return conformance::Run(Argc, Argv); }

}  // namespace rt

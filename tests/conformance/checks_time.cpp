// File status and time: the zone names, the stamps of files and their reading
// under "TZ".
#include "base/firmware.h"
#include "libc/open.h"
#include "libc/streams.h"
#include "libc/file_status.h"
#include "time/calendar.h"
#include "time/local_zone.h"
#include "libc/descriptors.h"
#include "shell/file_ops.h"
#include "shell/shell_files.h"
#include "tests/conformance/checks.h"
#include "tests/conformance/report.h"
#include "tests/conformance/volume.h"
#include "tests/efi_time.h"

namespace conformance {

namespace {

// An EFI_TIME as "YYYY-MM-DDTHH:MM:SS".
void TimeToken(const char* Key, const EFI_TIME& Time) {
  // Prints the fields as the firmware gives them, with no zone applied, so the text does not
  // depend on "TZ".
  Token("%a=%04d-%02d-%02dT%02d:%02d:%02d", Key, Time.Year, Time.Month, Time.Day, Time.Hour,
        Time.Minute, Time.Second);
}

void ZoneTokens() {
  Token("tzname=%a,%a", tzname[0], tzname[1]);
  Token("timezone=%d", timezone);
  Token("daylight=%d", daylight);
}

// Marked puts "~" before the keys of times that come from the machine's clock and differ from run
// to run. The callers set it for the fresh file and the image, and leave it off for the fixed
// stamps and the console.
void TimesOf(const char* Label, int Fd, bool Marked) {
  Begin("fstat-times %a", Label);
  struct stat Info = {};
  ClearErrors();
  Outcome("result", fstat(Fd, &Info));
  const char* Mark = Marked ? "~" : "";
  Token("%actime=%ld", Mark, INT64(Info.st_birthtim.tv_sec));
  // FAT keeps only the date of the last access, and sets it itself.
  Token(Marked || Fd > 2 ? "~atime=%ld" : "atime=%ld", INT64(Info.st_atim.tv_sec));
  Token("%amtime=%ld", Mark, INT64(Info.st_mtim.tv_sec));
  ModeToken(Info.st_mode);
  // The zone variables are printed after fstat, so they show the state that the conversion of the
  // stamps left behind.
  ZoneTokens();
  ErrorPair();
  End();
}

// A last-access time given to SetInfo: does the volume keep it? (FAT keeps only
// the day of the last access, and sets it itself.)
void AccessKept() {
  SHELL_FILE_HANDLE Handle = nullptr;
  CHAR16 Name[] = u"fixed.txt";
  // Returns before Begin, so a file that cannot be opened leaves no line in the report at all.
  if (EFI_ERROR(OpenByName(Name, &Handle, EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE, 0))) return;
  const EFI_TIME Given = MakeTime(2021, 7, 4, 10, 20, 30);
  EFI_FILE_INFO* Info = FileOpTable.GetFileInfo(Handle);
  Begin("setinfo access");
  if (Info != nullptr) {
    // A volume that stores only a date for the last access gives a time of 0:00:00, which this
    // token makes visible before anything is changed.
    Token("midnight=%a", Info->LastAccessTime.Hour == 0 && Info->LastAccessTime.Minute == 0 &&
                                 Info->LastAccessTime.Second == 0
                             ? "yes"
                             : "no");
    // Only this field of the record just read is changed, so SetFileInfo gets the file's own
    // values for the rest.
    Info->LastAccessTime = Given;
    StatusToken("set", FileOpTable.SetFileInfo(Handle, Info));
    (void)PoolFree(Info);
    // The first record is freed before this one is fetched, since each call hands over a record
    // that the caller must free. A fresh one is needed because the old one holds the value just
    // written into it.
    Info = FileOpTable.GetFileInfo(Handle);
    if (Info != nullptr) {
      // Year and hour together tell a kept time from a kept date: a volume that stores only the
      // day gives 2021 but hour 0 instead of 10, and the answer is "no".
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

}  // namespace

// Runs in the full run and in the "tz" run, so the same stamps are reported with and without the
// setting that the test makes.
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
  // January and July fall on different sides of daylight saving, so in a zone that has it the
  // creation and modification times are converted with different offsets.
  EFI_TIME Create = MakeTime(2021, 1, 15, 8, 30, 20);
  EFI_TIME Access = MakeTime(2021, 7, 4, 10, 20, 30);
  EFI_TIME Modify = MakeTime(2021, 7, 4, 18, 45, 10);
  Setup("set fixed.txt times", SetFileInfoOf("fixed.txt", &Create, &Access, &Modify, nullptr));
  // The stamps as the volume holds them are reported before fstat turns them into seconds, so a
  // wrong stamp can be told from a wrong conversion.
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
  // Needs fixed.txt in place and opens it by itself, so it runs between the making of the file and
  // the open below.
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
  // In a United States zone 1:58 and 3:02 on 14 March are 4 minutes apart, so the two results
  // should differ by 240 seconds; without daylight saving they differ by 3840. On 7 November 1:30
  // comes twice, and the result shows which of the two is chosen.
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
    // Only the modification time is given; the null pointers stand for the other times and the
    // attributes.
    Setup("set fixed.txt modify", SetFileInfoOf("fixed.txt", nullptr, nullptr, &Each.Time, nullptr));
    Fd = open("fixed.txt", O_RDONLY);
    // Without a descriptor both lines of this moment are left out, and the loop goes on with the
    // next.
    if (Fd < 0) continue;
    Begin("fstat-mtime %a", Each.Label);
    struct stat Status = {};
    ClearErrors();
    Outcome("result", fstat(Fd, &Status));
    Token("mtime=%ld", INT64(Status.st_mtim.tv_sec));
    ErrorPair();
    End();
    (void)close(Fd);
    // Read back because a FAT stamp counts years from 1980 to 2107 and seconds in steps of two.
    // The moments in 1979 and 2108 and the odd second do not fit, and this line shows what the
    // volume made of them.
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

  // The image itself, put on the volume by the test just before the run.
  Fd = open("conformance.efi", O_RDONLY);
  if (Fd >= 0) {
    TimesOf("image", Fd, true);
    (void)close(Fd);
  }
}

void StatusCalls() {
  Setup("make st.txt", MakeFile("st.txt", "abc", 3));
  Setup("make st-dir", MakeDirectory("st-dir"));
  struct Case {
    const char* Label;
    const char* Name;
    UINT64 Attribute;
  };
  // The read-only case must come last: it leaves st.txt with that attribute for the opens after
  // this loop.
  const Case ModeCases[] = {Case{"plain", "st.txt", 0}, Case{"archive", "st.txt", EFI_FILE_ARCHIVE},
                           Case{"hidden-system", "st.txt", EFI_FILE_HIDDEN | EFI_FILE_SYSTEM},
                           Case{"dir", "st-dir", 0},
                           Case{"read-only", "st.txt", EFI_FILE_READ_ONLY}};
  for (const Case& Each : ModeCases) {
    // Passes a pointer even for attribute 0, which asks for the attributes to be cleared, while a
    // null pointer gives none.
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
  // All rounds share one file, so a change made by one is seen by the next. The flags with O_TRUNC
  // stand last, where an emptied file cannot disturb another round.
  for (int Flags : ReadOnlyFlags) {
    char Text[48];
    Begin("open read-only %a", FlagsText(Flags, Text, sizeof(Text)));
    ClearErrors();
    // The mode 0644 counts only when open creates a file, and st.txt already exists, so it has no
    // effect on these opens.
    int Fd = open("st.txt", Flags, 0644);
    Token("fd=%d", Fd);
    ErrorPair();
    if (Fd >= 0) {
      ClearErrors();
      // Tried on each descriptor that was opened, the one for reading included. The state of the
      // file printed after the close tells whether the byte arrived.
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
    // st_blocks counts units of 512 bytes, so the product is the space taken in bytes, to be set
    // beside the size.
    Token("physical=%ld", Info.st_blocks * 512);
    ModeToken(Info.st_mode);
    Token("blksize=%d", Info.st_blksize);
    ErrorPair();
    End();
  }
}

}  // namespace conformance

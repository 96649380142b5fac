// File status of console and file descriptors, against the simulated firmware
// under both shell generations.
#include "libc_fixture.h"

#include <cstring>

#include "libc/file_status.h"
#include "time/calendar.h"
#include "time/local_zone.h"

namespace rt {
namespace testing_support {
namespace {

using ::testing::Values;

// Each case runs once per shell generation. The simulation logs the firmware calls under different
// names for the two, so a case that counts or fails a call must pick the name through Legacy().
class FileStatusTest : public LibcTest {
 protected:
  // The name of the call through which tzset reads "TZ".
  std::string GetEnvCallName() const { return Legacy() ? "ShellEnv.GetEnv" : "Shell.GetEnv"; }

  // Fills every byte, padding included, with 0xAB. After a success, a checked field that fstat did
  // not write shows up as a wrong value; after a failure, a memcmp with a second poisoned record
  // proves that nothing was written.
  struct stat Poisoned() const {
    struct stat Record;
    std::memset(&Record, 0xAB, sizeof Record);
    return Record;
  }
};
INSTANTIATE_TEST_SUITE_P(BothShells, FileStatusTest, Values(ShellKind::Current, ShellKind::Legacy),
                         ShellKindName);

TEST_P(FileStatusTest, Consoles) {
  // What mktime makes of an all-zero EFI_TIME.
  struct tm Zero = {};
  // Year 0 less 1900 and month 0 less 1, as efi_time_to_tm makes them. The expected seconds come
  // from mktime itself because the test is about the console's zero stamp, not about how mktime
  // treats such a date.
  Zero.tm_year = -1900;
  Zero.tm_mon = -1;
  Zero.tm_isdst = -1;
  const INT64 ZeroSeconds = mktime(&Zero);

  for (const char* Name : {"stdin:", "stdout:", "stderr:"}) {
    SCOPED_TRACE(Name);
    int Fd = open(Name, O_RDONLY);
    // Descriptor 0 comes back on every pass because the previous console was closed at the end of
    // the loop.
    ASSERT_EQ(Fd, 0);
    // Both start as failures, so the checks below show that a successful fstat clears them.
    errno = EBADF;
    last_efi_status = EFI_DEVICE_ERROR;
    struct stat Record = Poisoned();
    EXPECT_EQ(fstat(Fd, &Record), 0);
    EXPECT_EQ(errno, 0);
    EXPECT_EQ(last_efi_status, EFI_SUCCESS);
    EXPECT_EQ(Record.st_size, 1);
    EXPECT_EQ(Record.st_blocks, 1);
    EXPECT_EQ(Record.st_blksize, 512u);
    // The regular-file type 0x8000 plus 0x1FF, which is octal 0777.
    EXPECT_EQ(Record.st_mode, 0x81FFu);
    EXPECT_EQ(Record.st_mode & S_IFMT, S_IFREG) << "a console counts as a regular file";
    EXPECT_EQ(Record.st_birthtim.tv_sec, ZeroSeconds);
    EXPECT_EQ(Record.st_atim.tv_sec, ZeroSeconds);
    EXPECT_EQ(Record.st_mtim.tv_sec, ZeroSeconds);
    EXPECT_EQ(close(Fd), 0);
  }
}

TEST_P(FileStatusTest, ModesOfFilesAndDirectories) {
  struct ModeCase {
    const char* Why;
    bool Directory;
    UINT64 Attribute;
    UINT32 Mode;
  };
  // A mode is the EFI attribute word shifted left by 20 bits, the file type and the permissions.
  // Read-only takes the write bits away, 0777 to 0555 or 0x1FF to 0x16D: 0x100000 + 0x8000 + 0x16D
  // = 0x10816D. A directory has 0x16D even without the read-only attribute, and its own attribute
  // 0x10 gives the 0x1000000.
  const ModeCase Cases[] = {
      {"read-only file", false, EFI_FILE_READ_ONLY, 0x10816D},
      {"archive file", false, EFI_FILE_ARCHIVE, 0x20081FF},
      {"file without attributes", false, 0, 0x81FF},
      {"hidden system archive file", false, EFI_FILE_HIDDEN | EFI_FILE_SYSTEM | EFI_FILE_ARCHIVE,
       0x26081FF},
      {"hidden read-only file", false, EFI_FILE_HIDDEN | EFI_FILE_READ_ONLY, 0x30816D},
      {"directory", true, 0, 0x100416D},
      {"read-only directory", true, EFI_FILE_READ_ONLY, 0x110416D},
  };
  for (const ModeCase& Case : Cases) {
    SCOPED_TRACE(Case.Why);
    if (Case.Directory) {
      Vol->AddDirectory("thing", Case.Attribute);
    } else {
      Vol->AddFile("thing", "twelve bytes", Case.Attribute);
    }
    int Fd = open("thing", O_RDONLY);
    ASSERT_EQ(Fd, 0);
    struct stat Record = Poisoned();
    ASSERT_EQ(fstat(Fd, &Record), 0);
    EXPECT_EQ(Record.st_mode, Case.Mode);
    EXPECT_EQ((Record.st_mode & S_IFMT) == S_IFREG, !Case.Directory);
    EXPECT_EQ(Record.st_blksize, 512u);
    sim::Entry Entry = *Vol->Stat("thing");
    // Compared with the volume's own entry because the table fixes no size for directories.
    EXPECT_EQ(Record.st_size, Entry.FileSize);
    if (!Case.Directory) {
      EXPECT_EQ(Record.st_size, 12);
      EXPECT_EQ(Record.st_blocks, 1) << "a whole cluster";
    }
    EXPECT_EQ(close(Fd), 0);
    // Frees the name, which the next case may need for the other kind of entry.
    Vol->Remove("thing");
  }
}

TEST_P(FileStatusTest, TimesWithAndWithoutTheTimeZone) {
  Vol->AddFile("stamped.txt", "x");
  struct TimeCase {
    const char* Tz;  // null: unset
    INT64 Create, Access, Modify;
  };
  // The stamps are local times, so a zone west of Greenwich adds its offset: five hours are 18000
  // seconds. Under EST5EDT the March stamp still has standard time, while the September and July
  // ones fall in daylight saving and add only 14400.
  const TimeCase Cases[] = {
      {nullptr, 1709296496, 1000000000, 1721030400},  // UTC
      {"EST5", 1709296496 + 18000, 1000000000 + 18000, 1721030400 + 18000},
      // Daylight saving from the first Sunday of April to the last of October.
      {"EST5EDT", 1709296496 + 18000, 1000000000 + 14400, 1721030400 + 14400},
      {"", 1709296496, 1000000000, 1721030400},
      {"CET-1", 1709296496 - 3600, 1000000000 - 3600, 1721030400 - 3600},
  };
  int Fd = open("stamped.txt", O_RDONLY);
  ASSERT_EQ(Fd, 0);
  // After the open, which sets the last access to the day of the open, as FAT does.
  Vol->SetTimes("stamped.txt", sim::MakeTime(2024, 3, 1, 12, 34, 56), sim::MakeTime(2001, 9, 9, 1, 46, 40),
                sim::MakeTime(2024, 7, 15, 8, 0, 0));
  for (const TimeCase& Case : Cases) {
    SCOPED_TRACE(Case.Tz == nullptr ? "unset" : Case.Tz);
    if (Case.Tz == nullptr) {
      Fw.UnsetEnv(u"TZ");
    } else {
      Fw.SetEnv(u"TZ", sim::Widen(Case.Tz));
    }
    // Cleared after the setting is changed, so the three reads counted below belong to this fstat
    // alone.
    Fw.ClearCallLog();
    struct stat Record = Poisoned();
    ASSERT_EQ(fstat(Fd, &Record), 0);
    EXPECT_EQ(Record.st_birthtim.tv_sec, Case.Create);
    EXPECT_EQ(Record.st_atim.tv_sec, Case.Access);
    EXPECT_EQ(Record.st_mtim.tv_sec, Case.Modify);
    // Each stamp is converted with its own reading of the setting.
    EXPECT_EQ(Fw.CallCount(GetEnvCallName()), 3u);
  }
  EXPECT_EQ(close(Fd), 0);
}

TEST_P(FileStatusTest, TimesThatDoNotConvertStayInTheRecord) {
  Vol->AddFile("old.txt", "x");
  int Fd = open("old.txt", O_RDONLY);
  ASSERT_EQ(Fd, 0);
  // The middle stamp is the last second that a signed 32-bit count holds. The ones around it lie
  // outside that range, so a failed conversion must not disturb its neighbour.
  Vol->SetTimes("old.txt", sim::MakeTime(1800, 1, 1, 0, 0, 0), sim::MakeTime(2038, 1, 19, 3, 14, 7),
                sim::MakeTime(2100, 1, 1, 0, 0, 0));
  struct stat Record = Poisoned();
  EXPECT_EQ(fstat(Fd, &Record), 0) << "an unconvertible time does not fail the call";
  EXPECT_EQ(Record.st_birthtim.tv_sec, -1) << "widened with its sign";
  EXPECT_EQ(Record.st_atim.tv_sec, 2147483647);
  EXPECT_EQ(Record.st_mtim.tv_sec, -1);
  EXPECT_EQ(close(Fd), 0);
}

TEST_P(FileStatusTest, Failures) {
  // Descriptor 0 is bad here too, since this case has opened nothing yet.
  for (int Bad : {-1, 0, 19, 20}) {
    SCOPED_TRACE(Bad);
    errno = 0;
    last_efi_status = EFI_DEVICE_ERROR;
    struct stat Record = Poisoned();
    EXPECT_EQ(fstat(Bad, &Record), -1);
    EXPECT_EQ(errno, EBADF);
    // A bad descriptor is no firmware error, so the old status is cleared although the call fails.
    EXPECT_EQ(last_efi_status, EFI_SUCCESS);
    struct stat Untouched = Poisoned();
    EXPECT_EQ(std::memcmp(&Record, &Untouched, sizeof Record), 0);
  }

  // No information record: the shell gives none for a file, no pool for a console's.
  Vol->AddFile("data.txt", "x");
  int File = open("data.txt", O_RDONLY);
  int Console = open("stdout:", O_WRONLY);
  ASSERT_EQ(File, 0);
  ASSERT_EQ(Console, 1);
  struct stat Untouched = Poisoned();
  for (int Fd : {File, Console}) {
    SCOPED_TRACE(Fd);
    if (Fd == File) {
      // Fails only the next such call, so the second fstat below gets its record.
      Fw.FailCall(Legacy() ? "File.GetInfo" : "Shell.GetFileInfo", 1, EFI_DEVICE_ERROR);
    } else {
      Fw.FailAllocation(1);
    }
    struct stat Record = Poisoned();
    EXPECT_EQ(fstat(Fd, &Record), -1);
    EXPECT_EQ(errno, EIO);
    // The console's failed allocation is also reported as a device error with EIO, not as a lack
    // of memory.
    EXPECT_EQ(last_efi_status, EFI_DEVICE_ERROR);
    EXPECT_EQ(std::memcmp(&Record, &Untouched, sizeof Record), 0);

    // The next call succeeds and clears the pair.
    EXPECT_EQ(fstat(Fd, &Record), 0);
    EXPECT_EQ(errno, 0);
    EXPECT_EQ(last_efi_status, EFI_SUCCESS);
  }
  EXPECT_EQ(close(File), 0);
  EXPECT_EQ(close(Console), 0);
}

TEST(InfoToStatus, WithoutARecordLeavesTheStatusAlone) {
  struct stat Record;
  std::memset(&Record, 0x5C, sizeof Record);
  EXPECT_EQ(info_to_status(nullptr, &Record), EFI_DEVICE_ERROR);
  for (size_t Index = 0; Index < sizeof Record; ++Index) {
    EXPECT_EQ(reinterpret_cast<const UINT8*>(&Record)[Index], 0x5C) << Index;
  }
}

TEST(EfiTimeToTm, CopiesTheFieldsAndLeavesTheDayCountsAlone) {
  EFI_TIME Time = sim::MakeTime(2023, 12, 31, 23, 59, 58);
  Time.Nanosecond = 999999999;
  Time.TimeZone = -300;
  // The top bit is set, so a sign extension would show as -127 instead of 0x81.
  Time.Daylight = 0x81;
  struct tm Broken;
  // EFI_TIME holds neither a weekday nor a day of the year, so those two fields must keep this
  // pattern.
  std::memset(&Broken, 0x77, sizeof Broken);
  efi_time_to_tm(&Broken, &Time);
  EXPECT_EQ(Broken.tm_year, 123);
  EXPECT_EQ(Broken.tm_mon, 11);
  EXPECT_EQ(Broken.tm_mday, 31);
  EXPECT_EQ(Broken.tm_hour, 23);
  EXPECT_EQ(Broken.tm_min, 59);
  EXPECT_EQ(Broken.tm_sec, 58);
  EXPECT_EQ(Broken.tm_isdst, -1);
  EXPECT_EQ(Broken.tm_efi_timezone, -300) << "sign-extended";
  EXPECT_EQ(Broken.tm_efi_daylight, 0x81) << "zero-extended";
  EXPECT_EQ(Broken.tm_nanosecond, 999999999u);
  EXPECT_EQ(Broken.tm_wday, 0x77777777);
  EXPECT_EQ(Broken.tm_yday, 0x77777777);

  // Zero fields are neither rejected nor clamped; the plain subtraction yields the values that the
  // console case feeds to mktime.
  Time = sim::MakeTime(0, 0, 0, 0, 0, 0);
  efi_time_to_tm(&Broken, &Time);
  EXPECT_EQ(Broken.tm_year, -1900);
  EXPECT_EQ(Broken.tm_mon, -1);
}

}  // namespace
}  // namespace testing_support
}  // namespace rt

// The C-library sweep's scenarios of file status: fstat of a file and of the
// console.
#include "sweep/libc_scenarios.h"

namespace rt::libc_sweep {

namespace {

// Seconds since the epoch of a UTC calendar time.
INT64 CivilSeconds(int Year, int Month, int Day, int Hour, int Minute, int Second) {
  const int Y = Year - (Month <= 2);
  const int Era = (Y >= 0 ? Y : Y - 399) / 400;
  const int YearOfEra = Y - Era * 400;
  const int DayOfYear = (153 * (Month + (Month > 2 ? -3 : 9)) + 2) / 5 + Day - 1;
  const int DayOfEra = YearOfEra * 365 + YearOfEra / 4 - YearOfEra / 100 + DayOfYear;
  const INT64 Days = INT64(Era) * 146097 + DayOfEra - 719468;
  return Days * 86400 + Hour * 3600 + Minute * 60 + Second;
}

struct stat Poisoned() {
  struct stat Record;
  std::memset(&Record, 0xA5, sizeof Record);
  return Record;
}

bool Untouched(const struct stat& Record) {
  struct stat Poison = Poisoned();
  return std::memcmp(&Record, &Poison, sizeof Record) == 0;
}

}  // namespace

// fstat of a file under TZ=EST5: the information record, then each of the
// three stamps converted with its own reading of the setting.
const Scenario FstatFile = {
    "fstat of a file",
    [](Run& R) {
      R.Fw.SetEnv(u"TZ", u"EST5");
      R.Vol->AddFile("data.txt", "0123456789");
      R.Fd = open("data.txt", O_RDONLY);
      // After the open, which sets the access date as the FAT driver does.
      R.Vol->SetTimes("data.txt", sim::MakeTime(2024, 1, 10, 8, 0, 0), sim::MakeTime(2024, 1, 11, 9, 30, 15),
                      sim::MakeTime(2024, 2, 12, 23, 59, 59));
    },
    [](Run& R) {
      R.Status = Poisoned();
      Before(R);
      R.Result = fstat(R.Fd, &R.Status);
      After(R);
    },
    [](Run& R, Marks, const std::vector<Event>& Events, Findings& Found) {
      Expected E;
      bool Utc[3] = {false, false, false};
      for (const Event& What : Events) {
        if (What.Name == "Shell.GetFileInfo" || What.Name == "File.GetInfo" ||
            (What.Name == "AllocatePool" && What.Entry->Arg != EfiLoaderData)) {
          E.Fail(EFI_DEVICE_ERROR, 5);  // no information record
        } else if (What.Name == "AllocatePool") {
          // No zone record: local times convert as UTC, and the allocation
          // is not tried again for the same setting.
          Utc[0] = Utc[1] = Utc[2] = true;
        } else if (What.Name == "Shell.GetEnv" || What.Name == "ShellEnv.GetEnv") {
          if (What.Ordinal <= 3) Utc[What.Ordinal - 1] = true;  // read as absent: UTC
        } else if (What.Name != "FreePool") {
          Unclassified(Found, What);
        }
      }
      if (E.Fails) {
        CheckCResult(R, E, 0, Found);
        Found.Expect(Untouched(R.Status), "the record is untouched");
        return;
      }
      CheckCResult(R, E, 0, Found);
      Found.ExpectEq(R.Errno, 0, "errno after success");
      Found.ExpectEq(R.Last, EFI_SUCCESS, "last_efi_status after success");
      Found.ExpectEq(R.Status.st_size, INT64(10), "size");
      const INT64 Times[3] = {CivilSeconds(2024, 1, 10, 8, 0, 0), CivilSeconds(2024, 1, 11, 9, 30, 15),
                              CivilSeconds(2024, 2, 12, 23, 59, 59)};
      const INT64 Got[3] = {R.Status.st_birthtim.tv_sec, R.Status.st_atim.tv_sec, R.Status.st_mtim.tv_sec};
      for (int Index = 0; Index < 3; ++Index) {
        Found.ExpectEq(Got[Index], Times[Index] + (Utc[Index] ? 0 : 18000),
                       "time " + std::to_string(Index));
      }
    },
    CloseFd,
};

// fstat of standard output: a record of its own, in pool memory.
const Scenario FstatConsole = {
    "fstat of the console",
    [](Run&) {},
    [](Run& R) {
      R.Status = Poisoned();
      Before(R);
      R.Result = fstat(1, &R.Status);
      After(R);
    },
    [](Run& R, Marks, const std::vector<Event>& Events, Findings& Found) {
      Expected E;
      for (const Event& What : Events) {
        if (What.Name == "AllocatePool" && What.Entry->Arg != EfiLoaderData) {
          E.Fail(EFI_DEVICE_ERROR, 5);
        } else if (What.Name != "AllocatePool" && What.Name != "FreePool" &&
                   What.Name != "Shell.GetEnv" && What.Name != "ShellEnv.GetEnv") {
          Unclassified(Found, What);  // the zone and the setting change no result here
        }
      }
      CheckCResult(R, E, 0, Found);
      if (E.Fails) {
        Found.Expect(Untouched(R.Status), "the record is untouched");
      } else {
        Found.ExpectEq(R.Errno, 0, "errno after success");
        Found.ExpectEq(R.Status.st_size, INT64(1), "size");
        Found.ExpectEq(R.Status.st_mode, UINT32(0x81FF), "mode");
      }
    },
    Nothing,
};

}  // namespace rt::libc_sweep

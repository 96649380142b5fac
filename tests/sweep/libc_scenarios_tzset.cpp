// The C-library sweep's scenario of the time zone: tzset of one setting and
// then of another.
#include "sweep/libc_scenarios.h"

namespace rt::libc_sweep {

// tzset of one setting and then of another: the zone record is allocated once
// and never freed; without it the names are "GMT".
const Scenario TzsetTwice = {
    "tzset",
    [](Run& R) { R.Fw.SetEnv(u"TZ", u"EST5EDT"); },
    [](Run& R) {
      Before(R);
      auto Keep = [&] {
        R.Names.push_back(std::string(tzname[0]) + "/" + tzname[1]);
        R.Zones.push_back(timezone);
        R.Zones.push_back(daylight);
      };
      tzset();
      Keep();
      R.Fw.SetEnv(u"TZ", u"CST6CDT");
      tzset();
      Keep();
      After(R);
    },
    [](Run& R, Marks, const std::vector<Event>& Events, Findings& Found) {
      bool Absent[2] = {false, false};
      std::vector<bool> Refused;  // each zone allocation attempt, in order
      for (const Event& What : Events) {
        if (What.Name == "Shell.GetEnv" || What.Name == "ShellEnv.GetEnv") {
          if (What.Ordinal <= 2) Absent[What.Ordinal - 1] = true;
        } else if (What.Name != "AllocatePool") {
          Unclassified(Found, What);
        }
      }
      size_t Attempts = 0;
      for (const sim::Call& Entry : R.Fw.Calls("AllocatePool")) {
        if (Entry.Arg == EfiLoaderData) Refused.push_back(EFI_ERROR(Entry.Status));
      }
      // The two calls, step by step as tzset goes.
      bool Zone = false, Enomem = false;
      int State = 0;  // the cache: > 0 holds the last value, -1 set up for the absent variable
      const char* Names[2] = {"EST/EDT", "CST/CDT"};
      const INT32 Offsets[2] = {18000, 21600};
      std::vector<std::string> Want;
      std::vector<INT32> WantZones;
      std::string Current = "WILDABBR/WILDABBR";
      INT32 Offset = 0, Daylight = 0;
      auto Allocate = [&] {
        bool Fails = Attempts < Refused.size() ? Refused[Attempts] : true;
        ++Attempts;
        if (Fails) Enomem = true;
        Zone = !Fails;
        return Zone;
      };
      for (int Call = 0; Call < 2; ++Call) {
        if (Absent[Call]) {
          if (State >= 0) {
            State = -1;
            if (Zone || Allocate()) {
              Current = "GMT/WILDABBR";
            } else {
              Current = "GMT/GMT";
            }
            Offset = Daylight = 0;
          }
        } else {
          State = 1;
          if (Zone || Allocate()) {
            Current = Names[Call];
            Offset = Offsets[Call];
            Daylight = 1;
          } else {
            Current = "GMT/GMT";
            Offset = Daylight = 0;
          }
        }
        Want.push_back(Current);
        WantZones.push_back(Offset);
        WantZones.push_back(Daylight);
      }
      Found.ExpectEq(Attempts, Refused.size(), "zone record allocations");
      for (size_t Index = 0; Index < 2 && Index < R.Names.size(); ++Index) {
        Found.ExpectEq(R.Names[Index], Want[Index], "tzname after call " + std::to_string(Index + 1));
        Found.ExpectEq(R.Zones[2 * Index], WantZones[2 * Index], "timezone");
        Found.ExpectEq(R.Zones[2 * Index + 1], WantZones[2 * Index + 1], "daylight");
      }
      Found.ExpectEq(R.Errno, Enomem ? 12 : UntouchedErrno, "errno");
      Found.ExpectEq(R.Last, UntouchedStatus, "last_efi_status");
    },
    Nothing,
};

}  // namespace rt::libc_sweep

// The local conversion and its inverse against the host C library's own
// localtime_r and mktime under the same "TZ" rules.
//
// Where the two differ by design, the cases are left out and counted:
// - Before the first transition of 1970 this system always shows standard
//   time; the host applies the rule, so a zone whose rule puts January in
//   daylight saving (southern hemisphere) shows daylight saving there.
// - tm_isdst 1 asked of a zone without daylight saving fails here (no such
//   type); the host reads it as standard time.
// - Around transitions the inverse conversion is compared only through the
//   round trip: which instant a skipped or repeated clock time gives with
//   tm_isdst -1 is each library's own choice.
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>

#include "time_test_support.h"

namespace rt::testing_time {
namespace {

constexpr INT32 LastInstant = 2145916799;  // 2037-12-31 23:59:59 UTC

const char* const Zones[] = {
    "EST5EDT,M4.1.0,M10.5.0", "EST5EDT4,M3.2.0/2,M11.1.0/2", "CET-1CEST,M3.5.0,M10.5.0/3",
    "AAA-10BBB,M10.1.0,M4.1.0", "XXX3YYY,J60,J300/1:30", "XXX3YYY,59,299",
    "NZST-12NZDT,M9.5.0,M4.1.0/3", "EST5", "IST-5:30",
};

class HostDifferential : public TimeModuleTest {
 protected:
  void UseBoth(const char* Spec) {
    UseZone(Spec);
    setenv("TZ", Spec, 1);
    ::tzset();
  }
  void TearDown() override {
    unsetenv("TZ");
    ::tzset();
    TimeModuleTest::TearDown();
  }
  // The rule puts the start of 1970 in daylight saving, which this system
  // does not show before the first transition.
  bool StartsInDaylightSaving() const {
    return record_.transition_count > 0 && record_.transition_types[0] == 1;
  }
  bool NearTransition(int64_t Time, int64_t Margin) const {
    for (INT32 Index = 0; Index < record_.transition_count; ++Index) {
      if (Time >= int64_t(record_.transition_times[Index]) - Margin &&
          Time <= int64_t(record_.transition_times[Index]) + Margin) {
        return true;
      }
    }
    return false;
  }
};

TEST_F(HostDifferential, LocalTimeOfRandomInstantsAgreesAndRoundTrips) {
  std::mt19937 Random(20240601);
  constexpr int PerZone = 1000000 / (sizeof(Zones) / sizeof(Zones[0])) + 1;
  long Compared = 0, Mismatches = 0, LeftOut = 0, RoundTrips = 0;
  for (const char* Spec : Zones) {
    UseBoth(Spec);
    for (int Round = 0; Round < PerZone; ++Round) {
      INT32 Time;
      if (Round % 4 == 0 && record_.transition_count > 0) {
        // Within two hours of a transition, where the types change.
        const INT32 Index = INT32(Random() % UINT32(record_.transition_count));
        Time = record_.transition_times[Index] + INT32(Random() % 14401) - 7200;
        Time = std::clamp(Time, 0, LastInstant);
      } else {
        Time = INT32(Random() % (uint64_t(LastInstant) + 1));
      }
      if (StartsInDaylightSaving() && Time < record_.transition_times[0]) {
        ++LeftOut;
        continue;
      }
      struct tm Ours = {};
      local_seconds_to_tm(Time, &Ours);
      const ::time_t HostTime = Time;
      struct ::tm Host = {};
      ASSERT_NE(nullptr, localtime_r(&HostTime, &Host));
      ++Compared;
      const bool Same = Ours.tm_year == Host.tm_year && Ours.tm_mon == Host.tm_mon &&
                        Ours.tm_mday == Host.tm_mday && Ours.tm_hour == Host.tm_hour &&
                        Ours.tm_min == Host.tm_min && Ours.tm_sec == Host.tm_sec &&
                        Ours.tm_wday == Host.tm_wday && Ours.tm_yday == Host.tm_yday &&
                        Ours.tm_isdst == Host.tm_isdst &&
                        strcmp(tzname[Ours.tm_isdst], Host.tm_zone) == 0;
      if (!Same) {
        if (++Mismatches <= 10) {
          ADD_FAILURE() << Spec << " at " << Time << ": ours " << Describe(Ours) << " "
                        << tzname[Ours.tm_isdst] << ", host " << Host.tm_year + 1900 << "-"
                        << Host.tm_mon + 1 << "-" << Host.tm_mday << " " << Host.tm_hour << ":"
                        << Host.tm_min << ":" << Host.tm_sec << " isdst " << Host.tm_isdst << " "
                        << Host.tm_zone;
        }
        continue;
      }
      // The inverse gives the instant back, tm_isdst telling the repeated hour apart.
      struct tm Back = Ours;
      const INT32 Found = resolve_local_time(&Back);
      if (Found != Time || Describe(Back) != Describe(Ours)) {
        if (++Mismatches <= 10) {
          ADD_FAILURE() << Spec << ": inverse of " << Describe(Ours) << " gave " << Found
                        << " instead of " << Time;
        }
        continue;
      }
      ++RoundTrips;
    }
  }
  printf("[ differential ] local time: %ld instants compared, %ld round trips, %ld mismatches, "
         "%ld left out (before the first transition of a zone that starts 1970 in daylight "
         "saving)\n",
         Compared, RoundTrips, Mismatches, LeftOut);
  EXPECT_EQ(0, Mismatches);
  EXPECT_GE(Compared, 900000);
}

TEST_F(HostDifferential, InverseOfRandomClockTimesAwayFromTransitionsAgrees) {
  std::mt19937 Random(77);
  auto Pick = [&](int Low, int High) { return Low + int(Random() % unsigned(High - Low + 1)); };
  constexpr int PerZone = 20000;
  long Compared = 0, Mismatches = 0, NoDaylightType = 0, NearTransitions = 0, SouthernStart = 0;
  for (const char* Spec : Zones) {
    UseBoth(Spec);
    for (int Round = 0; Round < PerZone; ++Round) {
      struct tm Ours = {};
      Ours.tm_year = Pick(71, 136);
      Ours.tm_mon = Pick(0, 11);
      if (Round % 2 == 0) {  // calendar-valid fields
        Ours.tm_mday = Pick(1, days_in_month[is_leap_year(Ours.tm_year + 1900)][Ours.tm_mon]);
        Ours.tm_hour = Pick(0, 23);
        Ours.tm_min = Pick(0, 59);
        Ours.tm_sec = Pick(0, 59);
      } else {  // fields to normalise, staying within 1971..2036
        Ours.tm_year = Pick(71, 134);
        Ours.tm_mon = Pick(-13, 25);
        Ours.tm_mday = Pick(-40, 70);
        Ours.tm_hour = Pick(-30, 50);
        Ours.tm_min = Pick(-200, 200);
        Ours.tm_sec = Pick(-5000, 5000);
      }
      Ours.tm_isdst = Pick(-1, 1);
      struct ::tm Host = {};
      Host.tm_year = Ours.tm_year;
      Host.tm_mon = Ours.tm_mon;
      Host.tm_mday = Ours.tm_mday;
      Host.tm_hour = Ours.tm_hour;
      Host.tm_min = Ours.tm_min;
      Host.tm_sec = Ours.tm_sec;
      Host.tm_isdst = Ours.tm_isdst;
      const int64_t HostResult = ::mktime(&Host);
      // Three hours covers the one-hour shift of every zone here and the
      // offset difference that a tm_isdst of the other type adds.
      ASSERT_GE(HostResult, -86400 * 400);  // the fields reach back into 1969 at most
      ASSERT_LE(HostResult, LastInstant);
      if (Ours.tm_isdst > 0 && record_.type_count < 2) {
        ++NoDaylightType;
        continue;
      }
      if (NearTransition(HostResult, 3 * 3600)) {
        ++NearTransitions;
        continue;
      }
      if (StartsInDaylightSaving() && HostResult < record_.transition_times[0] + 3 * 3600) {
        ++SouthernStart;
        continue;
      }
      const struct tm Input = Ours;
      const INT32 Result = resolve_local_time(&Ours);
      ++Compared;
      const bool Same = Result == HostResult && Ours.tm_year == Host.tm_year &&
                        Ours.tm_mon == Host.tm_mon && Ours.tm_mday == Host.tm_mday &&
                        Ours.tm_hour == Host.tm_hour && Ours.tm_min == Host.tm_min &&
                        Ours.tm_sec == Host.tm_sec && Ours.tm_wday == Host.tm_wday &&
                        Ours.tm_yday == Host.tm_yday && Ours.tm_isdst == Host.tm_isdst;
      if (!Same && ++Mismatches <= 10) {
        ADD_FAILURE() << Spec << ": " << Describe(Input) << " gave " << Result << " "
                      << Describe(Ours) << ", host " << HostResult << " isdst " << Host.tm_isdst;
      }
    }
  }
  printf("[ differential ] mktime: %ld clock times compared, %ld mismatches; left out: %ld "
         "within three hours of a transition, %ld before the first transition of a zone that "
         "starts 1970 in daylight saving, %ld asking daylight saving of a zone without it\n",
         Compared, Mismatches, NearTransitions, SouthernStart, NoDaylightType);
  EXPECT_EQ(0, Mismatches);
}

}  // namespace
}  // namespace rt::testing_time

// Forward and inverse calendar conversion: UTC and local, the range limits,
// transitions, the skipped and the repeated hour, and normalisation.
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>

#include "time_test_support.h"
#include "time/civil.h"
#include "time/zone_index.h"

namespace rt::testing_time {
namespace {

// The cast goes through an unsigned literal because 2147483648 does not fit in 32 bits, so a plain
// -2147483648 would be the negation of a wider type. INT32 keeps the bit pattern, which is the
// lowest 32-bit value.
constexpr INT32 Min32 = INT32(0x80000000u);
constexpr INT32 Max32 = 0x7FFFFFFF;

// The year search and month walk written out step by step, as a reference
// for the closed-form civil conversion.
void ReferenceSecondsToTm(INT32 Time, INT32 Offset, struct tm* Result) {
  // Counts the leap years from year 1 through Year, so a difference of two calls gives the leap
  // days between them. LeapDays(1999) - LeapDays(1969) is 484 - 477 = 7, for 1972 through 1996.
  auto LeapDays = [](int64_t Year) { return Year / 4 - Year / 100 + Year / 400; };
  int64_t Days = Time / 86400;
  // Rest is 64 bits wide because a remainder near 86399 plus an offset of Max32 does not fit in
  // 32. Division truncates toward zero, so a negative Time leaves a negative remainder here: -1
  // gives Days 0 and Rest -1.
  int64_t Rest = Time % 86400 + int64_t(Offset);
  Days += Rest / 86400;  // the whole days of the offset at once
  Rest %= 86400;
  // Turns the truncated division into a floor. After the step above Rest lies strictly between
  // -86400 and 86400, so one pass is enough: Days 0 and Rest -1 become Days -1 and Rest 86399, the
  // last second of 1969.
  while (Rest < 0) {
    Rest += 86400;
    --Days;
  }
  while (Rest >= 86400) {
    Rest -= 86400;
    ++Days;
  }
  Result->tm_hour = INT32(Rest / 3600);
  Rest %= 3600;
  Result->tm_min = INT32(Rest / 60);
  Result->tm_sec = INT32(Rest % 60);
  // Day 0 was a Thursday, weekday 4 when Sunday is 0. The remainder keeps the sign of a negative
  // sum, so 7 is added back below: day -5 gives -1 and then 6, a Saturday.
  int64_t Weekday = (Days + 4) % 7;
  Result->tm_wday = INT32(Weekday < 0 ? Weekday + 7 : Weekday);
  int64_t Year = 1970;
  // Guesses the year at 365 days each, then takes the exact length of the years passed out of
  // Days, until Days falls inside Year. The guess can overshoot, and the next pass steps back. Day
  // 10956 guesses 2000 and leaves 10956 - 10957 = -1; the second pass goes to 1999 and leaves 364,
  // 31 December.
  while (Days < 0 || Days >= days_in_year[is_leap_year(INT32(Year))]) {
    const int64_t Next = Year + Days / 365 - (Days < 0 ? 1 : 0);
    Days -= (Next - Year) * 365 + LeapDays(Next - 1) - LeapDays(Year - 1);
    Year = Next;
  }
  Result->tm_year = INT32(Year - 1900);
  Result->tm_yday = INT32(Days);
  INT32 Month = 0;
  // Days is still the day of the year here, already stored in tm_yday, and is used up by the walk.
  // Day 59 of 2000 loses 31 for January, and the 28 left is below February's 29, so the result is
  // 29 February.
  while (Days >= days_in_month[is_leap_year(INT32(Year))][Month]) {
    Days -= days_in_month[is_leap_year(INT32(Year))][Month];
    ++Month;
  }
  Result->tm_mon = Month;
  Result->tm_mday = INT32(Days + 1);
  Result->tm_isdst = 0;
}

// Compares the records in their text form, so a single failure prints both dates whole instead of
// one line for each differing field. Where names the case in the message.
void ExpectSameFields(const struct tm& Expected, const struct tm& Actual, const char* Where) {
  EXPECT_EQ(Describe(Expected), Describe(Actual)) << Where;
}

// Months and days are counted from 1 here, as people write them, while yday counts from 0 and wday
// from Sunday as 0. MakeTm takes the date as written; the test sets wday and yday itself.
struct UtcCase {
  INT32 time;
  INT32 year, month, day, hour, minute, second, wday, yday;
};

TEST(UtcConversion, MatchesTheCalendarAtTheLimits) {
  const UtcCase Cases[] = {
      {0, 1970, 1, 1, 0, 0, 0, 4, 0},
      {-1, 1969, 12, 31, 23, 59, 59, 3, 364},
      {Max32, 2038, 1, 19, 3, 14, 7, 2, 18},
      {Min32, 1901, 12, 13, 20, 45, 52, 5, 346},
      {951782400, 2000, 2, 29, 0, 0, 0, 2, 59},
      {951868800, 2000, 3, 1, 0, 0, 0, 3, 60},
      {978307199, 2000, 12, 31, 23, 59, 59, 0, 365},
      {-2145916801, 1901, 12, 31, 23, 59, 59, 2, 364},  // 1900 was not a leap year
  };
  for (const UtcCase& Case : Cases) {
    struct tm Result = {};
    // The three EFI members start at values other than zero, so a conversion that cleared or
    // filled them would be noticed by the checks at the end of the loop.
    Result.tm_efi_timezone = 0x7FF;
    Result.tm_efi_daylight = 3;
    Result.tm_nanosecond = 99;
    Result.tm_isdst = 5;
    utc_seconds_to_tm(Case.time, &Result);
    struct tm Expected = MakeTm(Case.year, Case.month, Case.day, Case.hour, Case.minute,
                                Case.second, 0);
    Expected.tm_wday = Case.wday;
    Expected.tm_yday = Case.yday;
    ExpectSameFields(Expected, Result, std::to_string(Case.time).c_str());
    // The EFI_TIME members are carried, never written.
    EXPECT_EQ(0x7FF, Result.tm_efi_timezone);
    EXPECT_EQ(3, Result.tm_efi_daylight);
    EXPECT_EQ(99u, Result.tm_nanosecond);
  }
}

// Every day that an instant plus any offset can reach, against the stepwise
// reference, and the day of every 32-bit instant against the host's gmtime.
// Offsets of less than a day take a path without division: its edges too.
TEST(UtcConversion, EveryDayAgreesWithTheStepwiseSearch) {
  // The values sit on both sides of one whole day, where the path without division ends. 604800 is
  // exactly seven days, -608400 is seven days and an hour back, and the two limits carry the sum
  // as far out of the 32-bit range as it can go.
  const INT32 Offsets[] = {0, -1, 86399, -86399, 86400, -86400, 604800, -608400, Max32, Min32};
  for (INT32 Offset : Offsets) {
    // The step is seven seconds short of a day, so no day is skipped and the time of day drifts,
    // running through the whole clock about four times. The counter is 64 bits wide because a
    // 32-bit one would overflow on the step past Max32 and the loop could not end properly.
    for (int64_t Time = Min32; Time <= Max32; Time += 86400 - 7) {
      struct tm Fast = {};
      struct tm Reference = {};
      seconds_to_tm(INT32(Time), Offset, &Fast);
      ReferenceSecondsToTm(INT32(Time), Offset, &Reference);
      // Compares the records as raw bytes and builds text only for a mismatch, since this runs
      // nearly half a million times. Both start zeroed, so a write to a member that the reference
      // leaves alone counts as a difference too. The first mismatch ends the test.
      if (memcmp(&Fast, &Reference, sizeof(Fast)) != 0) {
        FAIL() << Time << " + " << Offset << ": " << Describe(Fast) << " vs " << Describe(Reference);
      }
    }
  }
  for (int64_t Time = Min32; Time <= Max32; Time += 86400 + 3599) {
    // The host's time_t and tm are named with a leading :: because the plain names here mean the
    // module's own types, whose layout differs. The fields are therefore compared one at a time.
    const ::time_t HostTime = ::time_t(Time);
    struct ::tm Host = {};
    ASSERT_NE(nullptr, gmtime_r(&HostTime, &Host));
    struct tm Ours = {};
    utc_seconds_to_tm(INT32(Time), &Ours);
    ASSERT_EQ(Host.tm_year, Ours.tm_year) << Time;
    ASSERT_EQ(Host.tm_yday, Ours.tm_yday) << Time;
    ASSERT_EQ(Host.tm_mday, Ours.tm_mday) << Time;
    ASSERT_EQ(Host.tm_hour, Ours.tm_hour) << Time;
    ASSERT_EQ(Host.tm_sec, Ours.tm_sec) << Time;
    ASSERT_EQ(Host.tm_wday, Ours.tm_wday) << Time;
  }
}

// The civil-date step alone, on every day that the conversions meet: each
// day follows the one before it in the calendar, and goes back to its count.
// The years 1901 through 2099 take a shortcut past the century step, so the
// days around its ends are named.
TEST(CivilDays, EveryDayFollowsTheDayBeforeAndGoesBack) {
  // An instant plus an offset spans from twice Min32 to twice Max32 seconds, which is day -49711
  // through day 49710. The walk covers one more day at each end, and the first serves as the
  // predecessor of day -49711.
  civil_date Previous = civil_from_days(-49712);
  ASSERT_EQ(-49712, days_from_civil(Previous.year, Previous.month, Previous.day));
  for (INT32 Days = -49711; Days <= 49711; ++Days) {
    const civil_date Date = civil_from_days(Days);
    const bool NewYear = Date.year != Previous.year;
    const bool NewMonth = Date.month != Previous.month;
    // Month and year_day count from 0 and day counts from 1. A new year must follow day 31 of
    // month 11 and the last year_day of the old year, 364 or 365; a new month must follow the full
    // length of the old one; any other day adds one to both day and year_day.
    const bool Follows =
        NewYear ? Date.year == Previous.year + 1 && Date.month == 0 && Date.day == 1 && Date.year_day == 0 &&
                      Previous.month == 11 && Previous.day == 31 &&
                      Previous.year_day == days_in_year[is_leap_year(Previous.year)] - 1
        : NewMonth ? Date.month == Previous.month + 1 && Date.day == 1 &&
                         Previous.day == days_in_month[is_leap_year(Previous.year)][Previous.month] &&
                         Date.year_day == Previous.year_day + 1
                   : Date.day == Previous.day + 1 && Date.year_day == Previous.year_day + 1;
    if (!Follows || days_from_civil(Date.year, Date.month, Date.day) != Days) {
      FAIL() << Days << ": " << Date.year << "-" << Date.month + 1 << "-" << Date.day << " yday " << Date.year_day;
    }
    Previous = Date;
  }
  struct Named {
    INT32 days;
    INT32 year, month, day, yday;
  };
  // The walk above only relates neighbouring days, so these fixed dates tie the count to the real
  // calendar. The consecutive pairs -25509 and -25508, and 47540 and 47541, go from 28 February
  // straight to 1 March, since 1900 and 2100 have no leap day, while 11016 is 29 February 2000.
  // Months are written from 1, hence the subtraction in the check.
  const Named Edges[] = {
      {-25509, 1900, 2, 28, 58},  {-25508, 1900, 3, 1, 59},   {-25203, 1900, 12, 31, 364},
      {-25202, 1901, 1, 1, 0},    {-24856, 1901, 12, 13, 346}, {47481, 2099, 12, 31, 364},
      {47482, 2100, 1, 1, 0},     {47540, 2100, 2, 28, 58},    {47541, 2100, 3, 1, 59},
      {-49711, 1833, 11, 24, 327}, {49710, 2106, 2, 7, 37},    {11016, 2000, 2, 29, 59},
      {11322, 2000, 12, 31, 365},
  };
  for (const Named& Edge : Edges) {
    const civil_date Date = civil_from_days(Edge.days);
    EXPECT_EQ(Edge.year, Date.year) << Edge.days;
    EXPECT_EQ(Edge.month - 1, Date.month) << Edge.days;
    EXPECT_EQ(Edge.day, Date.day) << Edge.days;
    EXPECT_EQ(Edge.yday, Date.year_day) << Edge.days;
  }
}

// The name is the abbreviation that must appear in tzname at index isdst, so each row checks the
// chosen type by its flag as well as by its name.
struct LocalCase {
  const char* zone;
  INT32 time;
  INT32 year, month, day, hour, minute, second, isdst;
  const char* name;
};

class LocalConversion : public TimeModuleTest, public ::testing::WithParamInterface<LocalCase> {};

TEST_P(LocalConversion, ChoosesTheTypeInEffect) {
  const LocalCase& Case = GetParam();
  UseZone(Case.zone);
  // Both entries get a marker first, so the test can tell the entry that the conversion wrote from
  // the one it had to leave alone.
  tzname[0] = tzname[1] = "none";
  struct tm Result = {};
  local_seconds_to_tm(Case.time, &Result);
  // The first 19 characters hold the date and the time of day, as in 1970-04-05 07:00:00. The rest
  // is cut off because these rows give no weekday or day of the year; tm_isdst is checked on its
  // own below.
  EXPECT_EQ(Describe(MakeTm(Case.year, Case.month, Case.day, Case.hour, Case.minute, Case.second,
                            Case.isdst))
                .substr(0, 19),
            Describe(Result).substr(0, 19));
  EXPECT_EQ(Case.isdst, Result.tm_isdst);
  EXPECT_STREQ(Case.name, tzname[Case.isdst]);
  EXPECT_STREQ("none", tzname[1 - Case.isdst]);  // only the one entry is written
}

// A positive offset in a setting means west of UTC, so EST5 is five hours behind and AAA-10 ten
// ahead. The pairs one second apart straddle a transition: 8146799 shows 01:59:59 EST and 8146800
// shows 03:00:00 EDT. 167:59:60 adds up to 168 hours, so Max32, 19 January 03:14:07 in UTC, shows
// as 26 January in the zone ahead and Min32 falls a week earlier in the one behind.
INSTANTIATE_TEST_SUITE_P(
    Values, LocalConversion,
    ::testing::Values(
        // Before the first transition: standard time.
        LocalCase{"EST5EDT", 0, 1969, 12, 31, 19, 0, 0, 0, "EST"},
        LocalCase{"EST5EDT", Min32, 1901, 12, 13, 15, 45, 52, 0, "EST"},
        LocalCase{"EST5EDT", 8146799, 1970, 4, 5, 1, 59, 59, 0, "EST"},
        LocalCase{"EST5EDT", 8146800, 1970, 4, 5, 3, 0, 0, 1, "EDT"},
        LocalCase{"EST5EDT", 25682399, 1970, 10, 25, 1, 59, 59, 1, "EDT"},
        LocalCase{"EST5EDT", 25682400, 1970, 10, 25, 1, 0, 0, 0, "EST"},
        LocalCase{"EST5EDT", 2140063199, 2037, 10, 25, 1, 59, 59, 1, "EDT"},
        LocalCase{"EST5EDT", 2140063200, 2037, 10, 25, 1, 0, 0, 0, "EST"},
        // After the last transition: its type stays.
        LocalCase{"EST5EDT", Max32, 2038, 1, 18, 22, 14, 7, 0, "EST"},
        // January lies inside this rule's daylight saving, but 1970 starts standard.
        LocalCase{"AAA-10BBB,M10.1.0,M4.1.0", 0, 1970, 1, 1, 10, 0, 0, 0, "AAA"},
        LocalCase{"AAA-10BBB,M10.1.0,M4.1.0", 8089199, 1970, 4, 5, 0, 59, 59, 0, "AAA"},
        LocalCase{"AAA-10BBB,M10.1.0,M4.1.0", 8089200, 1970, 4, 5, 1, 0, 0, 0, "AAA"},
        LocalCase{"AAA-10BBB,M10.1.0,M4.1.0", 23817600, 1970, 10, 4, 3, 0, 0, 1, "BBB"},
        LocalCase{"AAA-10BBB,M10.1.0,M4.1.0", Max32, 2038, 1, 19, 14, 14, 7, 1, "BBB"},
        LocalCase{"EST5", Max32, 2038, 1, 18, 22, 14, 7, 0, "EST"},
        LocalCase{"EST-167:59:60", Max32, 2038, 1, 26, 3, 14, 7, 0, "EST"},
        LocalCase{"EST167:59:60", Min32, 1901, 12, 6, 20, 45, 52, 0, "EST"}));

// No zone is set here, so the conversion must fall back to UTC and leave tzname alone. The instant
// is the one at which EST5EDT begins daylight saving, where a leftover zone would show 03:00
// instead of 07:00.
TEST_F(TimeModuleTest, WithoutARecordLocalTimeIsUtc) {
  tzname[0] = tzname[1] = "none";
  struct tm Result = {};
  local_seconds_to_tm(8146800, &Result);
  EXPECT_EQ("1970-04-05 07:00:00", Describe(Result).substr(0, 19));
  EXPECT_EQ(0, Result.tm_isdst);
  EXPECT_STREQ("none", tzname[0]);
}

TEST(Arithmetic, AddOverflowsAtTheEdgesOfTheRange) {
  // In the overflowing rows the sum column shows the wrapped value for the reader only; the loop
  // checks the sum only where no overflow is expected. Operands of opposite sign never overflow,
  // even at the limits: Min32 + Max32 is -1.
  struct Row {
    INT32 value, delta, sum, overflow;
  } Rows[] = {
      {1, 2, 3, 0},          {Max32, 0, Max32, 0},      {Max32, 1, Min32, 1},
      {Min32, -1, Max32, 1}, {Min32, Max32, -1, 0},     {-1, Min32, Max32, 1},
      {0, Min32, Min32, 0},  {Max32, Max32, -2, 1},     {-5, 5, 0, 0},
  };
  for (const Row& Case : Rows) {
    INT32 Value = Case.value;
    EXPECT_EQ(Case.overflow, add_overflows(&Value, Case.delta)) << Case.value << " + " << Case.delta;
    if (Case.overflow == 0) {
      EXPECT_EQ(Case.sum, Value);
    }
  }
}

TEST(Arithmetic, CarryIntoFloorsAndCarries) {
  // The quotient is rounded down, so the unit always ends in 0 through base - 1: -61 in base 60 is
  // -2 carried and 59 left, taking 5 to 3. Min32 carries -35791395 and leaves 52. When the larger
  // field overflows, the unit is still expected in its folded form, but the larger value is not
  // checked.
  struct Row {
    INT32 larger, unit, base, new_larger, new_unit, overflow;
  } Rows[] = {
      {0, 59, 60, 0, 59, 0},        {0, 60, 60, 1, 0, 0},           {5, -1, 60, 4, 59, 0},
      {5, -60, 60, 4, 0, 0},        {5, -61, 60, 3, 59, 0},         {0, Max32, 60, 35791394, 7, 0},
      {0, Min32, 60, -35791395, 52, 0}, {Max32, 60, 60, 0, 0, 1},   {Min32, -1, 24, 0, 23, 1},
      {0, Min32, 1, Min32, 0, 0},   {-1, Min32, 1, 0, 0, 1},
  };
  for (const Row& Case : Rows) {
    INT32 Larger = Case.larger;
    INT32 Unit = Case.unit;
    EXPECT_EQ(Case.overflow, carry_into(&Larger, &Unit, Case.base)) << Case.unit << " / " << Case.base;
    EXPECT_EQ(Case.new_unit, Unit) << Case.unit;
    if (Case.overflow == 0) {
      EXPECT_EQ(Case.new_larger, Larger) << Case.unit;
    }
  }
}

TEST(Arithmetic, TmCompareOrdersByTheFirstDifferingField) {
  const struct tm Base = MakeTm(2000, 6, 15, 12, 30, 30, 0);
  EXPECT_EQ(0, tm_compare(&Base, &Base));
  struct tm Other = Base;
  Other.tm_wday = 3;
  Other.tm_yday = 100;
  Other.tm_isdst = 1;
  EXPECT_EQ(0, tm_compare(&Base, &Other));  // only year through second count
  using FieldPointer = INT32 tm::*;
  const FieldPointer Fields[] = {&tm::tm_year, &tm::tm_mon, &tm::tm_mday,
                                &tm::tm_hour, &tm::tm_min, &tm::tm_sec};
  for (auto Field : Fields) {
    Other = Base;
    // Raises one field at a time, from the year down to the second, and checks the sign in both
    // directions, since only the sign of the result matters.
    Other.*Field += 1;
    EXPECT_LT(tm_compare(&Base, &Other), 0);
    EXPECT_GT(tm_compare(&Other, &Base), 0);
    Other.tm_sec = Base.tm_sec - 50;  // a later field never outweighs an earlier one
    // For the seconds field itself the line above has just replaced the raised value with a lower
    // one, so Other is now the earlier record and the check would not hold.
    if (Field != &tm::tm_sec) {
      EXPECT_GT(tm_compare(&Other, &Base), 0);
    }
  }
  // The plain difference would overflow here.
  Other = Base;
  // The base year is stored as 100, and 100 - Min32 is 2147483748, more than Max32. A comparison
  // by subtraction could wrap to a negative value and report the wrong order. Max32 against -2
  // below tests the same thing from the other end.
  Other.tm_year = Min32;
  EXPECT_GT(tm_compare(&Base, &Other), 0);
  EXPECT_LT(tm_compare(&Other, &Base), 0);
  Other.tm_year = Max32;
  struct tm Low = Base;
  Low.tm_year = -2;
  EXPECT_GT(tm_compare(&Other, &Low), 0);
}

struct InverseCase {
  const char* zone;  // null: no record (UTC)
  struct tm input;
  // The value -1 alone does not mean failure, because it is also the instant 1969-12-31 23:59:59.
  // A row that expects success gives the normalised record below; a row that expects failure
  // leaves year at 0, and the test goes by that.
  INT32 expected;
  // The record afterwards: year through second and tm_isdst; unchanged on -1.
  INT32 year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, isdst = 0, wday = 0,
        yday = 0;
};

struct tm In(INT32 Year, INT32 Month, INT32 Day, INT32 Hour, INT32 Minute, INT32 Second,
             INT32 IsDst) {
  return MakeTm(Year, Month, Day, Hour, Minute, Second, IsDst);
}

class InverseConversion : public TimeModuleTest, public ::testing::WithParamInterface<InverseCase> {};

TEST_P(InverseConversion, FindsTheInstantAndNormalises) {
  const InverseCase& Case = GetParam();
  if (Case.zone != nullptr) UseZone(Case.zone);
  struct tm Record = Case.input;
  // Weekday and day of the year start as impossible values. No row's result depends on them, so
  // the search must work from the date and time alone, and on success it must replace them with
  // the right ones.
  Record.tm_wday = 77;
  Record.tm_yday = 777;
  Record.tm_efi_timezone = -60;
  Record.tm_efi_daylight = 1;
  Record.tm_nanosecond = 5;
  const struct tm Before = Record;
  const INT32 Result = resolve_local_time(&Record);
  EXPECT_EQ(Case.expected, Result) << Describe(Case.input);
  if (Case.year == 0) {
    struct tm Unchanged = Before;
    // A failed conversion leaves the record as it was, with one exception: a tm_isdst above 1 is
    // expected back as 1. Negative values stay as given.
    if (Unchanged.tm_isdst > 1) Unchanged.tm_isdst = 1;
    EXPECT_EQ(Describe(Unchanged), Describe(Record));
  } else {
    struct tm Expected = In(Case.year, Case.month, Case.day, Case.hour, Case.minute, Case.second,
                            Case.isdst);
    Expected.tm_wday = Case.wday;
    Expected.tm_yday = Case.yday;
    EXPECT_EQ(Describe(Expected), Describe(Record));
  }
  EXPECT_EQ(-60, Record.tm_efi_timezone);
  EXPECT_EQ(1, Record.tm_efi_daylight);
  EXPECT_EQ(5u, Record.tm_nanosecond);
}

// Sets tm_mon directly, counted from 0, so that months such as 12 or -1 reach the conversion as
// they are. MonthDay(2000, 12, 0) means day 0 of January 2001, which normalises to 31 December
// 2000.
struct tm MonthDay(INT32 Year, INT32 Month0, INT32 Day) {
  struct tm Time = In(Year, 1, Day, 0, 0, 0, -1);
  Time.tm_mon = Month0;
  return Time;
}

// The rows in bare braces fill this tm in its own order: year since 1900, month from 0, day, hour,
// minute, second, weekday, day of the year, tm_isdst. The overflow rows put a field at its limit
// and let a smaller one carry into it, such as hour 24 on day Max32. 146097 days make 400 years,
// so 4000 years back plus ten such cycles is 1970 again.
INSTANTIATE_TEST_SUITE_P(
    Utc, InverseConversion,
    ::testing::Values(
        InverseCase{nullptr, In(1970, 1, 1, 0, 0, 0, -1), 0, 1970, 1, 1, 0, 0, 0, 0, 4, 0},
        InverseCase{nullptr, In(2038, 1, 19, 3, 14, 7, -1), Max32, 2038, 1, 19, 3, 14, 7, 0, 2, 18},
        InverseCase{nullptr, In(2038, 1, 19, 3, 14, 8, -1), -1},
        InverseCase{nullptr, In(1901, 12, 13, 20, 45, 52, -1), Min32, 1901, 12, 13, 20, 45, 52, 0, 5, 346},
        InverseCase{nullptr, In(1901, 12, 13, 20, 45, 51, -1), -1},
        InverseCase{nullptr, In(1969, 12, 31, 23, 59, 59, -1), -1, 1969, 12, 31, 23, 59, 59, 0, 3, 364},
        // No daylight-saving type to be had.
        InverseCase{nullptr, In(2000, 7, 1, 12, 0, 0, 1), -1},
        InverseCase{nullptr, In(2000, 7, 1, 12, 0, 0, 0), 962452800, 2000, 7, 1, 12, 0, 0, 0, 6, 182},
        // 03:15:00 lies beyond the range; folding the seconds first finds 03:14:07.
        InverseCase{nullptr, In(2038, 1, 19, 3, 15, -53, -1), Max32, 2038, 1, 19, 3, 14, 7, 0, 2, 18},
        InverseCase{nullptr, In(2000, 1, 1, 0, 0, 1000000000, -1), 1946684800, 2031, 9, 9, 1, 46, 40, 0, 2, 251},
        InverseCase{nullptr, In(1960, 1, 1, 0, 0, -5, -1), -315619205, 1959, 12, 31, 23, 59, 55, 0, 4, 364},
        InverseCase{nullptr, In(1960, 1, 1, 0, 0, 75, -1), -315619125, 1960, 1, 1, 0, 1, 15, 0, 5, 0},
        InverseCase{nullptr, In(1970, 1, 1, 0, 0, Max32, -1), Max32, 2038, 1, 19, 3, 14, 7, 0, 2, 18},
        InverseCase{nullptr, In(1901, 12, 14, 0, 0, Min32, -1), -1},
        InverseCase{nullptr, In(2038, 1, 19, 3, 14, 6 - Max32, -1), -1, 1969, 12, 31, 23, 59, 59, 0, 3, 364},
        // Normalisation that overflows fails, whatever the rest says.
        InverseCase{nullptr, {Max32, 12, 1, 0, 0, 0, 0, 0, -1, 0, 0, 0}, -1},
        InverseCase{nullptr, {Max32 - 1899, 0, 1, 0, 0, 0, 0, 0, -1, 0, 0, 0}, -1},
        InverseCase{nullptr, {70, 0, Max32, 24, 0, 0, 0, 0, -1, 0, 0, 0}, -1},
        InverseCase{nullptr, {70, 0, 1, Max32, 60, 0, 0, 0, -1, 0, 0, 0}, -1},
        InverseCase{nullptr, {Min32, 0, 1, 0, 0, 0, 0, 0, -1, 0, 0, 0}, -1},
        InverseCase{nullptr, {Max32 - 1900, 11, 32, 0, 0, 0, 0, 0, -1, 0, 0, 0}, -1},
        InverseCase{nullptr, {Min32 + 1000, 0, Min32, Min32, Min32, Min32, 0, 0, -1, 0, 0, 0}, -1},
        // Whole 400-year cycles of days, both ways.
        InverseCase{nullptr, {70 - 4000, 0, 1 + 10 * 146097, 0, 0, 0, 0, 0, -1, 0, 0, 0}, 0, 1970, 1, 1, 0, 0, 0, 0, 4, 0},
        InverseCase{nullptr, {70 + 4000, 0, 1 - 10 * 146097, 0, 0, 0, 0, 0, -1, 0, 0, 0}, 0, 1970, 1, 1, 0, 0, 0, 0, 4, 0},
        InverseCase{nullptr, {100 - 2800, 2, 1 + 7 * 146097, 0, 0, 0, 0, 0, -1, 0, 0, 0}, 951868800, 2000, 3, 1, 0, 0, 0, 0, 3, 60},
        InverseCase{nullptr, {70, 0, 1, -24 * 146097 * 2, 0, 0, 0, 0, -1, 0, 0, 0}, -1},
        InverseCase{nullptr, {70 + 800, 0, 1, -24 * 146097 * 2, 0, 0, 0, 0, -1, 0, 0, 0}, 0, 1970, 1, 1, 0, 0, 0, 0, 4, 0}));

// In the skipped hour 02:30 has no instant, so -1 fails. With tm_isdst 0 it is read five hours
// behind UTC, giving 07:30 UTC, which the clock shows as 03:30 EDT; with 1 it is read four hours
// behind, giving 06:30 UTC and 01:30 EST. In the repeated hour -1 picks the later, standard-time
// instant, 3600 seconds after the daylight one. A tm_isdst of 2 acts like 1.
INSTANTIATE_TEST_SUITE_P(
    Est5Edt, InverseConversion,
    ::testing::Values(
        InverseCase{"EST5EDT", In(1970, 1, 1, 0, 0, 0, -1), 18000, 1970, 1, 1, 0, 0, 0, 0, 4, 0},
        InverseCase{"EST5EDT", In(2000, 7, 1, 12, 0, 0, -1), 962467200, 2000, 7, 1, 12, 0, 0, 1, 6, 182},
        // 12:00 standard time asked for in summer is 13:00 daylight saving.
        InverseCase{"EST5EDT", In(2000, 7, 1, 12, 0, 0, 0), 962470800, 2000, 7, 1, 13, 0, 0, 1, 6, 182},
        InverseCase{"EST5EDT", In(2000, 7, 1, 12, 0, 0, 2), 962467200, 2000, 7, 1, 12, 0, 0, 1, 6, 182},
        InverseCase{"EST5EDT", In(2000, 1, 1, 12, 0, 0, 1), 946742400, 2000, 1, 1, 11, 0, 0, 0, 6, 0},
        // The skipped hour.
        InverseCase{"EST5EDT", In(2000, 4, 2, 2, 30, 0, -1), -1},
        InverseCase{"EST5EDT", In(2000, 4, 2, 2, 30, 0, 0), 954660600, 2000, 4, 2, 3, 30, 0, 1, 0, 92},
        InverseCase{"EST5EDT", In(2000, 4, 2, 2, 30, 0, 1), 954657000, 2000, 4, 2, 1, 30, 0, 0, 0, 92},
        InverseCase{"EST5EDT", In(2000, 4, 2, 1, 59, 59, -1), 954658799, 2000, 4, 2, 1, 59, 59, 0, 0, 92},
        InverseCase{"EST5EDT", In(2000, 4, 2, 3, 0, 0, -1), 954658800, 2000, 4, 2, 3, 0, 0, 1, 0, 92},
        // The repeated hour.
        InverseCase{"EST5EDT", In(2000, 10, 29, 1, 30, 0, -1), 972801000, 2000, 10, 29, 1, 30, 0, 0, 0, 302},
        InverseCase{"EST5EDT", In(2000, 10, 29, 1, 30, 0, 0), 972801000, 2000, 10, 29, 1, 30, 0, 0, 0, 302},
        InverseCase{"EST5EDT", In(2000, 10, 29, 1, 30, 0, 1), 972797400, 2000, 10, 29, 1, 30, 0, 1, 0, 302},
        InverseCase{"EST5EDT", In(2000, 1, 1, 0, 0, 60, -1), 946702860, 2000, 1, 1, 0, 1, 0, 0, 6, 0},
        InverseCase{"EST5EDT", In(2000, 1, 1, 0, 0, -1, -1), 946702799, 1999, 12, 31, 23, 59, 59, 0, 5, 364},
        InverseCase{"EST5EDT", MonthDay(2000, 12, 0), 978238800, 2000, 12, 31, 0, 0, 0, 0, 0, 365},
        InverseCase{"EST5EDT", MonthDay(2000, 2, 0), 951800400, 2000, 2, 29, 0, 0, 0, 0, 2, 59},
        InverseCase{"EST5EDT", MonthDay(2000, -1, 1), 944024400, 1999, 12, 1, 0, 0, 0, 0, 3, 334},
        InverseCase{"EST5EDT", MonthDay(2001, 1, 29), 983422800, 2001, 3, 1, 0, 0, 0, 0, 4, 59},
        // The range limits seen from the zone.
        InverseCase{"EST5EDT", In(2038, 1, 18, 22, 14, 7, -1), Max32, 2038, 1, 18, 22, 14, 7, 0, 1, 17},
        InverseCase{"EST5EDT", In(2038, 1, 18, 22, 14, 8, -1), -1},
        InverseCase{"EST5EDT", In(1901, 12, 13, 15, 45, 52, -1), Min32, 1901, 12, 13, 15, 45, 52, 0, 5, 346},
        InverseCase{"EST5EDT", In(1901, 12, 13, 15, 45, 51, -1), -1}));

// The clock goes back here from 02:00 BBB to 01:00 AAA, so 01:30 happens twice, 3600 seconds
// apart, and 02:30 only once. In the two 168-hour zones the local time lies a week outside the
// 32-bit range while the instant is exactly at its limit, so the range must be judged on the
// instant and not on the local seconds.
INSTANTIATE_TEST_SUITE_P(
    OtherZones, InverseConversion,
    ::testing::Values(
        // Southern hemisphere: January is summer, but 1970 starts in standard time.
        InverseCase{"AAA-10BBB,M10.1.0,M4.1.0", In(1970, 1, 1, 10, 0, 0, -1), 0, 1970, 1, 1, 10, 0, 0, 0, 4, 0},
        InverseCase{"AAA-10BBB,M10.1.0,M4.1.0", In(2000, 1, 1, 11, 0, 0, -1), 946684800, 2000, 1, 1, 11, 0, 0, 1, 6, 0},
        InverseCase{"AAA-10BBB,M10.1.0,M4.1.0", In(2000, 4, 2, 2, 30, 0, -1), 954606600, 2000, 4, 2, 2, 30, 0, 0, 0, 92},
        // Its repeated hour, each type asked for by name.
        InverseCase{"AAA-10BBB,M10.1.0,M4.1.0", In(2000, 4, 2, 1, 30, 0, 0), 954603000, 2000, 4, 2, 1, 30, 0, 0, 0, 92},
        InverseCase{"AAA-10BBB,M10.1.0,M4.1.0", In(2000, 4, 2, 1, 30, 0, 1), 954599400, 2000, 4, 2, 1, 30, 0, 1, 0, 92},
        InverseCase{"AAA-10BBB,M10.1.0,M4.1.0", In(2000, 10, 1, 2, 30, 0, -1), -1},
        InverseCase{"IST-5:30", In(2000, 1, 1, 5, 30, 0, -1), 946684800, 2000, 1, 1, 5, 30, 0, 0, 6, 0},
        InverseCase{"IST-5:30", In(2000, 1, 1, 5, 30, 0, 1), -1},
        InverseCase{"EST-167:59:60", In(2038, 1, 26, 3, 14, 7, -1), Max32, 2038, 1, 26, 3, 14, 7, 0, 2, 25},
        InverseCase{"EST167:59:60", In(1901, 12, 6, 20, 45, 52, -1), Min32, 1901, 12, 6, 20, 45, 52, 0, 5, 339}));

// The search on local seconds must take the steps of the search by probes and
// give the same answers: the same value, the same record, the same names.
TEST_F(TimeModuleTest, SearchBySecondsAnswersAsTheProbesDo) {
  // The last rule pair crosses: its table descends between years, so the
  // index is refused and both forms search by scanning.
  const struct {
    const char* setting;
    bool indexed;
  } Zones[] = {{"EST5EDT", true},
               {"AAA-10BBB,M10.1.0,M4.1.0", true},
               {"XXX3YYY,J60,J300/1:30", true},
               {"IST-5:30", true},
               {"CET-1CEST,M3.5.0,M10.5.0/3", true},
               {"EST167:59:60", true},
               {"ABC+3:30DEF+2:30,M2.5.6/23:59:59,J365/0", true},
               // Offsets 200 hours apart with transitions 16 hours apart: more
               // than one transition can show a clock time.
               {"AAA100BBB-100,J100/0,J109/0", true},
               {"AAA-167BBB167,J1/0,J365/167", false}};
  // The fixed seed draws the same inputs on each run with the same build, so a reported failure
  // can be repeated.
  std::mt19937 Random(12345);
  auto Field = [&](INT32 Low, INT32 High) {
    return INT32(std::uniform_int_distribution<int64_t>(Low, High)(Random));
  };
  for (const auto& Entry : Zones) {
    const char* Zone = Entry.setting;
    UseZone(Zone);
    EXPECT_EQ(Entry.indexed, zone_index_usable(&record_)) << Zone;
    for (int Round = 0; Round < 6000; ++Round) {
      struct tm Input = {};
      const int Kind = Round % 5;
      if (Kind == 0) {  // plain dates
        Input = In(Field(1899, 2040), Field(1, 12), Field(1, 31), Field(0, 23), Field(0, 59),
                   Field(0, 60), Field(-1, 2));
      } else if (Kind == 1) {  // near transitions
        const INT32 Index = Field(0, record_.transition_count > 0 ? record_.transition_count - 1 : 0);
        // Zones without transitions have no entry to read, so a random instant stands in and the
        // round still tests something.
        const INT32 At = record_.transition_count > 0 ? record_.transition_times[Index] : Field(Min32, Max32);
        struct tm Local = {};
        // 7300 seconds reach a little more than two hours to each side, enough to cover the hour
        // skipped or repeated by a one-hour change. The sum is made in 64 bits and clamped,
        // because a transition near a limit could push it out of range.
        local_seconds_to_tm(INT32(std::clamp<int64_t>(int64_t(At) + Field(-7300, 7300), Min32, Max32)), &Local);
        Input = Local;
        Input.tm_isdst = Field(-1, 1);
      } else if (Kind == 2) {  // fields out of range
        Input = In(Field(1890, 2050), Field(-30, 30), Field(-400, 400), Field(-50, 50),
                   Field(-5000, 5000), Field(-200000, 200000), Field(-3, 3));
      } else if (Kind == 3) {  // near the ends of the range
        struct tm Local = {};
        // 700000 seconds are about eight days, more than the largest offset of 168 hours. There
        // are five kinds, an odd number, so the rounds of this kind alternate between even and odd
        // and both ends get their turn.
        local_seconds_to_tm(Round % 2 == 0 ? Min32 + Field(0, 700000) : Max32 - Field(0, 700000), &Local);
        Input = Local;
        Input.tm_sec += Field(-2, 2);
        Input.tm_isdst = Field(-1, 1);
      } else {  // anything
        Input = {Field(Min32, Max32), Field(Min32, Max32), Field(Min32, Max32), Field(Min32, Max32),
                 Field(Min32, Max32), Field(Min32, Max32), 0, 0, Field(-2, 2), 0, 0, 0};
        // With a fully random year nearly every input lies far out of range. Half of these rounds
        // get a year near the valid ones, so the other extreme fields have a chance to decide the
        // result.
        if (Round % 2 == 0) Input.tm_year = Field(-10, 200);
      }
      struct tm Fast = Input;
      // Both searches may write tzname, so each starts from the same pointers. Without the reset
      // before the second run, a name left by the first could hide that the second never wrote it.
      tzname[0] = record_.abbrev_chars;
      tzname[1] = record_.abbrev_chars + record_.time_types[0].abbrev_index;
      if (record_.type_count == 1) tzname[1] = "WILDABBR";
      const INT32 FastResult = resolve_local_time(&Fast);
      // Keeps the names chosen by the first search before the second one overwrites tzname.
      const char* FastNames[2] = {tzname[0], tzname[1]};

      index_zone_rules(nullptr);  // the plain scan and the probing search
      struct tm Slow = Input;
      tzname[0] = record_.abbrev_chars;
      tzname[1] = record_.abbrev_chars + record_.time_types[0].abbrev_index;
      if (record_.type_count == 1) tzname[1] = "WILDABBR";
      const INT32 SlowResult = resolve_local_time(&Slow);
      // The index must be back before the next round, or the first search would probe as well and
      // the test would compare one method with itself. Restoring it ahead of the assertions also
      // covers the case where one of them ends the test.
      index_zone_rules(&record_);

      ASSERT_EQ(SlowResult, FastResult) << Zone << " " << Describe(Input);
      ASSERT_EQ(Describe(Slow), Describe(Fast)) << Zone << " " << Describe(Input);
      // For char pointers ASSERT_EQ compares addresses, not text, so both searches must leave
      // tzname pointing at the very same place.
      ASSERT_EQ(tzname[0], FastNames[0]);
      ASSERT_EQ(tzname[1], FastNames[1]);
    }
  }
}

}  // namespace
}  // namespace rt::testing_time

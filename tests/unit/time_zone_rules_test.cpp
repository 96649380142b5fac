// The "TZ" grammar, the records it produces, the date rules and the globals
// that publishing sets.
#include <time.h>

#include <cstring>
#include <string>
#include <vector>

#include "time_test_support.h"

namespace rt::testing_time {
namespace {

// The record fields one expected local_time_type must show. When a zone has daylight saving, its
// daylight type is row 0 and its standard type row 1, the reverse of the order in the setting.
struct TypeRow {
  // Seconds to add to UTC, so the sign is opposite to the one in the setting: "EST5" gives -18000.
  INT32 utc_offset;
  INT32 is_dst;
  // Offset of the name within abbrev_chars, not a count of names: "EST" and its terminator fill 0
  // to 3, so "EDT" starts at 4.
  INT32 abbrev_index;
};

// A change at a UTC instant to the type with this index. The index is not the daylight flag: in
// the two-type cases 0 is the daylight type, so a row ending in 0 starts daylight saving.
struct TransitionRow {
  INT32 time;
  INT32 type;
};

struct AcceptedCase {
  const char* setting;
  std::vector<TypeRow> types;
  // First, second, next-to-last and last; empty without daylight saving.
  std::vector<TransitionRow> transitions;
  std::vector<std::string> names;
  const char* tzname0;
  const char* tzname1;
  // Seconds west of UTC for standard time, the negation of that type's utc_offset; the daylight
  // offset plays no part.
  INT32 timezone_west;
  INT32 daylight_flag;
};

// Each case runs against the record_ and UseZone of the shared fixture; the published globals are
// then checked along with the record.
class AcceptedZone : public TimeModuleTest, public ::testing::WithParamInterface<AcceptedCase> {};

TEST_P(AcceptedZone, BuildsTheRecordAndPublishesItsNames) {
  const AcceptedCase& Case = GetParam();
  // A count, index or flag that parsing forgets to write then holds a large wrong value, where
  // zeroed memory could match an expected 0 by luck.
  SetMem(&record_, sizeof(record_), 0xA5);  // as uninitialised pool memory
  UseZone(Case.setting);

  // Fatal on a mismatch, since the loop below would otherwise read rows that the parser did not
  // fill.
  ASSERT_EQ(INT32(Case.types.size()), record_.type_count);
  for (size_t Index = 0; Index < Case.types.size(); ++Index) {
    EXPECT_EQ(Case.types[Index].utc_offset, record_.time_types[Index].utc_offset) << Index;
    EXPECT_EQ(Case.types[Index].is_dst, record_.time_types[Index].is_dst) << Index;
    EXPECT_EQ(Case.types[Index].abbrev_index, record_.time_types[Index].abbrev_index) << Index;
  }
  if (Case.transitions.empty()) {
    EXPECT_EQ(0, record_.transition_count);
  } else {
    // Two changes a year for the 68 years 1970 to 2037. Fatal as well, because the rows below are
    // read at fixed positions up to 135.
    ASSERT_EQ(136, record_.transition_count);
    const INT32 Where[4] = {0, 1, 134, 135};
    for (int Row = 0; Row < 4; ++Row) {
      EXPECT_EQ(Case.transitions[Row].time, record_.transition_times[Where[Row]]) << Where[Row];
      EXPECT_EQ(Case.transitions[Row].type, record_.transition_types[Where[Row]]) << Where[Row];
    }
    // Lookups such as the one in bisect_by_seconds step forward to the first transition later than
    // an instant, so the times must strictly ascend. Neighbouring types must differ too: two equal
    // ones would mean a change that changes nothing.
    for (INT32 Index = 1; Index < 136; ++Index) {
      EXPECT_LT(record_.transition_times[Index - 1], record_.transition_times[Index]) << Index;
      EXPECT_NE(record_.transition_types[Index - 1], record_.transition_types[Index]) << Index;
    }
  }
  std::string Expected;
  // Appending the character keeps the terminator inside the string, so "EST" and "EDT" make 8
  // characters. The comparison below takes an explicit length and therefore covers the terminators
  // as well.
  for (const std::string& Name : Case.names) Expected += Name + '\0';
  EXPECT_EQ(INT32(Expected.size()), record_.abbrev_length);
  EXPECT_EQ(Expected, std::string(record_.abbrev_chars, Expected.size()));

  EXPECT_STREQ(Case.tzname0, tzname[0]);
  EXPECT_STREQ(Case.tzname1, tzname[1]);
  EXPECT_EQ(Case.timezone_west, rt::timezone);
  EXPECT_EQ(Case.daylight_flag, rt::daylight);
  // Published names point into the record itself.
  EXPECT_GE(tzname[0], record_.abbrev_chars);
  EXPECT_LT(tzname[0], record_.abbrev_chars + ZoneMaxAbbrevChars);
}

// A transition is the rule's clock time read under the type in effect before it. "EST5EDT" without
// dates gives the first Sunday of April and the last of October: 8146800 is 94 days and 7 hours, 5
// April 1970 at 02:00 in UTC-5, and 25682400 is 297 days and 6 hours, 25 October at 02:00 in
// UTC-4.
INSTANTIATE_TEST_SUITE_P(
    Values, AcceptedZone,
    ::testing::Values(
        AcceptedCase{"EST5", {{-18000, 0, 0}}, {}, {"EST"}, "EST", "WILDABBR", 18000, 0},
        AcceptedCase{"EST-5:30", {{19800, 0, 0}}, {}, {"EST"}, "EST", "WILDABBR", -19800, 0},
        AcceptedCase{"IST-5:30", {{19800, 0, 0}}, {}, {"IST"}, "IST", "WILDABBR", -19800, 0},
        AcceptedCase{"EST+5", {{-18000, 0, 0}}, {}, {"EST"}, "EST", "WILDABBR", 18000, 0},
        // The largest offset that the clock-time grammar allows.
        AcceptedCase{"EST167:59:60", {{-604800, 0, 0}}, {}, {"EST"}, "EST", "WILDABBR", 604800, 0},
        AcceptedCase{"EST-167:59:60", {{604800, 0, 0}}, {}, {"EST"}, "EST", "WILDABBR", -604800, 0},
        AcceptedCase{"UTC0", {{0, 0, 0}}, {}, {"UTC"}, "UTC", "WILDABBR", 0, 0},
        // Leading zeros; blanks, ':' and '<' are name characters.
        AcceptedCase{"A B<:>005:07", {{-18420, 0, 0}}, {}, {"A B<:>"}, "A B<:>", "WILDABBR", 18420, 0},
        AcceptedCase{"EST5EDT",
                     {{-14400, 1, 4}, {-18000, 0, 0}},
                     {{8146800, 0}, {25682400, 1}, {2122527600, 0}, {2140063200, 1}},
                     {"EST", "EDT"}, "EST", "EDT", 18000, 1},
        AcceptedCase{"EST5EDT4,M3.2.0/2,M11.1.0/2",
                     {{-14400, 1, 4}, {-18000, 0, 0}},
                     {{5727600, 0}, {26287200, 1}, {2120108400, 0}, {2140668000, 1}},
                     {"EST", "EDT"}, "EST", "EDT", 18000, 1},
        // ';' may stand for the first ',' behind an explicit offset.
        AcceptedCase{"EST5EDT4;M3.2.0,M11.1.0",
                     {{-14400, 1, 4}, {-18000, 0, 0}},
                     {{5727600, 0}, {26287200, 1}, {2120108400, 0}, {2140668000, 1}},
                     {"EST", "EDT"}, "EST", "EDT", 18000, 1},
        AcceptedCase{"CET-1CEST,M3.5.0,M10.5.0/3",
                     {{7200, 1, 4}, {3600, 0, 0}},
                     {{7520400, 0}, {25664400, 1}, {2121901200, 0}, {2140045200, 1}},
                     {"CET", "CEST"}, "CET", "CEST", -3600, 1},
        // Southern hemisphere: each year begins with the end of daylight saving.
        AcceptedCase{"AAA-10BBB,M10.1.0,M4.1.0",
                     {{39600, 1, 4}, {36000, 0, 0}},
                     {{8089200, 1}, {23817600, 0}, {2122470000, 1}, {2138198400, 0}},
                     {"AAA", "BBB"}, "AAA", "BBB", -36000, 1},
        AcceptedCase{"XXX3YYY,J60,J300/1:30",
                     {{-7200, 1, 4}, {-10800, 0, 0}},
                     {{5115600, 0}, {25846200, 1}, {2119496400, 0}, {2140227000, 1}},
                     {"XXX", "YYY"}, "XXX", "YYY", 10800, 1},
        AcceptedCase{"XXX3YYY,59,299",
                     {{-7200, 1, 4}, {-10800, 0, 0}},
                     {{5115600, 0}, {25848000, 1}, {2119496400, 0}, {2140228800, 1}},
                     {"XXX", "YYY"}, "XXX", "YYY", 10800, 1},
        AcceptedCase{"ABC+3:30DEF+2:30,M2.5.6/23:59:59,J365/0",
                     {{-9000, 1, 4}, {-12600, 0, 0}},
                     {{5110199, 0}, {31458600, 1}, {2119490999, 0}, {2145839400, 1}},
                     {"ABC", "DEF"}, "ABC", "DEF", 12600, 1}));

class RejectedZone : public TimeModuleTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RejectedZone, FailsTheRuleParse) {
  // The fallback below reuses the same record_, so it must replace whatever the failed parse has
  // already written there.
  EXPECT_EQ(-1, parse_zone_spec(GetParam(), &record_, zone_spec_mode::rules)) << GetParam();
  // The caller's fallback then sets every field that conversions read.
  ASSERT_EQ(0, parse_zone_spec("GMT", &record_, zone_spec_mode::fixed_name));
  EXPECT_EQ(1, record_.type_count);
  EXPECT_EQ(0, record_.transition_count);
  EXPECT_EQ(0, record_.time_types[0].utc_offset);
  EXPECT_EQ(0, record_.time_types[0].is_dst);
  EXPECT_EQ(0, record_.time_types[0].abbrev_index);
  // Three letters and the terminator.
  EXPECT_EQ(4, record_.abbrev_length);
  EXPECT_STREQ("GMT", record_.abbrev_chars);
}

// Many entries sit one step outside a bound: J days run from 1 to 365, plain days from 0 to 365,
// weeks from 1 to 5 and weekdays from 0 to 6. Others stop where a part is still due, or go on
// after the setting is complete: a date list needs exactly two dates, and a sign or ':' needs
// digits behind it.
INSTANTIATE_TEST_SUITE_P(
    Values, RejectedZone,
    ::testing::Values("",                              // no name
                      "AB5",                           // name too short
                      "EST",                           // no offset
                      "EST5,M3.2.0,M11.1.0",           // no daylight-saving name
                      "EST5ED",                        // daylight-saving name too short
                      "EST168",                        // hours beyond 167
                      "EST5:60", "EST5:00:61", "EST5:", "EST-", "EST+:30",
                      "EST5EDT,M13.1.0,M10.5.0",       // month out of range
                      "EST5EDT,M0.1.0,M10.5.0", "EST5EDT,M3.0.0,M10.5.0",
                      "EST5EDT,M3.6.0,M10.5.0", "EST5EDT,M3.2.7,M10.5.0",
                      "EST5EDT,M3.2,M10.5.0", "EST5EDT,M3,M10.5.0",
                      "EST5EDT,J0,J100", "EST5EDT,J366,J100", "EST5EDT,366,100",
                      "EST5EDT,M3.2.0/-1,M11.1.0",     // no sign in a rule time
                      "EST5EDT,M3.2.0/168,M11.1.0", "EST5EDT,M3.2.0",
                      "EST5EDT,M3.2.0,", "EST5EDT,M3.2.0,M11.1.0,",
                      "EST5EDT,M3.2.0,M11.1.0x", "EST5EDT,M3.2.0;M11.1.0",
                      "EST5EDT4x,M3.2.0,M11.1.0",
                      // The ';' runs into the daylight-saving name up to the 3.
                      "EST5EDT;M3.2.0,M11.1.0",
                      "<+03>-3",                       // no quoted names
                      "EST5EDT,X3.2.0,M11.1.0"));

TEST_F(TimeModuleTest, AbbreviationsFillAtMostTheirArray) {
  // 255 + 1 + 255 + 1 = 512 characters fit exactly; one more does not.
  const std::string Standard(255, 'S');
  std::string Fits = Standard + "5" + std::string(255, 'D');
  ASSERT_EQ(0, parse_zone_spec(Fits.c_str(), &record_, zone_spec_mode::rules));
  EXPECT_EQ(512, record_.abbrev_length);
  // Built from a plain pointer, the string ends at the first terminator, which shows that one
  // stands at index 255 and keeps the two names apart.
  EXPECT_EQ(Standard, std::string(record_.abbrev_chars));
  EXPECT_EQ(std::string(255, 'D'), std::string(record_.abbrev_chars + 256));
  // 255 + 1 + 256 + 1 = 513, one more than the array holds.
  std::string TooLong = Standard + "5" + std::string(256, 'D');
  EXPECT_EQ(-1, parse_zone_spec(TooLong.c_str(), &record_, zone_spec_mode::rules));
  // A fixed name needs room for its terminator too: 512 letters would take 513 places, while 511
  // fill the array exactly.
  EXPECT_EQ(-1,
            parse_zone_spec(std::string(512, 'N').c_str(), &record_, zone_spec_mode::fixed_name));
  EXPECT_EQ(0,
            parse_zone_spec(std::string(511, 'N').c_str(), &record_, zone_spec_mode::fixed_name));
  EXPECT_EQ(512, record_.abbrev_length);
}

TEST_F(TimeModuleTest, FixedNameModeTakesTheWholeText) {
  ASSERT_EQ(0, parse_zone_spec("EST5EDT,M3.2.0,M11.1.0", &record_, zone_spec_mode::fixed_name));
  EXPECT_EQ(1, record_.type_count);
  EXPECT_EQ(0, record_.transition_count);
  // The 5 is part of the name here and is not read as an offset.
  EXPECT_EQ(0, record_.time_types[0].utc_offset);
  EXPECT_STREQ("EST5EDT,M3.2.0,M11.1.0", record_.abbrev_chars);
  // 22 characters of text and the terminator.
  EXPECT_EQ(23, record_.abbrev_length);
}

// The scanners share one convention: they return the position behind the last character used, or
// nullptr on failure. A caller can go on from the result and look at the character that stopped
// the scan.
TEST(ZoneScanners, ReadNumbersWithinBounds) {
  // Lies outside the ranges asked for below, so a write on a failed scan would show.
  INT32 Value = -7;
  const char* Text = "0042x";
  // Leading zeros are consumed without counting towards the bound, and the upper bound itself is
  // allowed.
  EXPECT_EQ(Text + 4, scan_bounded_number(Text, &Value, 0, 42));
  EXPECT_EQ(42, Value);
  Value = -7;
  EXPECT_EQ(nullptr, scan_bounded_number(Text, &Value, 0, 41));
  EXPECT_EQ(nullptr, scan_bounded_number(Text, &Value, 43, 99));
  EXPECT_EQ(nullptr, scan_bounded_number("x1", &Value, 0, 9));
  // A null position fails like bad text, so the result of a failed scan can be passed straight to
  // the next one.
  EXPECT_EQ(nullptr, scan_bounded_number(nullptr, &Value, 0, 9));
  EXPECT_EQ(-7, Value);  // untouched on failure
  // A long run of digits fails as soon as it passes the bound.
  EXPECT_EQ(nullptr, scan_bounded_number("99999999999999999999", &Value, 0, 365));

  const char* Name = "A b:/<>;c5";
  // Nine characters, ':' and ';' among them, precede the digit that ends the name.
  EXPECT_EQ(Name + 9, scan_zone_name(Name));
  // Pointers are compared here, not text: an empty name returns its own start and is no failure.
  // The minimum length is left to the parser, which rejects "AB5".
  for (const char* Stop : {"1", ",", "-", "+", ""}) EXPECT_EQ(Stop, scan_zone_name(Stop));

  INT32 Seconds = 0;
  const char* Clock = "1:02:03,";
  EXPECT_EQ(Clock + 7, scan_clock_time(Clock, &Seconds));
  // 1 * 3600 + 2 * 60 + 3.
  EXPECT_EQ(3723, Seconds);
  EXPECT_EQ(nullptr, scan_clock_time("1:", &Seconds));
  EXPECT_EQ(nullptr, scan_clock_time("-1", &Seconds));
  EXPECT_NE(nullptr, scan_signed_offset("-2:30", &Seconds));
  // The sign is kept as written, -(2 * 3600 + 30 * 60). Turning it into an offset from UTC comes
  // later, in the parse.
  EXPECT_EQ(-9000, Seconds);
  EXPECT_NE(nullptr, scan_signed_offset("+2", &Seconds));
  EXPECT_EQ(7200, Seconds);

  transition_rule Rule = {};
  const char* Date = "M3.2.0/1:30,";
  // The rule ends before the ',', so the caller can check the separator itself.
  EXPECT_EQ(Date + 11, scan_rule_date(Date, &Rule));
  EXPECT_EQ(rule_kind::month_week_day, Rule.kind);
  EXPECT_EQ(3, Rule.month);
  EXPECT_EQ(2, Rule.week);
  EXPECT_EQ(0, Rule.day);
  EXPECT_EQ(5400, Rule.time_of_day);
  EXPECT_NE(nullptr, scan_rule_date("J365", &Rule));
  EXPECT_EQ(rule_kind::julian_day_no_leap, Rule.kind);
  EXPECT_EQ(365, Rule.day);
  // Without a '/' the time is 02:00. Rule still held 5400 from the date before, so the default
  // must be written and not merely assumed.
  EXPECT_EQ(7200, Rule.time_of_day);
  EXPECT_NE(nullptr, scan_rule_date("0/0", &Rule));
  EXPECT_EQ(rule_kind::zero_based_day, Rule.kind);
  EXPECT_EQ(0, Rule.day);
  EXPECT_EQ(0, Rule.time_of_day);
  EXPECT_EQ(nullptr, scan_rule_date("M3.2.0/", &Rule));
}

// Each rule's day, checked against the host calendar for every year of the
// table: the weekday, the week of the month, and the skipping of February 29.
TEST(RuleTransitionTime, LandsOnTheRuleDayOfEveryYear) {
  // Midnight UTC on 1 January of Year, moved on by the length of each year at the end of the loop.
  // After 2037 it is 24837 * 86400 = 2145916800, which still fits in 32 bits.
  INT32 YearStart = 0;
  for (INT32 Year = ZoneFirstYear; Year <= ZoneLastYear; ++Year) {
    const bool Leap = is_leap_year(Year) != 0;
    for (INT32 Month = 1; Month <= 12; ++Month) {
      for (INT32 Week = 1; Week <= 5; ++Week) {
        for (INT32 Day = 0; Day <= 6; ++Day) {
          // The fields stand as day, week, month, the reverse of the order in the text
          // "Mmonth.week.day".
          const transition_rule Rule = {rule_kind::month_week_day, Day, Week, Month, 0};
          // With rule time and offset both 0 the result is midnight UTC, so the host's UTC
          // conversion can be compared directly.
          const INT32 When = rule_transition_time(YearStart, Year, &Rule, 0);
          ASSERT_EQ(0, When % 86400);
          // The leading '::' picks the host's types, apart from those of the same name in rt.
          const ::time_t HostTime = When;
          struct ::tm Host = {};
          gmtime_r(&HostTime, &Host);
          ASSERT_EQ(Year, Host.tm_year + 1900);
          ASSERT_EQ(Month - 1, Host.tm_mon);
          ASSERT_EQ(Day, Host.tm_wday);
          const int MonthLength = days_in_month[Leap][Month - 1];
          if (Week < 5) {
            // Days 1 to 7 give 1, days 8 to 14 give 2: the 14th is (14 + 6) / 7 = 2.
            ASSERT_EQ(Week, (Host.tm_mday + 6) / 7) << Year << " M" << Month << "." << Week;
          } else {
            // Week 5 means the last such weekday, which may be only the fourth. It is the last
            // when a week later falls outside the month: 25 + 7 = 32 passes the 31 days of
            // October, 18 + 7 does not.
            ASSERT_GT(Host.tm_mday + 7, MonthLength) << Year << " M" << Month << ".5";
          }
        }
      }
    }
    for (INT32 Day = 1; Day <= 365; ++Day) {
      const transition_rule Julian = {rule_kind::julian_day_no_leap, Day, 0, 0, 0};
      const transition_rule ZeroBased = {rule_kind::zero_based_day, Day - 1, 0, 0, 0};
      const INT32 JulianDay = (rule_transition_time(YearStart, Year, &Julian, 0) - YearStart) / 86400;
      // J60 is 1 March in every year: 60 days after 1 January in a leap year, 59 otherwise. Up to
      // J59, 28 February, both kinds of year agree.
      EXPECT_EQ(Leap && Day >= 60 ? Day : Day - 1, JulianDay);
      // The plain form does count 29 February, so day 59 is that date in a leap year and 1 March
      // in others.
      EXPECT_EQ(Day - 1, (rule_transition_time(YearStart, Year, &ZeroBased, 0) - YearStart) / 86400);
    }
    YearStart += days_in_year[Leap] * 86400;
  }
  // The rule time and the offset are added as they are.
  const transition_rule Rule = {rule_kind::zero_based_day, 10, 0, 0, 5400};
  // The offset is added, so turning local time into UTC takes seconds west: 94 days + 7200 + 18000
  // gives the 8146800 of the "EST5EDT" case.
  EXPECT_EQ(10 * 86400 + 5400 - 3600, rule_transition_time(0, 1970, &Rule, -3600));
}

TEST(LeapYears, FollowTheGregorianRuleForNegativeYearsToo) {
  // The result must be exactly 1, not just nonzero, because it serves as an index into
  // days_in_year and days_in_month.
  for (INT32 Year : {2000, 1996, 2024, -4, -400, 0, 1600}) EXPECT_EQ(1, is_leap_year(Year)) << Year;
  for (INT32 Year : {1900, 2100, 1999, -1, -100, 1, 2147483647}) EXPECT_EQ(0, is_leap_year(Year)) << Year;
}

TEST_F(TimeModuleTest, PublishingWithoutARecordNamesGmt) {
  // No zone is set up first, so both entries get "GMT" instead of the "WILDABBR" placeholder.
  publish_zone_names();
  EXPECT_STREQ("GMT", tzname[0]);
  EXPECT_STREQ("GMT", tzname[1]);
  EXPECT_EQ(0, rt::timezone);
  EXPECT_EQ(0, rt::daylight);
}

TEST_F(TimeModuleTest, PublishingTheEmptyShapeLeavesThePlaceholders) {
  // What an empty "TZ" value leaves: no types, no transitions, "GMT" stored.
  UseZone("EST5EDT");
  // Only the counts are cleared. The transitions of "EST5EDT" stay in the arrays, so a reader that
  // ignored the counts would still find them.
  record_.transition_count = 0;
  record_.type_count = 0;
  // Conversions read this entry even though type_count is 0, so it must hold a plain UTC type.
  record_.time_types[0] = {0, 0, 0};
  CopyBounded8(record_.abbrev_chars, "GMT", 512);
  // The index was built for the old contents and conversions look types up through it, so it is
  // rebuilt after the record has been edited.
  index_zone_rules(&record_);
  publish_zone_names();
  EXPECT_STREQ("WILDABBR", tzname[0]);
  EXPECT_STREQ("WILDABBR", tzname[1]);
  EXPECT_EQ(0, rt::timezone);
  EXPECT_EQ(0, rt::daylight);
  struct tm Local = {};
  // The conversion stores the name of the type it uses in tzname[is_dst]. Type 0 has is_dst 0 and
  // name index 0, so "GMT" replaces the placeholder that publishing left.
  local_seconds_to_tm(1000000, &Local);
  EXPECT_STREQ("GMT", tzname[0]);
  // 1000000 % 86400 is 49600, which is hour 13, with no offset applied.
  EXPECT_EQ(1000000 % 86400 / 3600, Local.tm_hour);
}

}  // namespace
}  // namespace rt::testing_time

// gmtime, localtime, timegm, strftime, asctime and ctime against the host C
// library, for generated instants, under every valid "TZ" of the zone tests,
// the variable set in the simulated shell as a user would set it.
//
// Left out by design, as in the other differential tests: instants before the
// first transition of 1970 in a zone whose rule starts the year in daylight
// saving (this system shows standard time there). %z and %Z are compared only
// for records that localtime made: the host reads them from its record's own
// offset and name, which this system's record does not carry. Zones whose
// offsets pass 24 hours, and quoted names, the host reads otherwise.
#include <stdlib.h>
#include <time.h>

#include <cstring>
#include <random>
#include <string>

#include "libc_fixture.h"
#include "time/conversions.h"
#include "time/strftime.h"

namespace rt {
namespace {

using testing_support::LibcFixture;
using testing_support::ShellKind;

const char* const Zones[] = {
    "EST5EDT,M4.1.0,M10.5.0", "EST5EDT4,M3.2.0/2,M11.1.0/2", "CET-1CEST,M3.5.0,M10.5.0/3",
    "AAA-10BBB,M10.1.0,M4.1.0", "XXX3YYY,J60,J300/1:30", "XXX3YYY,59,299",
    "NZST-12NZDT,M9.5.0,M4.1.0/3", "EST5", "IST-5:30", "EST5EDT,M3.2.0,M11.1.0", "UTC0",
    "ABC+3:30DEF+2:30,M2.5.6/23:59:59,J365/0",
};

// Every conversion of ISO C, the E and O forms, and text around them.
constexpr const char* EveryConversion =
    "%a|%A|%b|%B|%c|%C|%d|%D|%e|%F|%g|%G|%h|%H|%I|%j|%m|%M|%n|%p|%r|%R|%S|%t|%T|%u|%U|%V|%w|"
    "%W|%x|%X|%y|%Y|%%|%Ec|%EC|%Ex|%EX|%Ey|%EY|%Od|%Oe|%OH|%OI|%Om|%OM|%OS|%Ou|%OU|%OV|%Ow|"
    "%OW|%Oy|end";

struct tm ToRt(const ::tm& Host) {
  struct tm Record = {};
  Record.tm_year = Host.tm_year;
  Record.tm_mon = Host.tm_mon;
  Record.tm_mday = Host.tm_mday;
  Record.tm_hour = Host.tm_hour;
  Record.tm_min = Host.tm_min;
  Record.tm_sec = Host.tm_sec;
  Record.tm_wday = Host.tm_wday;
  Record.tm_yday = Host.tm_yday;
  Record.tm_isdst = Host.tm_isdst;
  return Record;
}

std::string Fields(const struct tm& R) {
  char Text[96];
  snprintf(Text, sizeof Text, "%d-%d-%d %d:%d:%d w%d y%d dst%d", R.tm_year, R.tm_mon, R.tm_mday,
           R.tm_hour, R.tm_min, R.tm_sec, R.tm_wday, R.tm_yday, R.tm_isdst);
  return Text;
}

std::string HostFormat(const char* Format, const ::tm& Host) {
  char Text[512];
  const size_t Length = ::strftime(Text, sizeof Text, Format, &Host);
  return std::string(Text, Length);
}

std::string RtFormat(const char* Format, const struct tm& Record) {
  char Text[512];
  const size_t Length = rt::strftime(Text, sizeof Text, Format, &Record);
  return std::string(Text, Length);
}

// Instants over the whole 32-bit range, a quarter of them at the turn of a
// year, where the week-based year changes.
INT32 NextInstant(std::mt19937& Random, int Round) {
  if (Round % 4 != 0) return INT32(Random());
  const ::time_t Year = 1902 + ::time_t(Random() % 136);
  ::tm Start = {};
  Start.tm_year = int(Year - 1900);
  Start.tm_mday = 1;
  return INT32(::timegm(&Start) + ::time_t(Random() % (14 * 86400)) - 7 * 86400);
}

class TimeFormatDifferential : public LibcFixture, public ::testing::Test {
 protected:
  void SetUp() override {
    StartFirmware(ShellKind::Current);
    Fw.KeepCallLog(false);
  }
  void TearDown() override {
    unsetenv("TZ");
    ::tzset();
    StopFirmware();
  }
  void UseZone(const char* Spec) {
    Fw.SetEnv(u"TZ", sim::Widen(Spec));
    setenv("TZ", Spec, 1);
    ::tzset();
    rt::tzset();
  }
};

TEST_F(TimeFormatDifferential, GmtimeStrftimeAndTimegmAgree) {
  std::mt19937 Random(20270103);
  for (int Round = 0; Round < 200000; ++Round) {
    const INT32 Instant = NextInstant(Random, Round);
    const ::time_t HostInstant = Instant;
    ::tm Host = {};
    ASSERT_NE(::gmtime_r(&HostInstant, &Host), nullptr);
    struct tm Record = {};
    ASSERT_EQ(rt::gmtime_r(&Instant, &Record), &Record);
    ASSERT_EQ(Fields(Record), Fields(ToRt(Host))) << Instant;
    ASSERT_EQ(RtFormat(EveryConversion, Record), HostFormat(EveryConversion, Host)) << Instant;
    // No "TZ": the local zone is UTC, which the host calls GMT as well.
    ASSERT_EQ(RtFormat("%z %Z", Record), HostFormat("%z %Z", Host)) << Instant;
    ASSERT_EQ(std::string(rt::asctime(&Record)), std::string(::asctime(&Host))) << Instant;
    ASSERT_EQ(rt::timegm(&Record), Instant);
  }
}

TEST_F(TimeFormatDifferential, TimegmNormalisesFieldsOutOfRangeAsTheHostDoes) {
  std::mt19937 Random(7);
  for (int Round = 0; Round < 100000; ++Round) {
    ::tm Host = {};
    Host.tm_year = 1 + int(Random() % 137);
    Host.tm_mon = int(Random() % 61) - 30;
    Host.tm_mday = int(Random() % 2001) - 1000;
    Host.tm_hour = int(Random() % 201) - 100;
    Host.tm_min = int(Random() % 20001) - 10000;
    Host.tm_sec = int(Random() % 200001) - 100000;
    struct tm Record = ToRt(Host);
    const ::time_t Expected = ::timegm(&Host);
    const time_t Got = rt::timegm(&Record);
    if (Expected < INT32_MIN || Expected > INT32_MAX) {
      ASSERT_EQ(Got, -1) << Fields(ToRt(Host));
      ASSERT_EQ(rt::errno, EOVERFLOW);
      continue;
    }
    ASSERT_EQ(Got, Expected) << Fields(Record);
    ASSERT_EQ(Fields(Record), Fields(ToRt(Host)));
  }
}

TEST_F(TimeFormatDifferential, LocaltimeStrftimeAndCtimeAgreeInEveryZone) {
  std::mt19937 Random(1973);
  long LeftOut = 0;
  for (const char* Spec : Zones) {
    UseZone(Spec);
    for (int Round = 0; Round < 20000; ++Round) {
      INT32 Instant = NextInstant(Random, Round);
      if (Instant < 0) Instant = Instant & 0x7FFFFFFF;  // the zone rules start in 1970
      if (Instant > 2145916799) Instant = 2145916799;    // and end with 2037
      const ::time_t HostInstant = Instant;
      ::tm Host = {};
      ASSERT_NE(::localtime_r(&HostInstant, &Host), nullptr);
      struct tm Record = {};
      ASSERT_EQ(rt::localtime_r(&Instant, &Record), &Record);
      if (Record.tm_isdst != Host.tm_isdst && Record.tm_isdst == 0 && Record.tm_year == 70) {
        ++LeftOut;
        continue;
      }
      ASSERT_EQ(Fields(Record), Fields(ToRt(Host))) << Spec << " at " << Instant;
      ASSERT_EQ(RtFormat("%c %z %Z|%Ez", Record), HostFormat("%c %z %Z|%Ez", Host))
          << Spec << " at " << Instant;
      ASSERT_EQ(std::string(rt::ctime(&Instant)), std::string(::ctime(&HostInstant)));
    }
  }
  EXPECT_LT(LeftOut, 20000) << "left out " << LeftOut;
}

TEST_F(TimeFormatDifferential, StrftimeReportsAFullBufferWithZero) {
  const INT32 Instant = 1000000000;  // 2001-09-09 01:46:40 UTC
  struct tm Record = {};
  rt::gmtime_r(&Instant, &Record);
  char Text[32];
  struct Case {
    const char* Format;
    size_t Size;
    size_t Expected;
  };
  const Case Cases[] = {
      {"%F %T", 20, 19}, {"%F %T", 19, 0}, {"%Y", 5, 4}, {"%Y", 4, 0},
      {"", 1, 0},        {"%A", 7, 6},     {"%A", 6, 0}, {"100%", 32, 4},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(rt::strftime(Text, C.Size, C.Format, &Record), C.Expected) << C.Format << " " << C.Size;
  }
  EXPECT_EQ(rt::strftime(Text, sizeof Text, "%F %T|%Q", &Record), 22u);
  EXPECT_STREQ(Text, "2001-09-09 01:46:40|%Q");
  Record.tm_isdst = -1;
  EXPECT_EQ(rt::strftime(Text, sizeof Text, "[%z%Z]", &Record), 2u);
}

TEST_F(TimeFormatDifferential, AsctimeRefusesWhatItsFormCannotHold) {
  struct tm Record = {};
  Record.tm_mday = 1;
  struct Case {
    INT32 Weekday, Month, Year;
  };
  for (const Case& C : {Case{7, 0, 100}, Case{-1, 0, 100}, Case{0, 12, 100}, Case{0, 0, 8100}}) {
    Record.tm_wday = C.Weekday;
    Record.tm_mon = C.Month;
    Record.tm_year = C.Year;
    rt::errno = 0;
    EXPECT_EQ(rt::asctime(&Record), nullptr);
    EXPECT_EQ(rt::errno, EOVERFLOW);
  }
  EXPECT_EQ(rt::difftime(5, -2147483647 - 1), 2147483653.0);
}

}  // namespace
}  // namespace rt

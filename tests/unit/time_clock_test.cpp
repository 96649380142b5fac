// The firmware clock as time, timespec_get, clock_gettime, clock and
// nanosleep tell it, on the simulated firmware whose Stall moves the clock on.
#include <cstdint>

#include "libc_fixture.h"
#include "libc/time/clock.h"
#include "time/conversions.h"

namespace rt {
namespace {

using testing_support::LibcTest;
using testing_support::ShellKindName;
using testing_support::ShellKind;

// Fields are stored unchecked, so a case can hand the firmware an impossible date. With the zone
// left at its unspecified default, the tests expect the reading to be taken as UTC.
EFI_TIME Reading(UINT16 Year, UINT8 Month, UINT8 Day, UINT8 Hour, UINT8 Minute, UINT8 Second,
                 UINT32 Nanosecond = 0, INT16 Zone = EFI_UNSPECIFIED_TIMEZONE) {
  EFI_TIME Time = {};
  Time.Year = Year, Time.Month = Month, Time.Day = Day;
  Time.Hour = Hour, Time.Minute = Minute, Time.Second = Second;
  Time.Nanosecond = Nanosecond;
  Time.TimeZone = Zone;
  return Time;
}

class ClockTest : public LibcTest {
 protected:
  void SetUp() override {
    LibcTest::SetUp();
    // Monotonic and processor-time readings depend on earlier ones, so each test has to start them
    // afresh; the sleep test relies on clock() giving 0 at its start.
    reset_clocks_for_tests();
  }
};

TEST_P(ClockTest, ReadingsBecomeTimeValues) {
  struct Case {
    EFI_TIME Clock;
    time_t Expected;  // -1: no instant
  };
  // Both zoned readings name the same instant as the first row: 14:34:56 less 120 minutes, and
  // 07:34:56 plus 300 minutes, are 12:34:56 UTC. A zone of -1441 is a minute more than a whole day
  // and gives no instant.
  const Case Cases[] = {
      {Reading(2024, 5, 1, 12, 34, 56), 1714566896},
      {Reading(1970, 1, 1, 0, 0, 0), 0},
      {Reading(2038, 1, 19, 3, 14, 7), 2147483647},
      {Reading(2000, 2, 29, 23, 59, 59, 999999999), 951868799},
      // The zone says how far the reading is ahead of UTC, in minutes.
      {Reading(2024, 5, 1, 14, 34, 56, 0, 120), 1714566896},
      {Reading(2024, 5, 1, 7, 34, 56, 0, -300), 1714566896},
      {Reading(2024, 5, 1, 7, 34, 56, 0, -1441), -1},
      {Reading(2023, 2, 29, 0, 0, 0), -1},
      {Reading(2024, 13, 1, 0, 0, 0), -1},
      {Reading(2024, 1, 1, 24, 0, 0), -1},
      {Reading(2024, 1, 1, 0, 0, 0, 1000000000), -1},
      {Reading(2038, 1, 19, 3, 14, 8), -1},  // beyond a 32-bit time_t
      {Reading(1900, 1, 1, 0, 0, 0), -1},
  };
  for (const Case& C : Cases) {
    Fw.SetClock(C.Clock);
    errno = 0;
    // The marker shows that a failed time() leaves the caller's variable unwritten.
    time_t Stored = 12345;
    EXPECT_EQ(time(&Stored), C.Expected) << C.Clock.Year << "-" << int(C.Clock.Month);
    EXPECT_EQ(Stored, C.Expected == -1 ? 12345 : C.Expected);
    EXPECT_EQ(errno == 0, C.Expected != -1);
    struct timespec Value = {7, 7};
    // timespec_get reports failure as 0 and success as the base it was given, unlike the -1 of
    // time().
    EXPECT_EQ(timespec_get(&Value, TIME_UTC), C.Expected == -1 ? 0 : TIME_UTC);
    if (C.Expected != -1) {
      EXPECT_EQ(Value.tv_sec, C.Expected);
      EXPECT_EQ(Value.tv_nsec, long(C.Clock.Nanosecond));
    }
  }
}

TEST_P(ClockTest, FailuresOfTheFirmwareReachTheErrorPair) {
  Fw.FailCall("GetTime", 1, EFI_DEVICE_ERROR);
  EXPECT_EQ(time(nullptr), -1);
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(last_efi_status, EFI_DEVICE_ERROR);
  struct timespec Value = {};
  Fw.FailCall("GetTime", 1, EFI_DEVICE_ERROR);
  EXPECT_EQ(clock_gettime(CLOCK_MONOTONIC, &Value), -1);
  EXPECT_EQ(timespec_get(&Value, 0), 0) << "no such base";
  errno = 0;
  EXPECT_EQ(clock_gettime(2, &Value), -1);
  EXPECT_EQ(errno, EINVAL);
  // This comes last because no later call in the test could reach GetTime. The expected status
  // then comes from the library, as there is no firmware service to return one.
  Fw.SystemTable()->RuntimeServices = nullptr;
  EXPECT_EQ(time(nullptr), -1);
  EXPECT_EQ(last_efi_status, EFI_UNSUPPORTED);
}

// The reading at 11:00:00 repeats the first value, and the one at 11:00:05 is five seconds past
// it. A clock that merely held its highest reading would fail here, standing still until 12:00:00
// came round again.
TEST_P(ClockTest, MonotonicClockNeverGoesBackWhenTheClockIsSetBack) {
  struct timespec Real = {}, First = {}, Second = {}, Third = {};
  Fw.SetClock(Reading(2024, 5, 1, 12, 0, 0));
  ASSERT_EQ(clock_gettime(CLOCK_MONOTONIC, &First), 0);
  Fw.SetClock(Reading(2024, 5, 1, 11, 0, 0));  // an hour back
  ASSERT_EQ(clock_gettime(CLOCK_MONOTONIC, &Second), 0);
  ASSERT_EQ(clock_gettime(CLOCK_REALTIME, &Real), 0);
  EXPECT_EQ(Real.tv_sec, First.tv_sec - 3600);
  EXPECT_EQ(Second.tv_sec, First.tv_sec);
  Fw.SetClock(Reading(2024, 5, 1, 11, 0, 5));  // five seconds on from there
  ASSERT_EQ(clock_gettime(CLOCK_MONOTONIC, &Third), 0);
  EXPECT_EQ(Third.tv_sec, First.tv_sec + 5);
}

TEST_P(ClockTest, SleepsStallTheAskedTimeRoundedUpAndClockCountsThem) {
  Fw.SetClock(Reading(2024, 5, 1, 12, 0, 0));
  EXPECT_EQ(clock(), 0);
  // 2.500000001 seconds become 2500001 microseconds, stalled as two whole seconds and a rest of
  // 500001. time() then shows only the two whole seconds past noon.
  struct timespec Request = {2, 500000001};
  ASSERT_EQ(nanosleep(&Request, nullptr), 0);
  EXPECT_EQ(Fw.CallCount("Stall"), 3u) << "in steps of at most a second";
  EXPECT_EQ(clock(), 2500001) << "microseconds, rounded up";
  EXPECT_EQ(time(nullptr), 1714564802);

  // Seconds may not be negative, and nanoseconds must lie between 0 and 999999999.
  const struct timespec Invalid[] = {{-1, 0}, {0, -1}, {0, 1000000000}};
  for (const struct timespec& Bad : Invalid) {
    errno = 0;
    EXPECT_EQ(nanosleep(&Bad, nullptr), -1);
    EXPECT_EQ(errno, EINVAL);
  }
  EXPECT_EQ(nanosleep(nullptr, nullptr), -1);

  // The count starts when the failure is set, not with the three stalls above. One second of the
  // three passes, the second step fails, and the two seconds not slept are handed back.
  Fw.FailCall("Stall", 2, EFI_DEVICE_ERROR);
  struct timespec Remaining = {};
  Request = {3, 0};
  EXPECT_EQ(nanosleep(&Request, &Remaining), -1);
  EXPECT_EQ(last_efi_status, EFI_DEVICE_ERROR);
  EXPECT_EQ(Remaining.tv_sec, 2);
  EXPECT_EQ(Remaining.tv_nsec, 0);
}

TEST_P(ClockTest, TheLocalZoneComesFromTheShellVariableNotTheFirmware) {
  // The firmware's zone moves its reading to UTC; the local zone stays UTC
  // while "TZ" is unset.
  Fw.SetClock(Reading(2024, 5, 1, 14, 0, 0, 0, 120));
  const time_t Now = time(nullptr);
  struct tm Local = {};
  ASSERT_NE(localtime_r(&Now, &Local), nullptr);
  EXPECT_EQ(Local.tm_hour, 12);
  // The negative offset in "TZ" lies east of UTC, and 1 May falls in the daylight saving period,
  // so 12:00 UTC shows as 14:00. No tzset() comes between, so localtime_r itself has to notice the
  // changed variable.
  Fw.SetEnv(u"TZ", u"CET-1CEST,M3.5.0,M10.5.0/3");
  ASSERT_NE(localtime_r(&Now, &Local), nullptr);
  EXPECT_EQ(Local.tm_hour, 14);
  EXPECT_EQ(Local.tm_isdst, 1);
}

INSTANTIATE_TEST_SUITE_P(BothShells, ClockTest,
                         ::testing::Values(ShellKind::Current, ShellKind::Legacy), ShellKindName);

}  // namespace
}  // namespace rt

// Shared set-up of the time tests: a record owned by the test, installed as the
// local zone, and the module's globals put back between cases.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/base.h"
#include "host_compat.h"
#include "time/calendar.h"
#include "time/local_zone.h"

namespace rt::testing_time {

class TimeModuleTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_time_state_for_tests(); }
  void TearDown() override { reset_time_state_for_tests(); }

  // Parses Spec in rule mode into the test's own record and makes it the
  // local zone, as tzset would.
  void UseZone(const char* Spec) {
    ASSERT_EQ(0, parse_zone_spec(Spec, &record_, zone_spec_mode::rules)) << Spec;
    local_zone = &record_;
    publish_zone_names();
  }

  zone_rules record_{};
};

inline struct tm MakeTm(INT32 Year, INT32 Month, INT32 Day, INT32 Hour, INT32 Minute,
                        INT32 Second, INT32 IsDst) {
  struct tm Time = {};
  Time.tm_year = Year - 1900;
  Time.tm_mon = Month - 1;
  Time.tm_mday = Day;
  Time.tm_hour = Hour;
  Time.tm_min = Minute;
  Time.tm_sec = Second;
  Time.tm_isdst = IsDst;
  return Time;
}

inline std::string Describe(const struct tm& Time) {
  char Text[128];
  snprintf(Text, sizeof(Text), "%lld-%02lld-%02d %02d:%02d:%02d wday %d yday %d isdst %d",
           (long long)Time.tm_year + 1900, (long long)Time.tm_mon + 1, Time.tm_mday, Time.tm_hour, Time.tm_min,
           Time.tm_sec, Time.tm_wday, Time.tm_yday, Time.tm_isdst);
  return Text;
}

}  // namespace rt::testing_time

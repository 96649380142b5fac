/*
 * Converts between time values and broken-down records and writes the fixed text form. The
 * reentrant functions check their pointers and leave the arithmetic to the calendar conversions;
 * gmtime and localtime run them on one shared record. Local conversion calls tzset first, so that
 * the zone follows the current setting. Failures set errno and return null or -1.
 */
#include "time/conversions.h"

#include "libc/error_pair.h"
#include "libc/stdio/snprintf.h"
#include "time/civil.h"
#include "time/local_zone.h"

namespace rt {

namespace {

constinit struct tm shared_record = {};
constinit char asctime_text[32] = {};

constexpr const char* WeekdayNames = "SunMonTueWedThuFriSat";
constexpr const char* MonthNames = "JanFebMarAprMayJunJulAugSepOctNovDec";

}  // namespace

// Counts years from March, so the leap day comes last. Subtracting 399 from a negative year makes
// the division round down and keeps year_of_era in 0..399. For 1970-01-01, era 4 gives 584388 days
// and day_of_era is 135080; their sum 719468 less the constant is 0.
INT64 days_from_civil_wide(INT64 year, INT32 month, INT32 day) {
  const INT64 march_year = month < 2 ? year - 1 : year;
  const INT64 era = (march_year >= 0 ? march_year : march_year - 399) / 400;
  const INT64 year_of_era = march_year - era * 400;
  const INT64 march_month = month < 2 ? month + 10 : month - 2;
  const INT64 day_of_year = (153 * march_month + 2) / 5 + day - 1;
  const INT64 day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * CivilDaysPer400Years + day_of_era - CivilDaysFromMarch0To1970;
}

struct tm* gmtime_r(const time_t* time, struct tm* result) {
  if (time == nullptr || result == nullptr) return fail_with_errno(EINVAL), nullptr;
  utc_seconds_to_tm(*time, result);
  return result;
}

struct tm* localtime_r(const time_t* time, struct tm* result) {
  if (time == nullptr || result == nullptr) return fail_with_errno(EINVAL), nullptr;
  tzset();
  local_seconds_to_tm(*time, result);
  return result;
}

struct tm* gmtime(const time_t* time) { return gmtime_r(time, &shared_record); }

struct tm* localtime(const time_t* time) { return localtime_r(time, &shared_record); }

time_t timegm(struct tm* time) {
  if (time == nullptr) return time_t(fail_with_errno(EINVAL));
  INT64 month = time->tm_mon % 12;
  INT64 year = INT64(time->tm_year) + 1900 + time->tm_mon / 12;
  // The remainder keeps the sign: tm_mon -1 becomes month 11 of the year before.
  if (month < 0) month += 12, --year;
  const INT64 days = days_from_civil_wide(year, INT32(month), 1) + time->tm_mday - 1;
  const INT64 seconds = days * 86400 + INT64(time->tm_hour) * 3600 + INT64(time->tm_min) * 60 +
                        time->tm_sec;
  // Checked before the record is rewritten, so a failure leaves it unchanged.
  if (seconds < -2147483648LL || seconds > 2147483647LL) return time_t(fail_with_errno(EOVERFLOW));
  utc_seconds_to_tm(time_t(seconds), time);
  return time_t(seconds);
}

char* asctime(const struct tm* time) {
  if (time == nullptr) return fail_with_errno(EINVAL), nullptr;
  // The unsigned casts also reject negative values, which would index before the names.
  if (UINT32(time->tm_wday) > 6 || UINT32(time->tm_mon) > 11 || time->tm_year < -1900 ||
      time->tm_year > 9999 - 1900) {
    return fail_with_errno(EOVERFLOW), nullptr;
  }
  snprintf(asctime_text, sizeof asctime_text, "%.3s %.3s%3d %.2d:%.2d:%.2d %d\n",
           WeekdayNames + 3 * time->tm_wday, MonthNames + 3 * time->tm_mon, time->tm_mday,
           time->tm_hour, time->tm_min, time->tm_sec, time->tm_year + 1900);
  return asctime_text;
}

char* ctime(const time_t* time) {
  struct tm local = {};
  if (localtime_r(time, &local) == nullptr) return nullptr;
  return asctime(&local);
}

}  // namespace rt

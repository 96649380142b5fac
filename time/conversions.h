// The C conversions between time values and broken-down time: UTC and local
// (on the zone that tzset builds from "TZ"), the UTC inverse, the fixed text
// forms (time/conversions.cpp) and difftime (time/difftime_float.cpp).
#pragma once

#include "base/c_names.h"
#include "time/calendar.h"

namespace rt {

RT_C struct tm* gmtime_r(const time_t* time, struct tm* result);
RT_C struct tm* localtime_r(const time_t* time, struct tm* result);
// Into one record that the next call of either rewrites.
RT_C struct tm* gmtime(const time_t* time);
RT_C struct tm* localtime(const time_t* time);
// The time value of time read as UTC, time rewritten in normalised form; -1
// with errno EOVERFLOW (time unchanged) when time_t cannot hold it.
RT_C time_t timegm(struct tm* time);
// "Sun Sep 16 01:03:52 1973\n", into one buffer that the next call rewrites;
// null with EOVERFLOW for a weekday or month out of range or a year of more
// than four digits, which the form cannot hold.
RT_C char* asctime(const struct tm* time);
RT_C char* ctime(const time_t* time);
RT_C double difftime(time_t end, time_t start);

// Days since the epoch of year (any), month 0..11 and day 1..31.
INT64 days_from_civil_wide(INT64 year, INT32 month, INT32 day);

}  // namespace rt

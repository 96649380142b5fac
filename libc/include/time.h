// time/local_zone.cpp (tzset and its globals) and time/calendar.cpp (mktime):
// calendar time for the C library, the broken-down record, the time-zone
// globals set from the shell variable "TZ", and the inverse conversion.
#pragma once

#include "uefi/types.h"

namespace rt {

// Signed seconds since 1970-01-01 00:00:00 UTC; no leap seconds.
using time_t = INT32;

struct tm {
  INT32 tm_year;  // years since 1900
  INT32 tm_mon;   // 0 = January
  INT32 tm_mday;
  INT32 tm_hour;
  INT32 tm_min;
  INT32 tm_sec;
  INT32 tm_wday;   // 0 = Sunday
  INT32 tm_yday;   // 0 = 1 January
  INT32 tm_isdst;  // > 0 daylight saving, 0 standard, < 0 unknown (input only)
  // The EFI_TIME members that file status carries along; never touched here.
  INT32 tm_efi_timezone;
  INT32 tm_efi_daylight;
  UINT32 tm_nanosecond;
};
static_assert(sizeof(tm) == 12 * 4);

// [0] standard, [1] daylight-saving abbreviation.
extern constinit const CHAR8* tzname[2];
// Seconds west of UTC of standard time.
extern constinit INT32 timezone;
// 1 when the local zone has daylight saving.
extern constinit INT32 daylight;

VOID tzset();
// The time value of time read as local time, with time rewritten in normalised
// form; -1 (time unchanged) when there is none.
time_t mktime(struct tm* time);

}  // namespace rt

// Calendar time for the C library: the time value, the broken-down record and
// mktime, its inverse conversion (time/calendar.cpp); conversions between time
// values and broken-down calendar time, in UTC or in the local zone of the
// record that tzset built.
#pragma once

#include "base/c_names.h"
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

// The time value of time read as local time, with time rewritten in normalised
// form; -1 (time unchanged) when there is none.
RT_C time_t mktime(struct tm* time);

// Fills tm_year through tm_isdst with the calendar time of time + offset
// (seconds east of UTC); tm_isdst becomes 0.
VOID seconds_to_tm(INT32 time, INT32 offset, struct tm* result);
// Local time: also sets tm_isdst and points tzname[tm_isdst] at the type's
// abbreviation. Without a local record, the UTC conversion.
VOID local_seconds_to_tm(INT32 time, struct tm* result);
VOID utc_seconds_to_tm(INT32 time, struct tm* result);

// Adds delta; 1 when the true sum leaves the signed 32-bit range (the stored
// value is then of no further use).
INT32 add_overflows(INT32* value, INT32 delta);
// Brings *unit into 0..base-1 and carries whole multiples into *larger; 1 on
// overflow of *larger.
INT32 carry_into(INT32* larger, INT32* unit, INT32 base);
// 0 when year through second agree; else -1 or 1, the sign of a - b in the
// first field that differs.
INT32 tm_compare(const struct tm* a, const struct tm* b);

// Whether find_time_once carries seconds outside 0..59 into the minutes before
// the search, or adds them to the instant found.
enum class seconds_mode : INT32 { as_given, folded };

// One attempt to find the time value of record read as local time, in four
// steps: normalise the fields, search the instant, move it to the wanted type,
// write the record back. The value with *ok 1 (record rewritten in normalised
// form), or -1 with *ok 0 and the record untouched.
INT32 find_time_once(struct tm* record, INT32* ok, seconds_mode seconds);
INT32 find_time(struct tm* record, INT32* ok);
// mktime without tzset.
INT32 resolve_local_time(struct tm* record);

}  // namespace rt

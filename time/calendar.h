// Conversions between time values and broken-down calendar time, in UTC or in
// the local zone of the record that tzset built.
#pragma once

#include "libc/include/time.h"
#include "uefi/types.h"

namespace rt {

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

// Conversions between time values and broken-down calendar time, in UTC or in
// the local zone of the record that tzset built.
#pragma once

#include "libc/include/time.h"
#include "uefi/types.h"

namespace rt {

// Fills tm_year through tm_isdst with the calendar time of Time + Offset
// (seconds east of UTC); tm_isdst becomes 0.
VOID seconds_to_tm(INT32 Time, INT32 Offset, struct tm* Result);
// Local time: also sets tm_isdst and points tzname[tm_isdst] at the type's
// abbreviation. Without a local record, the UTC conversion.
VOID local_seconds_to_tm(INT32 Time, struct tm* Result);
VOID utc_seconds_to_tm(INT32 Time, struct tm* Result);

// Adds Delta; 1 when the true sum leaves the signed 32-bit range (the stored
// value is then of no further use).
INT32 add_overflows(INT32* Value, INT32 Delta);
// Brings *Unit into 0..Base-1 and carries whole multiples into *Larger; 1 on
// overflow of *Larger.
INT32 carry_into(INT32* Larger, INT32* Unit, INT32 Base);
// 0 when year through second agree; else a value with the sign of A - B in the
// first field that differs.
INT32 tm_compare(const struct tm* A, const struct tm* B);

// One attempt to find the time value of Record read as local time: the value
// with *Ok 1 (Record rewritten in normalised form), or -1 with *Ok 0.
INT32 find_time_once(struct tm* Record, INT32* Ok, INT32 FoldSeconds);
INT32 find_time(struct tm* Record, INT32* Ok);
// mktime without tzset.
INT32 resolve_local_time(struct tm* Record);

}  // namespace rt

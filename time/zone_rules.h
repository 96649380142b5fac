// The time-zone record, the grammar of a POSIX-style "TZ" setting that builds
// it, and the calendar tables that the conversions share (time/zone_rules.cpp).
// The record of the local zone and tzset are in time/local_zone.h.
#pragma once

#include "time/calendar.h"
#include "uefi/types.h"

namespace rt {

inline constexpr INT32 ZoneMaxTransitions = 370;
inline constexpr INT32 ZoneMaxTypes = 256;
inline constexpr INT32 ZoneMaxAbbrevChars = 512;
// Two transitions for each year from 1970 through 2037.
inline constexpr INT32 ZoneFirstYear = 1970;
inline constexpr INT32 ZoneLastYear = 2037;
inline constexpr INT32 ZoneRuleTransitions = 2 * (ZoneLastYear - ZoneFirstYear + 1);

struct local_time_type {
  INT32 utc_offset;  // seconds east of UTC
  INT32 is_dst;      // 1: daylight saving; also the index into tzname
  INT32 abbrev_index;
};

struct zone_rules {
  INT32 transition_count;
  INT32 type_count;
  INT32 abbrev_length;
  INT32 transition_times[ZoneMaxTransitions];  // ascending, seconds since the epoch
  UINT8 transition_types[ZoneMaxTransitions];
  local_time_type time_types[ZoneMaxTypes];
  CHAR8 abbrev_chars[ZoneMaxAbbrevChars];
};

enum class rule_kind : INT32 {
  julian_day_no_leap,  // Jn: 1..365, February 29 never counted
  zero_based_day,      // n: 0..365, February 29 counted
  month_week_day,      // Mm.w.d
};

struct transition_rule {
  rule_kind kind;
  INT32 day;
  INT32 week;  // 1..5, where 5 is the last such weekday of the month
  INT32 month;
  INT32 time_of_day;  // seconds after local midnight
};

extern constinit const UINT8 days_in_month[2][12];
extern constinit const UINT16 days_in_year[2];

// Remainders truncate toward zero, so negative years take the same test.
constexpr INT32 is_leap_year(INT32 year) {
  return (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) ? 1 : 0;
}

// Scanners of the setting's grammar: each returns the position behind what it
// read, or null.
const CHAR8* scan_zone_name(const CHAR8* position);
const CHAR8* scan_bounded_number(const CHAR8* position, INT32* value, INT32 min, INT32 max);
const CHAR8* scan_clock_time(const CHAR8* position, INT32* seconds);
const CHAR8* scan_signed_offset(const CHAR8* position, INT32* seconds);
const CHAR8* scan_rule_date(const CHAR8* position, transition_rule* rule);

// The instant at which rule takes effect in year, read on a clock that is
// offset_west seconds behind UTC; year_start is 1 January 00:00:00 UTC of year.
INT32 rule_transition_time(INT32 year_start, INT32 year, const transition_rule* rule,
                           INT32 offset_west);

// How parse_zone_spec reads its text: as the grammar of a "TZ" value, or as
// the name of a zone of standard time only, with offset 0 ("GMT").
enum class zone_spec_mode : INT32 { rules, fixed_name };

// 0 on success, -1 on failure (the record may then be partly rewritten).
INT32 parse_zone_spec(const CHAR8* text, zone_rules* zone, zone_spec_mode mode);

// Rebuilds the conversions' search index for zone. The parser calls it on every
// record it writes; any other writer of a record must call it afterwards, since
// the fast searches trust the index while it names the record.
VOID index_zone_rules(const zone_rules* zone);

}  // namespace rt

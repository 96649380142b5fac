// The grammar of a "TZ" setting and the record it builds: pure functions of the
// text, with no firmware, shell or runtime state behind them (the stateful
// tzset is in time/local_zone.cpp).
#include "time/zone_rules.h"

#include "base/base.h"
#include "time/civil.h"

namespace rt {

// The first index is the result of is_leap_year, which must therefore be 0 or 1; months count from
// 0.
constinit const UINT8 days_in_month[2][12] = {
    {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
};
constinit const UINT16 days_in_year[2] = {365, 366};

namespace {

constexpr INT32 SecondsPerDay = 86400;
constexpr INT32 SecondsPerHour = 3600;
// Begins with the comma that explicit rules have, so parse_rules can point its cursor here and go
// on by the same path.
constexpr CHAR8 DefaultRules[] = ",M4.1.0,M10.5.0";
// A clock time's hours, then minutes and seconds, each after a colon: the
// largest value and the seconds of one.
constexpr INT32 ClockPartLargest[3] = {24 * 7 - 1, 59, 60};
constexpr INT32 ClockPartSeconds[3] = {SecondsPerHour, 60, 1};

bool is_digit(CHAR8 character) { return character >= '0' && character <= '9'; }

INT32 span_length(const CHAR8* start, const CHAR8* end) { return INT32(end - start); }

// Writes the names behind each other, each terminated; fails when they do not fit.
INT32 store_abbreviations(zone_rules* zone, const CHAR8* standard_text, INT32 standard_length,
                          const CHAR8* daylight_text, INT32 daylight_length) {
  // Each length gains one for its terminator, so EST and EDT need 8 bytes. No name is written when
  // the total is too large.
  INT32 total = standard_length + 1;
  if (daylight_text != nullptr) total += daylight_length + 1;
  if (total > ZoneMaxAbbrevChars) return -1;
  zone->abbrev_length = total;
  CopyBounded8(zone->abbrev_chars, standard_text, UINTN(standard_length));
  zone->abbrev_chars[standard_length] = 0;
  if (daylight_text != nullptr) {
    // Must stay the same place as the abbrev_index that parse_rules gives the daylight type: 4
    // after EST.
    CHAR8* second = zone->abbrev_chars + standard_length + 1;
    CopyBounded8(second, daylight_text, UINTN(daylight_length));
    second[daylight_length] = 0;
  }
  return 0;
}

// Out of line: both kinds of standard-only record start here.
[[gnu::noinline]] VOID set_standard_only(zone_rules* zone, INT32 utc_offset) {
  zone->transition_count = 0;
  zone->type_count = 1;
  zone->time_types[0] = {utc_offset, 0, 0};
}

// Adds two transitions a year, the earlier first, because the index is built only over ascending
// times. Type 0 is daylight time and type 1 standard time, matching the order in which parse_rules
// stores them. The start is read on the standard clock and the end on the daylight clock, since
// those are in force just before each change.
VOID build_transitions(zone_rules* zone, const transition_rule* start, const transition_rule* end,
                       INT32 standard_west, INT32 daylight_west) {
  INT32 year_start = 0;
  INT32 count = 0;
  for (INT32 year = ZoneFirstYear; year <= ZoneLastYear; ++year) {
    const INT32 begins = rule_transition_time(year_start, year, start, standard_west);
    const INT32 ends = rule_transition_time(year_start, year, end, daylight_west);
    // Daylight saving across the new year (southern hemisphere) ends first.
    if (begins > ends) {
      zone->transition_times[count] = ends;
      zone->transition_types[count++] = 1;
      zone->transition_times[count] = begins;
      zone->transition_types[count++] = 0;
    } else {
      zone->transition_times[count] = begins;
      zone->transition_types[count++] = 0;
      zone->transition_times[count] = ends;
      zone->transition_types[count++] = 1;
    }
    year_start += days_in_year[is_leap_year(year)] * SecondsPerDay;
  }
  zone->transition_count = count;
}

// Reads name, offset, optional daylight name and offset, then two dates, and returns -1 at the
// first part that does not fit. EST5EDT gives type 0 at -14400 and type 1 at -18000 seconds, with
// the default dates. Names that are too long are noticed last, when types and transitions are
// already rewritten, so after -1 the caller has to load another setting.
INT32 parse_rules(const CHAR8* text, zone_rules* zone) {
  const CHAR8* standard_name = text;
  const CHAR8* cursor = scan_zone_name(text);
  const INT32 standard_length = span_length(standard_name, cursor);
  if (standard_length < 3 || *cursor == 0) return -1;

  INT32 standard_west = 0;
  cursor = scan_signed_offset(cursor, &standard_west);
  if (cursor == nullptr) return -1;
  if (*cursor == 0) {
    set_standard_only(zone, -standard_west);
    return store_abbreviations(zone, standard_name, standard_length, nullptr, 0);
  }

  const CHAR8* daylight_name = cursor;
  cursor = scan_zone_name(cursor);
  const INT32 daylight_length = span_length(daylight_name, cursor);
  if (daylight_length < 3) return -1;

  // West of UTC counts positive, so a clock one hour ahead has the smaller value: 18000 becomes
  // 14400.
  INT32 daylight_west = standard_west - SecondsPerHour;
  if (*cursor != 0 && *cursor != ',' && *cursor != ';') {
    cursor = scan_signed_offset(cursor, &daylight_west);
    if (cursor == nullptr) return -1;
  }
  if (*cursor == 0) cursor = DefaultRules;

  transition_rule start = {};
  transition_rule end = {};
  if (*cursor != ',' && *cursor != ';') return -1;
  cursor = scan_rule_date(cursor + 1, &start);
  if (cursor == nullptr || *cursor != ',') return -1;
  cursor = scan_rule_date(cursor + 1, &end);
  if (cursor == nullptr || *cursor != 0) return -1;

  zone->type_count = 2;
  zone->time_types[0] = {-daylight_west, 1, standard_length + 1};
  zone->time_types[1] = {-standard_west, 0, 0};
  build_transitions(zone, &start, &end, standard_west, daylight_west);
  return store_abbreviations(zone, standard_name, standard_length, daylight_name, daylight_length);
}

}  // namespace

const CHAR8* scan_zone_name(const CHAR8* position) {
  while (*position != 0 && !is_digit(*position) && *position != ',' && *position != '-' &&
         *position != '+') {
    ++position;
  }
  return position;
}

// Passes a null position on, so that scans can be chained and checked once. Testing the maximum
// after each digit keeps a long run of digits from overflowing, and *value is written only on
// success.
const CHAR8* scan_bounded_number(const CHAR8* position, INT32* value, INT32 min, INT32 max) {
  if (position == nullptr || !is_digit(*position)) return nullptr;
  INT32 number = 0;
  while (is_digit(*position)) {
    number = number * 10 + (*position - '0');
    if (number > max) return nullptr;
    ++position;
  }
  if (number < min) return nullptr;
  *value = number;
  return position;
}

// The loop's step skips the colon, so 2:30:15 gives 7200 + 1800 + 15 = 9015. A digit must follow
// each colon taken, and a colon after the seconds is left to the caller.
const CHAR8* scan_clock_time(const CHAR8* position, INT32* seconds) {
  INT32 total = 0;
  for (INT32 part = 0;; ++position) {
    INT32 value = 0;
    position = scan_bounded_number(position, &value, 0, ClockPartLargest[part]);
    if (position == nullptr) return nullptr;
    total += value * ClockPartSeconds[part];
    if (++part == 3 || *position != ':') break;
  }
  *seconds = total;
  return position;
}

const CHAR8* scan_signed_offset(const CHAR8* position, INT32* seconds) {
  bool negative = false;
  if (*position == '-') {
    negative = true;
    ++position;
  } else if (*position == '+') {
    ++position;
  }
  INT32 magnitude = 0;
  position = scan_clock_time(position, &magnitude);
  if (position == nullptr) return nullptr;
  *seconds = negative ? -magnitude : magnitude;
  return position;
}

const CHAR8* scan_rule_date(const CHAR8* position, transition_rule* rule) {
  if (*position == 'J') {
    rule->kind = rule_kind::julian_day_no_leap;
    position = scan_bounded_number(position + 1, &rule->day, 1, 365);
  } else if (*position == 'M') {
    rule->kind = rule_kind::month_week_day;
    position = scan_bounded_number(position + 1, &rule->month, 1, 12);
    if (position == nullptr || *position != '.') return nullptr;
    position = scan_bounded_number(position + 1, &rule->week, 1, 5);
    if (position == nullptr || *position != '.') return nullptr;
    position = scan_bounded_number(position + 1, &rule->day, 0, 6);
  } else if (is_digit(*position)) {
    rule->kind = rule_kind::zero_based_day;
    // Counts 29 February, unlike the J form: day 59 is 29 February in a leap year and 1 March in
    // others.
    position = scan_bounded_number(position, &rule->day, 0, 365);
  } else {
    return nullptr;
  }
  if (position == nullptr) return nullptr;
  if (*position == '/') return scan_clock_time(position + 1, &rule->time_of_day);
  rule->time_of_day = 2 * SecondsPerHour;
  return position;
}

INT32 rule_transition_time(INT32 year_start, INT32 year, const transition_rule* rule,
                           INT32 offset_west) {
  const INT32 leap = is_leap_year(year);
  INT32 value = year_start;
  switch (rule->kind) {
    case rule_kind::julian_day_no_leap:
      value += (rule->day - 1) * SecondsPerDay;
      // Day 60 means 1 March in every year, so a leap year needs one day more from there on.
      if (leap != 0 && rule->day >= 60) value += SecondsPerDay;
      break;
    case rule_kind::zero_based_day:
      value += rule->day * SecondsPerDay;
      break;
    case rule_kind::month_week_day: {
      // The first of the month and its weekday, 0 = Sunday (1 March of year 0
      // was a Wednesday). The years of the table lie within the civil range.
      const INT32 first = days_from_civil(year, rule->month - 1, 1);
      value += (first - days_from_civil(year, 0, 1)) * SecondsPerDay;
      const INT32 first_weekday = INT32((UINT32(first + CivilDaysFromMarch0To1970) + 3) % 7);
      // Days from the first of the month to the first wanted weekday. For M10.5.0 in 2024 the
      // first is a Tuesday: 0 - 2 + 7 = 5, week 5 makes it 33, and the loop takes off 7, leaving
      // 26, the 27th.
      INT32 day = rule->day - first_weekday;
      if (day < 0) day += 7;
      // Week 5 is the last such weekday of the month.
      day += 7 * (rule->week - 1);
      while (day >= days_in_month[leap][rule->month - 1]) day -= 7;
      value += day * SecondsPerDay;
      break;
    }
  }
  // The rule's time is a local clock reading; adding the offset west turns it into UTC, so 02:00
  // at 18000 west is 07:00.
  return value + rule->time_of_day + offset_west;
}

INT32 parse_zone_spec(const CHAR8* text, zone_rules* zone, zone_spec_mode mode) {
  INT32 result;
  if (mode == zone_spec_mode::fixed_name) {
    set_standard_only(zone, 0);
    result = store_abbreviations(zone, text, INT32(StrLen8(text)), nullptr, 0);
  } else {
    result = parse_rules(text, zone);
  }
  // Runs after a failed parse too, since the record may have changed by then. zone_index_usable
  // compares only the pointer and the counts, so without this call a new zone with equal counts
  // would be answered from the old buckets.
  index_zone_rules(zone);
  return result;
}

}  // namespace rt

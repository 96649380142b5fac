#include "time/calendar.h"

#include "time/civil.h"
#include "time/local_zone.h"
#include "time/zone_index.h"

namespace rt {

namespace {

constexpr INT32 SecondsPerDay = 86400;
constexpr INT32 DaysPer400Years = CivilDaysPer400Years;

// Days from 1 January to the first of month (0..11).
constexpr INT32 days_before_month(INT32 month, INT32 leap) {
  return month < 2 ? month * 31 : (153 * (month - 2) + 2) / 5 + 59 + leap;
}
static_assert(days_before_month(11, 1) == 335 && days_before_month(2, 0) == 59);

bool fits_int32(INT64 value) {
  return value >= INT64(INT32(0x80000000u)) && value <= INT64(0x7FFFFFFF);
}

INT32 year_length(INT32 year) { return days_in_year[is_leap_year(year)]; }

INT32 month_length(INT32 year, INT32 month) { return days_in_month[is_leap_year(year)][month]; }

// year + delta with two's-complement wrap: only the leap flag of the result is
// used, and the one year past the top (2^31) has the flag of the wrapped one.
INT32 wrapped_year(INT32 year, INT32 delta) { return INT32(UINT32(year) + UINT32(delta)); }

INT32 civil_days_of(const struct tm* record, INT32 year) {
  return days_from_civil(year, record->tm_mon, record->tm_mday);
}

// Local seconds since the epoch of a calendar-valid record (month 0..11, day
// within its month, hour, minute and second within their ranges) in year.
// Years beyond those that any probe can show (any 32-bit instant moved by any
// 32-bit offset) map to values beyond every probe, which keeps the order that
// the field-by-field comparison gives; *days is then left as it was.
INT64 local_seconds_of(const struct tm* record, INT32 year, INT32* days) {
  constexpr INT64 Beyond = INT64(1) << 40;
  if (year < CivilFirstYear) return -Beyond;
  if (year > CivilLastYear) return Beyond;
  *days = civil_days_of(record, year);
  return INT64(*days) * SecondsPerDay + record->tm_hour * 3600 + record->tm_min * 60 +
         record->tm_sec;
}

// The bisection over the whole 32-bit range with local_seconds_to_tm as its
// oracle. Starts at 0 and steps by 2^30 down to 1, then once more by -1: at
// most 33 probes.
bool bisect_by_probes(const struct tm* wanted, INT32* found, INT32* probe_is_dst) {
  INT32 time = 0;
  INT32 bits = 31;
  struct tm probe;  // every field that is read, the conversion writes
  for (;;) {
    local_seconds_to_tm(time, &probe);
    const INT32 order = tm_compare(&probe, wanted);
    if (order == 0) break;
    if (bits < 0) return false;
    --bits;
    if (bits < 0) {
      time -= 1;
    } else {
      time += order > 0 ? -(INT32(1) << bits) : (INT32(1) << bits);
    }
  }
  *found = time;
  *probe_is_dst = probe.tm_isdst;
  return true;
}

// Whether the same bisection can run on local seconds alone. The probes of the
// other form also write tzname, so this form is used only when every write
// would store what tzname already holds.
bool can_bisect_by_seconds(const zone_rules* zone) {
  if (zone == nullptr) return true;
  if (!zone_index_usable(zone) || zone_index.reachable_count == 0) return false;
  for (INT32 index = 0; index < zone_index.reachable_count; ++index) {
    const local_time_type& type = zone->time_types[zone_index.reachable[index]];
    if (type.is_dst != 0 && type.is_dst != 1) return false;
    if (tzname[type.is_dst] != zone->abbrev_chars + type.abbrev_index) return false;
  }
  return true;
}

// The outcome of the bisection, found from local seconds alone where its
// answer is plain.
enum class search_outcome { found, fails, by_probes };

// The same bisection's answer, without its probes: each probe would compare
// the local seconds of the probe instant with those of wanted, which orders
// exactly as the field-by-field comparison since both records are
// calendar-valid.
//
// Only the instants in [low, high] can carry wanted's clock time under some
// type. When at most one transition falls in there, with type before in
// effect up to it and after from it on, the probe order changes sign at most
// once unless both types show the clock time (the repeated hour): the search
// is then a plain binary search and ends on the one instant that matches, or
// fails. In the repeated hour, and with more transitions in the interval, the
// path of the probes decides: those few cases are left to the probes.
search_outcome bisect_by_seconds(const zone_rules* zone, INT64 target, INT32* found,
                                 INT32* probe_is_dst) {
  constexpr INT64 Lowest = INT64(INT32(0x80000000u));
  constexpr INT64 Highest = INT64(0x7FFFFFFF);
  if (zone == nullptr) {
    if (target < Lowest || target > Highest) return search_outcome::fails;
    *found = INT32(target);
    *probe_is_dst = 0;
    return search_outcome::found;
  }
  const INT64 low = target - zone_index.max_offset;   // below: probe seconds < target
  const INT64 high = target - zone_index.min_offset;  // above: probe seconds > target
  if (high < Lowest || low > Highest) return search_outcome::fails;

  // The types at low and behind the next transition.
  const INT32 from = INT32(low > Lowest ? low : Lowest);
  INT32 next = zone_index.bucket_first[zone_bucket_of(from)];
  const INT32 count = zone->transition_count;
  while (next < count && zone->transition_times[next] <= from) ++next;
  const INT32 before = next == 0 ? zone_index.default_type : zone->transition_types[next - 1];
  INT32 after = before;
  INT64 change = Highest + 1;  // no transition: before throughout
  if (next < count) {
    change = zone->transition_times[next];
    after = zone->transition_types[next];
    if (next + 1 < count && zone->transition_times[next + 1] <= high)
      return search_outcome::by_probes;
  }
  const INT64 match_before = target - zone->time_types[before].utc_offset;
  const INT64 match_after = target - zone->time_types[after].utc_offset;
  const bool hits_before = match_before < change;
  const bool hits_after = match_after >= change;
  if (hits_before && hits_after) return search_outcome::by_probes;

  const INT64 match = hits_before ? match_before : match_after;
  if ((!hits_before && !hits_after) || match < Lowest || match > Highest)
    return search_outcome::fails;
  *found = INT32(match);
  *probe_is_dst = zone->time_types[hits_before ? before : after].is_dst;
  return search_outcome::found;
}

}  // namespace

namespace {

// seconds_to_tm with tm_isdst is_dst, so that the local conversion ends in it.
VOID convert_seconds(INT32 time, INT32 offset, INT32 is_dst, struct tm* result) {
  // The day and second of time + offset, whose sum may leave 32 bits: time's
  // own day and second, then the offset's. An offset of less than a day, as
  // every zone's is, needs no division.
  INT32 days = time / SecondsPerDay;
  INT32 rest = time % SecondsPerDay;
  if (rest < 0) {
    rest += SecondsPerDay;
    --days;
  }
  if (offset > -SecondsPerDay && offset < SecondsPerDay) {
    rest += offset;
  } else {
    days += offset / SecondsPerDay;
    rest += offset % SecondsPerDay;
  }
  // rest is now above -1 day and below 2 days.
  if (rest < 0) {
    rest += SecondsPerDay;
    --days;
  } else if (rest >= SecondsPerDay) {
    rest -= SecondsPerDay;
    ++days;
  }
  const UINT32 minutes = UINT32(rest) / 60;
  const UINT32 hours = UINT32(rest) / 3600;
  result->tm_hour = INT32(hours);
  result->tm_min = INT32(minutes - 60 * hours);
  result->tm_sec = INT32(UINT32(rest) - 60 * minutes);
  // 1 March of year 0 was a Wednesday.
  result->tm_wday = INT32((UINT32(days + CivilDaysFromMarch0To1970) + 3) % 7);

  const civil_date date = civil_from_days(days);
  result->tm_year = date.year - 1900;
  result->tm_mon = date.month;
  result->tm_mday = date.day;
  result->tm_yday = date.year_day;
  result->tm_isdst = is_dst;
}

}  // namespace

VOID seconds_to_tm(INT32 time, INT32 offset, struct tm* result) {
  convert_seconds(time, offset, 0, result);
}

VOID utc_seconds_to_tm(INT32 time, struct tm* result) { seconds_to_tm(time, 0, result); }

VOID local_seconds_to_tm(INT32 time, struct tm* result) {
  const zone_rules* zone = local_zone;
  if (zone == nullptr) {
    utc_seconds_to_tm(time, result);
    return;
  }
  const local_time_type& type = zone->time_types[zone_type_at(zone, time)];
  tzname[type.is_dst] = zone->abbrev_chars + type.abbrev_index;
  convert_seconds(time, type.utc_offset, type.is_dst, result);
}

INT32 add_overflows(INT32* value, INT32 delta) {
  const INT32 old = *value;
  const INT32 sum = INT32(UINT32(old) + UINT32(delta));
  *value = sum;
  return (delta >= 0 ? sum < old : sum >= old) ? 1 : 0;
}

INT32 carry_into(INT32* larger, INT32* unit, INT32 base) {
  // A unit within its range carries nothing: most records are normal already.
  if (UINT32(*unit) < UINT32(base)) return 0;
  // A floor division that cannot overflow.
  const INT32 carry = *unit >= 0 ? *unit / base : -1 - (-1 - *unit) / base;
  // The remainder lies in 0..base-1; the product alone may leave the range.
  *unit = INT32(UINT32(*unit) - UINT32(carry) * UINT32(base));
  return add_overflows(larger, carry);
}

INT32 tm_compare(const struct tm* a, const struct tm* b) {
  const INT32 first[6] = {a->tm_year, a->tm_mon, a->tm_mday, a->tm_hour, a->tm_min, a->tm_sec};
  const INT32 second[6] = {b->tm_year, b->tm_mon, b->tm_mday, b->tm_hour, b->tm_min, b->tm_sec};
  for (INT32 field = 0; field < 6; ++field) {
    if (first[field] != second[field]) return first[field] < second[field] ? -1 : 1;
  }
  return 0;
}

namespace {

// A record on its way through find_time_once: the working copy, normalised,
// and what each step found. The caller's record is written only at the end.
struct local_search {
  struct tm work;
  INT32 year;          // work.tm_year + 1900
  INT32 days;          // of work's date since the epoch, when found by seconds
  INT32 saved;         // seconds added to the instant after the search
  INT32 time;          // the instant found
  INT32 probe_is_dst;  // the type of that instant
  bool by_seconds;     // found from local seconds alone
  bool shifted;        // moved to the wanted type after the search
};

// Minutes, hours and months into their ranges (seconds too when asked to fold
// them), carrying into the next larger unit; then the full year.
bool carry_units(struct tm* work, seconds_mode seconds, INT32* year) {
  if (seconds == seconds_mode::folded && carry_into(&work->tm_min, &work->tm_sec, 60) != 0) {
    return false;
  }
  if (carry_into(&work->tm_hour, &work->tm_min, 60) != 0 ||
      carry_into(&work->tm_mday, &work->tm_hour, 24) != 0 ||
      carry_into(&work->tm_year, &work->tm_mon, 12) != 0) {
    return false;
  }
  *year = work->tm_year;
  return add_overflows(year, 1900) == 0;
}

// The day of the month into its month, moving the year and month with it.
bool normalise_date(struct tm* work, INT32* year) {
  // The year whose February lies in the span that a day carry crosses.
  const INT32 february_year = work->tm_mon > 1 ? 1 : 0;
  // Every 400 consecutive years hold the same number of days, so whole cycles
  // are taken at once, down to less than one before the year or to one after
  // it; the year-by-year steps below would reach the same values, and fail on
  // the same overflow.
  if (work->tm_mday <= -DaysPer400Years || work->tm_mday > 366 + DaysPer400Years) {
    const INT32 cycles = work->tm_mday < 0
                             ? -INT32((0u - UINT32(work->tm_mday)) / UINT32(DaysPer400Years))
                             : (work->tm_mday - 367) / DaysPer400Years;
    if (!fits_int32(INT64(*year) + INT64(cycles) * 400)) return false;
    *year += cycles * 400;
    work->tm_mday -= cycles * DaysPer400Years;
  }
  while (work->tm_mday <= 0) {
    if (add_overflows(year, -1) != 0) return false;
    work->tm_mday += year_length(wrapped_year(*year, february_year));
  }
  while (work->tm_mday > 366) {
    work->tm_mday -= year_length(wrapped_year(*year, february_year));
    if (add_overflows(year, 1) != 0) return false;
  }
  // Every month has 28 days: the leap test only past them.
  while (work->tm_mday > 28) {
    const INT32 length = month_length(*year, work->tm_mon);
    if (work->tm_mday <= length) break;
    work->tm_mday -= length;
    if (++work->tm_mon == 12) {
      work->tm_mon = 0;
      if (add_overflows(year, 1) != 0) return false;
    }
  }
  work->tm_year = *year;
  return add_overflows(&work->tm_year, -1900) == 0;
}

// Seconds outside 0..59 are added after the search. Before 1970 the search
// finds hh:mm:59 and the rest is counted from there, so that a negative total
// still reaches the earliest instants.
bool set_seconds_aside(local_search* search) {
  struct tm* work = &search->work;
  search->saved = 0;
  if (work->tm_sec >= 0 && work->tm_sec <= 59) return true;
  search->saved = work->tm_sec;
  if (search->year >= 1970) {
    work->tm_sec = 0;
    return true;
  }
  work->tm_sec = 59;
  return add_overflows(&search->saved, -59) == 0;
}

// The instant whose local clock shows the working copy's fields: from local
// seconds alone where that answer is plain, else by the probes.
bool search_instant(local_search* search) {
  const zone_rules* zone = local_zone;
  const search_outcome outcome =
      can_bisect_by_seconds(zone)
          ? bisect_by_seconds(zone, local_seconds_of(&search->work, search->year, &search->days),
                              &search->time, &search->probe_is_dst)
          : search_outcome::by_probes;
  search->by_seconds = outcome != search_outcome::by_probes;
  if (outcome == search_outcome::fails) return false;
  if (search->by_seconds) return true;
  return bisect_by_probes(&search->work, &search->time, &search->probe_is_dst);
}

// The clock time exists, but under another type than the one asked for: try
// the instants that show it under the wanted one.
bool shift_to_wanted_type(local_search* search) {
  const struct tm* work = &search->work;
  search->shifted = false;
  if (work->tm_isdst < 0 || work->tm_isdst == search->probe_is_dst) return true;
  const zone_rules* zone = local_zone;
  if (zone == nullptr) return false;
  struct tm probe;  // every field that is read, the conversion writes
  const INT32 types = zone->type_count > ZoneMaxTypes ? ZoneMaxTypes : zone->type_count;
  for (INT32 wanted = types - 1; wanted >= 0; --wanted) {
    if (zone->time_types[wanted].is_dst != work->tm_isdst) continue;
    for (INT32 other = types - 1; other >= 0; --other) {
      if (zone->time_types[other].is_dst == work->tm_isdst) continue;
      const INT64 candidate = INT64(search->time) + zone->time_types[other].utc_offset -
                              zone->time_types[wanted].utc_offset;
      if (!fits_int32(candidate)) continue;  // no 32-bit instant there
      local_seconds_to_tm(INT32(candidate), &probe);
      if (tm_compare(&probe, work) == 0 && probe.tm_isdst == work->tm_isdst) {
        search->time = INT32(candidate);
        search->shifted = true;
        return true;
      }
    }
  }
  return false;
}

// The caller's record, rewritten in normalised form.
VOID write_back(struct tm* record, const local_search& search) {
  if (!search.by_seconds || search.saved != 0 || search.shifted) {
    local_seconds_to_tm(search.time, record);
    return;
  }
  // The instant shows the working copy's clock time under a type whose name
  // tzname already holds: the conversion would give these very fields.
  const struct tm& work = search.work;
  record->tm_year = work.tm_year;
  record->tm_mon = work.tm_mon;
  record->tm_mday = work.tm_mday;
  record->tm_hour = work.tm_hour;
  record->tm_min = work.tm_min;
  record->tm_sec = work.tm_sec;
  // 1 March of year 0 was a Wednesday.
  record->tm_wday = INT32((UINT32(search.days + CivilDaysFromMarch0To1970) + 3) % 7);
  // The year of a 32-bit instant lies within 1901 to 2099, where every fourth
  // year is a leap year.
  const INT32 leap = (search.year & 3) == 0 ? 1 : 0;
  record->tm_yday = days_before_month(work.tm_mon, leap) + work.tm_mday - 1;
  record->tm_isdst = search.probe_is_dst;
}

}  // namespace

INT32 find_time_once(struct tm* record, INT32* ok, seconds_mode seconds) {
  *ok = 0;
  local_search search = {};
  search.work = *record;
  if (!carry_units(&search.work, seconds, &search.year) ||
      !normalise_date(&search.work, &search.year) || !set_seconds_aside(&search) ||
      !search_instant(&search) || !shift_to_wanted_type(&search) ||
      add_overflows(&search.time, search.saved) != 0) {
    return -1;
  }
  write_back(record, search);
  *ok = 1;
  return search.time;
}

INT32 find_time(struct tm* record, INT32* ok) {
  const INT32 time = find_time_once(record, ok, seconds_mode::as_given);
  if (*ok != 0) return time;
  *ok = 0;
  return find_time_once(record, ok, seconds_mode::folded);
}

namespace {

// A time stated in the other type: the same instant's clock shifted by the
// difference of the offsets. Out of line, so that the search that mostly
// succeeds needs no frame for the lists.
__attribute__((noinline)) INT32 find_time_in_other_type(struct tm* record) {
  const zone_rules* zone = local_zone;
  if (zone == nullptr) return -1;

  // The types of the table, each once, in the order of their last occurrence.
  UINT8 seen[ZoneMaxTypes] = {};
  UINT8 listed[ZoneMaxTypes];
  INT32 listed_count = 0;
  for (INT32 index = zone->transition_count - 1; index >= 0; --index) {
    const UINT8 type = zone->transition_types[index];
    if (seen[type] != 0) continue;
    seen[type] = 1;
    listed[listed_count++] = type;
  }

  INT32 ok = 0;
  for (INT32 same = 0; same < listed_count; ++same) {
    const local_time_type& same_type = zone->time_types[listed[same]];
    if (same_type.is_dst != record->tm_isdst) continue;
    for (INT32 other = 0; other < listed_count; ++other) {
      const local_time_type& other_type = zone->time_types[listed[other]];
      if (other_type.is_dst == record->tm_isdst) continue;
      const INT64 seconds = INT64(record->tm_sec) + other_type.utc_offset - same_type.utc_offset;
      if (!fits_int32(seconds)) continue;  // no such record to search for
      const INT32 saved_seconds = record->tm_sec;
      record->tm_sec = INT32(seconds);
      record->tm_isdst = record->tm_isdst == 0 ? 1 : 0;
      const INT32 time = find_time(record, &ok);
      if (ok != 0) return time;
      record->tm_sec = saved_seconds;
      record->tm_isdst = record->tm_isdst == 0 ? 1 : 0;
    }
  }
  return -1;
}

}  // namespace

INT32 resolve_local_time(struct tm* record) {
  if (record->tm_isdst > 1) record->tm_isdst = 1;
  INT32 ok = 0;
  const INT32 time = find_time(record, &ok);
  if (ok != 0 || record->tm_isdst < 0) return time;
  return find_time_in_other_type(record);
}

time_t mktime(struct tm* time) {
  tzset();
  return resolve_local_time(time);
}

}  // namespace rt

/*
 * Expands a format string into a bounded buffer. After tzset, format_into copies plain characters
 * and passes each conversion to convert, which tries the composites, then names and fixed texts,
 * then numeric fields and week numbers. Composites go back through format_into. Output passes
 * through one text_sink, whose full flag ends the loop and turns the result into 0. Fields are
 * taken from the record as given, without normalising, while zone name and offset come from the
 * state tzset left.
 */
#include "time/strftime.h"

#include "time/local_zone.h"
#include "time/zone_rules.h"

namespace rt {

namespace {

constexpr const char* WeekdayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                        "Thursday", "Friday", "Saturday"};
constexpr const char* MonthNames[] = {"January", "February", "March",     "April",
                                      "May",     "June",     "July",      "August",
                                      "September", "October", "November", "December"};

// The output so far; full once a byte did not fit before the terminator.
struct text_sink {
  char* buffer;
  size_t capacity;
  size_t length;
  bool full;

  void put(char c) {
    // Keeps one byte back for the terminator: a capacity of 4 takes three characters. Length stops
    // growing here, so later calls fail as well.
    if (length + 1 >= capacity) {
      full = true;
      return;
    }
    buffer[length++] = c;
  }
  void put_text(const char* text, size_t limit) {
    for (size_t index = 0; index < limit && text[index] != 0; ++index) put(text[index]);
  }
  // value in decimal, at least width digits, padded with pad.
  void put_number(INT64 value, INT32 width, char pad) {
    char digits[24];
    INT32 count = 0;
    // Negating in unsigned arithmetic is defined even for the lowest INT64, whose magnitude has no
    // signed form.
    UINT64 magnitude = value < 0 ? 0 - UINT64(value) : UINT64(value);
    do {
      digits[count++] = char('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    // A zero-padded sign goes before the padding and uses up one column; a space-padded one stays
    // next to the digits. At width 4, -5 gives "-005" or two spaces and "-5". The digits are
    // stored last first, so the sign is appended here and comes out ahead of them.
    if (value < 0) {
      if (pad == '0') put('-'), --width;
      else digits[count++] = '-';
    }
    for (INT32 fill = count; fill < width; ++fill) put(pad);
    while (count > 0) put(digits[--count]);
  }
};

const char* weekday_name(const struct tm* time) {
  return UINT32(time->tm_wday) < 7 ? WeekdayNames[time->tm_wday] : "?";
}

const char* month_name(const struct tm* time) {
  return UINT32(time->tm_mon) < 12 ? MonthNames[time->tm_mon] : "?";
}

INT64 full_year(const struct tm* time) { return INT64(time->tm_year) + 1900; }

INT64 floor_div(INT64 value, INT64 divisor) {
  // Rounds down for a positive divisor, where plain division would round towards zero: year -1
  // gives century -1, which matches the 99 that %y prints.
  return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
}

INT32 year_days(INT64 year) {
  return (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) ? 366 : 365;
}

// Day of the year (0-based) on which ISO week 1 of that year starts, from any
// day of the year and its weekday; may be negative (late December).
INT64 iso_week_one_start(INT64 year_day, INT32 weekday) {
  const INT64 monday_based = (weekday + 6) % 7;
  // Weekday of 4 January, Monday 0; week 1 is the week that holds it.
  const INT64 fourth = ((monday_based - (year_day - 3)) % 7 + 7) % 7;
  // The result lies in -3..3. If 1 January is a Friday, monday_based is 4 and fourth is 0, so week
  // 1 starts on day 3, Monday 4 January.
  return 3 - fourth;
}

// The local zone's offset east of UTC for tm_isdst; false when it names none.
bool zone_offset(const struct tm* time, INT32* offset) {
  if (time->tm_isdst < 0) return false;
  const INT32 wanted = time->tm_isdst > 0 ? 1 : 0;
  const zone_rules* zone = local_zone;
  if (zone == nullptr) {
    *offset = 0;
    return true;
  }
  // The first type with the wanted flag decides, even if a later one has another offset. Without a
  // match the caller writes nothing.
  for (INT32 index = 0; index < zone->type_count; ++index) {
    if (zone->time_types[index].is_dst == wanted) {
      *offset = zone->time_types[index].utc_offset;
      return true;
    }
  }
  return false;
}

VOID put_offset(text_sink* sink, const struct tm* time) {
  INT32 offset = 0;
  if (!zone_offset(time, &offset)) return;
  sink->put(offset < 0 ? '-' : '+');
  const INT32 minutes = (offset < 0 ? -offset : offset) / 60;
  // Hours and minutes are packed into one decimal number: -12600 seconds is 210 minutes, hence
  // 330, printed as "-0330". Seconds of the offset are dropped.
  sink->put_number(minutes / 60 * 100 + minutes % 60, 4, '0');
}

VOID put_zone_name(text_sink* sink, const struct tm* time) {
  if (time->tm_isdst < 0) return;
  sink->put_text(tzname[time->tm_isdst > 0 ? 1 : 0], 64);
}

VOID format_into(text_sink* sink, const char* format, const struct tm* time);

// The conversions that other conversions spell out, in the C locale.
const char* composite_of(char conversion) {
  // None of these strings contains another composite, so the recursion through format_into ends
  // after one level.
  switch (conversion) {
    case 'c': return "%a %b %e %H:%M:%S %Y";
    case 'D': return "%m/%d/%y";
    case 'F': return "%Y-%m-%d";
    case 'r': return "%I:%M:%S %p";
    case 'R': return "%H:%M";
    case 'T': return "%H:%M:%S";
    case 'x': return "%m/%d/%y";
    case 'X': return "%H:%M:%S";
    default: return nullptr;
  }
}

bool put_name_or_text(text_sink* sink, char conversion, const struct tm* time) {
  switch (conversion) {
    case 'a': sink->put_text(weekday_name(time), 3); return true;
    // The limit 16 exceeds the longest name, so the full name is written; 3 above cuts the
    // abbreviation from the same table.
    case 'A': sink->put_text(weekday_name(time), 16); return true;
    case 'b':
    case 'h': sink->put_text(month_name(time), 3); return true;
    case 'B': sink->put_text(month_name(time), 16); return true;
    case 'p': sink->put_text(time->tm_hour < 12 ? "AM" : "PM", 2); return true;
    case 'n': sink->put('\n'); return true;
    case 't': sink->put('\t'); return true;
    case '%': sink->put('%'); return true;
    case 'z': put_offset(sink, time); return true;
    case 'Z': put_zone_name(sink, time); return true;
    default: return false;
  }
}

bool put_week_number(text_sink* sink, char conversion, const struct tm* time) {
  INT64 year = 0;
  INT32 week = 0;
  switch (conversion) {
    // Days before the year's first Sunday are week 0: day 0 gives 7 / 7 = 1 on a Sunday but 6 / 7
    // = 0 on a Monday. %W does the same with the weekday counted from Monday.
    case 'U': sink->put_number((time->tm_yday + 7 - time->tm_wday) / 7, 2, '0'); return true;
    case 'W':
      sink->put_number((time->tm_yday + 7 - (time->tm_wday + 6) % 7) / 7, 2, '0');
      return true;
    case 'u': sink->put_number(time->tm_wday == 0 ? 7 : time->tm_wday, 1, '0'); return true;
    case 'w': sink->put_number(time->tm_wday, 1, '0'); return true;
    case 'V':
    case 'G':
    case 'g': break;
    default: return false;
  }
  iso_week_of(time, &year, &week);
  if (conversion == 'V') sink->put_number(week, 2, '0');
  if (conversion == 'G') sink->put_number(year, 1, '0');
  if (conversion == 'g') sink->put_number((year % 100 + 100) % 100, 2, '0');
  return true;
}

bool put_field(text_sink* sink, char conversion, const struct tm* time) {
  const INT64 year = full_year(time);
  const INT32 hour12 = time->tm_hour % 12 == 0 ? 12 : time->tm_hour % 12;
  switch (conversion) {
    case 'C': sink->put_number(floor_div(year, 100), 2, '0'); return true;
    case 'd': sink->put_number(time->tm_mday, 2, '0'); return true;
    case 'e': sink->put_number(time->tm_mday, 2, ' '); return true;
    case 'H': sink->put_number(time->tm_hour, 2, '0'); return true;
    case 'I': sink->put_number(hour12, 2, '0'); return true;
    case 'j': sink->put_number(INT64(time->tm_yday) + 1, 3, '0'); return true;
    case 'm': sink->put_number(INT64(time->tm_mon) + 1, 2, '0'); return true;
    case 'M': sink->put_number(time->tm_min, 2, '0'); return true;
    case 'S': sink->put_number(time->tm_sec, 2, '0'); return true;
    case 'y': sink->put_number((year % 100 + 100) % 100, 2, '0'); return true;
    case 'Y': sink->put_number(year, 1, '0'); return true;
    default: return put_week_number(sink, conversion, time);
  }
}

// One conversion at format (behind its '%'); the position behind it.
const char* convert(text_sink* sink, const char* format, const struct tm* time) {
  // Points at the '%', so that an unknown conversion is copied whole, including a skipped E or O.
  const char* start = format - 1;
  // E and O ask for the locale's alternative forms; the C locale has none.
  if ((*format == 'E' || *format == 'O') && format[1] != 0) ++format;
  const char conversion = *format;
  if (conversion == 0) {
    sink->put('%');
    // Returns the terminator itself, not the position behind it, so the loop in format_into stops
    // there.
    return format;
  }
  if (const char* spelled = composite_of(conversion)) {
    format_into(sink, spelled, time);
  } else if (!put_name_or_text(sink, conversion, time) && !put_field(sink, conversion, time)) {
    while (start <= format) sink->put(*start++);
  }
  return format + 1;
}

VOID format_into(text_sink* sink, const char* format, const struct tm* time) {
  while (*format != 0 && !sink->full) {
    if (*format != '%') {
      sink->put(*format++);
      continue;
    }
    format = convert(sink, format + 1, time);
  }
}

}  // namespace

VOID iso_week_of(const struct tm* time, INT64* year, INT32* week) {
  *year = full_year(time);
  INT64 day = time->tm_yday;
  INT64 start = iso_week_one_start(day, time->tm_wday);
  // Days before week 1 belong to the last week of the year before, so the day is recounted from
  // that year's 1 January. Friday 1 January 2021 becomes day 366 of 2020, whose week 1 starts at
  // -2: 368 / 7 + 1 is week 53.
  if (day < start) {
    *year -= 1;
    day += year_days(*year);
    start = iso_week_one_start(day, time->tm_wday);
  } else {
    // Counted from the next 1 January, late December days are negative. Tuesday 31 December 2024
    // is -1 and the next week 1 starts at -2, so it falls in week 1 of 2025.
    const INT64 next_day = day - year_days(*year);
    const INT64 next_start = iso_week_one_start(next_day, time->tm_wday);
    if (next_day >= next_start) {
      *year += 1;
      day = next_day;
      start = next_start;
    }
  }
  *week = INT32((day - start) / 7 + 1);
}

size_t strftime(char* __restrict s, size_t maxsize, const char* __restrict format,
                const struct tm* __restrict time) {
  // Rejecting a size of 0 also guarantees room for the terminator written below.
  if (s == nullptr || format == nullptr || time == nullptr || maxsize == 0) return 0;
  tzset();
  text_sink sink = {s, maxsize, 0, false};
  format_into(&sink, format, time);
  // Written even when the text was cut short. A return of 0 can therefore mean an overflow or an
  // empty expansion.
  s[sink.length] = 0;
  return sink.full ? 0 : sink.length;
}

}  // namespace rt

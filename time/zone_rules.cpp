#include "time/zone_rules.h"

#include "base/base.h"
#include "base/firmware.h"
#include "libc/include/errno.h"
#include "libc/runtime_block.h"
#include "shell/shell_files.h"
#include "time/zone_index.h"

namespace rt {

constinit zone_rules* local_zone = nullptr;
constinit INT32 tz_cache_state = 0;
constinit CHAR8 tz_cached_value[TzCacheLength] = {};

constinit const CHAR8* tzname[2] = {"WILDABBR", "WILDABBR"};
constinit INT32 timezone = 0;
constinit INT32 daylight = 0;

constinit const INT32 days_in_month[2][12] = {
    {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
};
constinit const INT32 days_in_year[2] = {365, 366};

namespace {

constexpr INT32 SecondsPerDay = 86400;
constexpr INT32 SecondsPerHour = 3600;
constexpr CHAR8 DefaultRules[] = ",M4.1.0,M10.5.0";

bool IsDigit(CHAR8 Character) { return Character >= '0' && Character <= '9'; }

INT32 Length(const CHAR8* Start, const CHAR8* End) { return INT32(End - Start); }

// Writes the names behind each other, each terminated; fails when they do not fit.
INT32 StoreAbbreviations(zone_rules* Zone, const CHAR8* Standard, INT32 StandardLength,
                         const CHAR8* Daylight, INT32 DaylightLength) {
  INT32 Total = StandardLength + 1;
  if (Daylight != nullptr) Total += DaylightLength + 1;
  if (Total > ZoneMaxAbbrevChars) return -1;
  Zone->abbrev_length = Total;
  CopyBounded8(Zone->abbrev_chars, Standard, UINTN(StandardLength));
  Zone->abbrev_chars[StandardLength] = 0;
  if (Daylight != nullptr) {
    CHAR8* Second = Zone->abbrev_chars + StandardLength + 1;
    CopyBounded8(Second, Daylight, UINTN(DaylightLength));
    Second[DaylightLength] = 0;
  }
  return 0;
}

VOID SetStandardOnly(zone_rules* Zone, INT32 UtcOffset) {
  Zone->transition_count = 0;
  Zone->type_count = 1;
  Zone->time_types[0] = {UtcOffset, 0, 0};
}

VOID BuildTransitions(zone_rules* Zone, const transition_rule* Start, const transition_rule* End,
                      INT32 StandardWest, INT32 DaylightWest) {
  INT32 YearStart = 0;
  INT32 Count = 0;
  for (INT32 Year = ZoneFirstYear; Year <= ZoneLastYear; ++Year) {
    const INT32 Begins = rule_transition_time(YearStart, Year, Start, StandardWest);
    const INT32 Ends = rule_transition_time(YearStart, Year, End, DaylightWest);
    // Daylight saving across the new year (southern hemisphere) ends first.
    if (Begins > Ends) {
      Zone->transition_times[Count] = Ends;
      Zone->transition_types[Count++] = 1;
      Zone->transition_times[Count] = Begins;
      Zone->transition_types[Count++] = 0;
    } else {
      Zone->transition_times[Count] = Begins;
      Zone->transition_types[Count++] = 0;
      Zone->transition_times[Count] = Ends;
      Zone->transition_types[Count++] = 1;
    }
    YearStart += days_in_year[is_leap_year(Year)] * SecondsPerDay;
  }
  Zone->transition_count = Count;
}

INT32 ParseRules(const CHAR8* Text, zone_rules* Zone) {
  const CHAR8* StandardName = Text;
  const CHAR8* Cursor = scan_zone_name(Text);
  const INT32 StandardLength = Length(StandardName, Cursor);
  if (StandardLength < 3 || *Cursor == 0) return -1;

  INT32 StandardWest = 0;
  Cursor = scan_signed_offset(Cursor, &StandardWest);
  if (Cursor == nullptr) return -1;
  if (*Cursor == 0) {
    SetStandardOnly(Zone, -StandardWest);
    return StoreAbbreviations(Zone, StandardName, StandardLength, nullptr, 0);
  }

  const CHAR8* DaylightName = Cursor;
  Cursor = scan_zone_name(Cursor);
  const INT32 DaylightLength = Length(DaylightName, Cursor);
  if (DaylightLength < 3) return -1;

  INT32 DaylightWest = StandardWest - SecondsPerHour;
  if (*Cursor != 0 && *Cursor != ',' && *Cursor != ';') {
    Cursor = scan_signed_offset(Cursor, &DaylightWest);
    if (Cursor == nullptr) return -1;
  }
  if (*Cursor == 0) Cursor = DefaultRules;

  transition_rule Start = {};
  transition_rule End = {};
  if (*Cursor != ',' && *Cursor != ';') return -1;
  Cursor = scan_rule_date(Cursor + 1, &Start);
  if (Cursor == nullptr || *Cursor != ',') return -1;
  Cursor = scan_rule_date(Cursor + 1, &End);
  if (Cursor == nullptr || *Cursor != 0) return -1;

  Zone->type_count = 2;
  Zone->time_types[0] = {-DaylightWest, 1, StandardLength + 1};
  Zone->time_types[1] = {-StandardWest, 0, 0};
  BuildTransitions(Zone, &Start, &End, StandardWest, DaylightWest);
  return StoreAbbreviations(Zone, StandardName, StandardLength, DaylightName, DaylightLength);
}

}  // namespace

const CHAR8* scan_zone_name(const CHAR8* Position) {
  while (*Position != 0 && !IsDigit(*Position) && *Position != ',' && *Position != '-' &&
         *Position != '+') {
    ++Position;
  }
  return Position;
}

const CHAR8* scan_bounded_number(const CHAR8* Position, INT32* Value, INT32 Min, INT32 Max) {
  if (Position == nullptr || !IsDigit(*Position)) return nullptr;
  INT32 Number = 0;
  while (IsDigit(*Position)) {
    Number = Number * 10 + (*Position - '0');
    if (Number > Max) return nullptr;
    ++Position;
  }
  if (Number < Min) return nullptr;
  *Value = Number;
  return Position;
}

const CHAR8* scan_clock_time(const CHAR8* Position, INT32* Seconds) {
  INT32 Hours = 0;
  Position = scan_bounded_number(Position, &Hours, 0, 24 * 7 - 1);
  if (Position == nullptr) return nullptr;
  INT32 Total = Hours * SecondsPerHour;
  if (*Position == ':') {
    INT32 Minutes = 0;
    Position = scan_bounded_number(Position + 1, &Minutes, 0, 59);
    if (Position == nullptr) return nullptr;
    Total += Minutes * 60;
    if (*Position == ':') {
      INT32 Extra = 0;
      Position = scan_bounded_number(Position + 1, &Extra, 0, 60);
      if (Position == nullptr) return nullptr;
      Total += Extra;
    }
  }
  *Seconds = Total;
  return Position;
}

const CHAR8* scan_signed_offset(const CHAR8* Position, INT32* Seconds) {
  bool Negative = false;
  if (*Position == '-') {
    Negative = true;
    ++Position;
  } else if (*Position == '+') {
    ++Position;
  }
  INT32 Magnitude = 0;
  Position = scan_clock_time(Position, &Magnitude);
  if (Position == nullptr) return nullptr;
  *Seconds = Negative ? -Magnitude : Magnitude;
  return Position;
}

const CHAR8* scan_rule_date(const CHAR8* Position, transition_rule* Rule) {
  if (*Position == 'J') {
    Rule->kind = rule_kind::julian_day_no_leap;
    Position = scan_bounded_number(Position + 1, &Rule->day, 1, 365);
  } else if (*Position == 'M') {
    Rule->kind = rule_kind::month_week_day;
    Position = scan_bounded_number(Position + 1, &Rule->month, 1, 12);
    if (Position == nullptr || *Position != '.') return nullptr;
    Position = scan_bounded_number(Position + 1, &Rule->week, 1, 5);
    if (Position == nullptr || *Position != '.') return nullptr;
    Position = scan_bounded_number(Position + 1, &Rule->day, 0, 6);
  } else if (IsDigit(*Position)) {
    Rule->kind = rule_kind::zero_based_day;
    Position = scan_bounded_number(Position, &Rule->day, 0, 365);
  } else {
    return nullptr;
  }
  if (Position == nullptr) return nullptr;
  if (*Position == '/') return scan_clock_time(Position + 1, &Rule->time_of_day);
  Rule->time_of_day = 2 * SecondsPerHour;
  return Position;
}

INT32 rule_transition_time(INT32 YearStart, INT32 Year, const transition_rule* Rule,
                           INT32 OffsetWest) {
  const INT32 Leap = is_leap_year(Year);
  INT32 Value = YearStart;
  switch (Rule->kind) {
    case rule_kind::julian_day_no_leap:
      Value += (Rule->day - 1) * SecondsPerDay;
      if (Leap != 0 && Rule->day >= 60) Value += SecondsPerDay;
      break;
    case rule_kind::zero_based_day:
      Value += Rule->day * SecondsPerDay;
      break;
    case rule_kind::month_week_day: {
      for (INT32 Month = 0; Month < Rule->month - 1; ++Month) {
        Value += days_in_month[Leap][Month] * SecondsPerDay;
      }
      // Weekday of the first of the month (Zeller's congruence), 0 = Sunday.
      const INT32 ShiftedMonth = (Rule->month + 9) % 12 + 1;
      const INT32 ShiftedYear = Rule->month <= 2 ? Year - 1 : Year;
      const INT32 Century = ShiftedYear / 100;
      const INT32 YearOfCentury = ShiftedYear % 100;
      INT32 FirstWeekday = ((26 * ShiftedMonth - 2) / 10 + 1 + YearOfCentury + YearOfCentury / 4 +
                            Century / 4 - 2 * Century) %
                           7;
      if (FirstWeekday < 0) FirstWeekday += 7;
      INT32 Day = Rule->day - FirstWeekday;
      if (Day < 0) Day += 7;
      // Week 5 is the last such weekday of the month.
      for (INT32 Week = 1; Week < Rule->week; ++Week) {
        if (Day + 7 >= days_in_month[Leap][Rule->month - 1]) break;
        Day += 7;
      }
      Value += Day * SecondsPerDay;
      break;
    }
  }
  return Value + Rule->time_of_day + OffsetWest;
}

INT32 parse_zone_spec(const CHAR8* Text, zone_rules* Zone, INT32 FixedName) {
  INT32 Result;
  if (FixedName != 0) {
    SetStandardOnly(Zone, 0);
    Result = StoreAbbreviations(Zone, Text, INT32(StrLen8(Text)), nullptr, 0);
  } else {
    Result = ParseRules(Text, Zone);
  }
  index_zone_rules(Zone);
  return Result;
}

zone_rules* alloc_zone_rules() {
  VOID* Memory = nullptr;
  // The record outlives every run of the runtime, so it is loader data rather
  // than the pool helpers' boot-services data.
  if (FirmwareContext.BootServices->AllocatePool(EfiLoaderData, sizeof(zone_rules), &Memory) !=
      EFI_SUCCESS) {
    errno = ENOMEM;
    return nullptr;
  }
  return static_cast<zone_rules*>(Memory);
}

namespace {

// The record exists afterwards, or the names say "GMT".
bool EnsureLocalZone() {
  if (local_zone == nullptr) local_zone = alloc_zone_rules();
  if (local_zone != nullptr) return true;
  publish_zone_names();
  return false;
}

VOID LoadEmptySetting(zone_rules* Zone) {
  Zone->transition_count = 0;
  Zone->type_count = 0;
  Zone->time_types[0] = {0, 0, 0};
  CopyBounded8(Zone->abbrev_chars, "GMT", ZoneMaxAbbrevChars);
  index_zone_rules(Zone);
}

}  // namespace

VOID load_utc_default() {
  if (tz_cache_state < 0) return;
  tz_cache_state = -1;
  if (!EnsureLocalZone()) return;
  (void)parse_zone_spec("GMT", local_zone, 1);
  publish_zone_names();
}

VOID tzset() {
  RuntimeBlock* Block = runtime_block;
  WidenString(Block->wide_scratch, "TZ");
  const CHAR16* Value = GetShellVariable(Block->wide_scratch);
  if (Value == nullptr) {
    load_utc_default();
    return;
  }
  // Narrowed unit by unit up to the terminator. A value that does not fit the
  // scratch area is read no further than the area's length and counts as an
  // invalid setting, too long to be cached.
  CHAR8* Text = Block->narrow_scratch;
  UINTN Units = 0;
  for (; Units < NarrowScratchLength; ++Units) {
    const CHAR16 Unit = Value[Units];
    Text[Units] = CHAR8(Unit & 0xFF);
    if (Unit == 0) break;
  }
  const bool Fits = Units < NarrowScratchLength;
  if (Fits && tz_cache_state > 0) {
    // Both texts end within their arrays, the cached one within 256 bytes.
    UINTN Index = 0;
    while (Text[Index] != 0 && Text[Index] == tz_cached_value[Index]) ++Index;
    if (Text[Index] == tz_cached_value[Index]) return;
  }
  if (Fits && StrLen8(Text) < TzCacheLength) {
    tz_cache_state = 1;
    CopyBounded8(tz_cached_value, Text, TzCacheLength);
  } else {
    tz_cache_state = 0;
  }
  if (!EnsureLocalZone()) return;
  if (!Fits || Text[0] == ':') {
    (void)parse_zone_spec("GMT", local_zone, 1);
  } else if (Text[0] == 0) {
    LoadEmptySetting(local_zone);
  } else if (parse_zone_spec(Text, local_zone, 0) != 0) {
    (void)parse_zone_spec("GMT", local_zone, 1);
  }
  publish_zone_names();
}

VOID publish_zone_names() {
  tzname[0] = "WILDABBR";
  tzname[1] = "WILDABBR";
  daylight = 0;
  timezone = 0;
  const zone_rules* Zone = local_zone;
  if (Zone == nullptr) {
    tzname[0] = "GMT";
    tzname[1] = "GMT";
    return;
  }
  for (INT32 Index = 0; Index < Zone->type_count; ++Index) {
    const local_time_type& Type = Zone->time_types[Index];
    tzname[Type.is_dst] = Zone->abbrev_chars + Type.abbrev_index;
    if (Type.is_dst != 0) daylight = 1;
    if (Index == 0 || Type.is_dst == 0) timezone = -Type.utc_offset;
  }
  for (INT32 Index = 0; Index < Zone->transition_count; ++Index) {
    const local_time_type& Type = Zone->time_types[Zone->transition_types[Index]];
    tzname[Type.is_dst] = Zone->abbrev_chars + Type.abbrev_index;
  }
}

VOID reset_time_state_for_tests() {
  local_zone = nullptr;
  tz_cache_state = 0;
  ZeroMem(tz_cached_value, sizeof(tz_cached_value));
  tzname[0] = "WILDABBR";
  tzname[1] = "WILDABBR";
  timezone = 0;
  daylight = 0;
  index_zone_rules(nullptr);
}

}  // namespace rt

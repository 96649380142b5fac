#include "time/calendar.h"

#include "time/civil.h"
#include "time/zone_index.h"
#include "time/zone_rules.h"

namespace rt {

namespace {

constexpr INT32 SecondsPerDay = 86400;
constexpr INT32 DaysPer400Years = CivilDaysPer400Years;

// Days from 1 January to the first of Month (0..11).
constexpr INT32 DaysBeforeMonth(INT32 Month, INT32 Leap) {
  return Month < 2 ? Month * 31 : (153 * (Month - 2) + 2) / 5 + 59 + Leap;
}
static_assert(DaysBeforeMonth(11, 1) == 335 && DaysBeforeMonth(2, 0) == 59);

bool FitsInt32(INT64 Value) {
  return Value >= INT64(INT32(0x80000000u)) && Value <= INT64(0x7FFFFFFF);
}

INT32 YearLength(INT32 Year) { return days_in_year[is_leap_year(Year)]; }

INT32 MonthLength(INT32 Year, INT32 Month) { return days_in_month[is_leap_year(Year)][Month]; }

// Year + Delta with two's-complement wrap: only the leap flag of the result is
// used, and the one year past the top (2^31) has the flag of the wrapped one.
INT32 WrappedYear(INT32 Year, INT32 Delta) { return INT32(UINT32(Year) + UINT32(Delta)); }

INT32 CivilDaysOf(const struct tm* Record, INT32 Year) {
  return DaysFromCivil(Year, Record->tm_mon, Record->tm_mday);
}

// Local seconds since the epoch of a calendar-valid record (month 0..11, day
// within its month, hour, minute and second within their ranges) in year Year.
// Years beyond those that any probe can show (any 32-bit instant moved by any
// 32-bit offset) map to values beyond every probe, which keeps the order that
// the field-by-field comparison gives.
INT64 LocalSecondsOf(const struct tm* Record, INT32 Year) {
  constexpr INT64 Beyond = INT64(1) << 40;
  if (Year < CivilFirstYear) return -Beyond;
  if (Year > CivilLastYear) return Beyond;
  const INT32 Days = CivilDaysOf(Record, Year);
  return INT64(Days) * SecondsPerDay + Record->tm_hour * 3600 + Record->tm_min * 60 +
         Record->tm_sec;
}

// The bisection over the whole 32-bit range with local_seconds_to_tm as its
// oracle. Starts at 0 and steps by 2^30 down to 1, then once more by -1: at
// most 33 probes.
bool BisectByProbes(const struct tm* Wanted, INT32* Found, INT32* ProbeIsDst) {
  INT32 Time = 0;
  INT32 Bits = 31;
  struct tm Probe = {};
  for (;;) {
    local_seconds_to_tm(Time, &Probe);
    const INT32 Order = tm_compare(&Probe, Wanted);
    if (Order == 0) break;
    if (Bits < 0) return false;
    --Bits;
    if (Bits < 0) {
      Time -= 1;
    } else {
      Time += Order > 0 ? -(INT32(1) << Bits) : (INT32(1) << Bits);
    }
  }
  *Found = Time;
  *ProbeIsDst = Probe.tm_isdst;
  return true;
}

// Whether the same bisection can run on local seconds alone. The probes of the
// other form also write tzname, so this form is used only when every write
// would store what tzname already holds.
bool CanBisectBySeconds(const zone_rules* Zone) {
  if (Zone == nullptr) return true;
  if (!zone_index_usable(Zone) || zone_index.reachable_count == 0) return false;
  for (INT32 Index = 0; Index < zone_index.reachable_count; ++Index) {
    const local_time_type& Type = Zone->time_types[zone_index.reachable[Index]];
    if (Type.is_dst != 0 && Type.is_dst != 1) return false;
    if (tzname[Type.is_dst] != Zone->abbrev_chars + Type.abbrev_index) return false;
  }
  return true;
}

// The outcome of the bisection, found from local seconds alone where its
// answer is plain.
enum class Search { Found, Fails, ByProbes };

// The same bisection's answer, without its probes: each probe would compare
// the local seconds of the probe instant with those of Wanted, which orders
// exactly as the field-by-field comparison since both records are
// calendar-valid.
//
// Only the instants in [Low, High] can carry Wanted's clock time under some
// type. When at most one transition falls in there, with type Before in
// effect up to it and After from it on, the probe order changes sign at most
// once unless both types show the clock time (the repeated hour): the search
// is then a plain binary search and ends on the one instant that matches, or
// fails. In the repeated hour, and with more transitions in the interval, the
// path of the probes decides: those few cases are left to the probes.
Search BisectBySeconds(const zone_rules* Zone, const struct tm* Wanted, INT32 Year, INT32* Found,
                       INT32* ProbeIsDst) {
  constexpr INT64 Lowest = INT64(INT32(0x80000000u));
  constexpr INT64 Highest = INT64(0x7FFFFFFF);
  const INT64 Target = LocalSecondsOf(Wanted, Year);
  if (Zone == nullptr) {
    if (Target < Lowest || Target > Highest) return Search::Fails;
    *Found = INT32(Target);
    *ProbeIsDst = 0;
    return Search::Found;
  }
  const INT64 Low = Target - zone_index.max_offset;   // below: probe seconds < Target
  const INT64 High = Target - zone_index.min_offset;  // above: probe seconds > Target
  if (High < Lowest || Low > Highest) return Search::Fails;

  // The types at Low and behind the next transition.
  const INT32 From = INT32(Low > Lowest ? Low : Lowest);
  INT32 Next = zone_index.bucket_first[zone_bucket_of(From)];
  const INT32 Count = Zone->transition_count;
  while (Next < Count && Zone->transition_times[Next] <= From) ++Next;
  const INT32 Before = Next == 0 ? zone_index.default_type : Zone->transition_types[Next - 1];
  INT32 After = Before;
  INT64 Change = Highest + 1;  // no transition: Before throughout
  if (Next < Count) {
    Change = Zone->transition_times[Next];
    After = Zone->transition_types[Next];
    if (Next + 1 < Count && Zone->transition_times[Next + 1] <= High) return Search::ByProbes;
  }
  const INT64 MatchBefore = Target - Zone->time_types[Before].utc_offset;
  const INT64 MatchAfter = Target - Zone->time_types[After].utc_offset;
  const bool HitsBefore = MatchBefore < Change;
  const bool HitsAfter = MatchAfter >= Change;
  if (HitsBefore && HitsAfter) return Search::ByProbes;

  const INT64 Match = HitsBefore ? MatchBefore : MatchAfter;
  if ((!HitsBefore && !HitsAfter) || Match < Lowest || Match > Highest) return Search::Fails;
  *Found = INT32(Match);
  *ProbeIsDst = Zone->time_types[HitsBefore ? Before : After].is_dst;
  return Search::Found;
}

}  // namespace

namespace {

// seconds_to_tm with tm_isdst IsDst, so that the local conversion ends in it.
VOID ConvertSeconds(INT32 Time, INT32 Offset, INT32 IsDst, struct tm* Result) {
  // The day and second of Time + Offset, whose sum may leave 32 bits: Time's
  // own day and second, then the offset's. An offset of less than a day, as
  // every zone's is, needs no division.
  INT32 Days = Time / SecondsPerDay;
  INT32 Rest = Time % SecondsPerDay;
  if (Rest < 0) {
    Rest += SecondsPerDay;
    --Days;
  }
  if (Offset > -SecondsPerDay && Offset < SecondsPerDay) {
    Rest += Offset;
  } else {
    Days += Offset / SecondsPerDay;
    Rest += Offset % SecondsPerDay;
  }
  // Rest is now above -1 day and below 2 days.
  if (Rest < 0) {
    Rest += SecondsPerDay;
    --Days;
  } else if (Rest >= SecondsPerDay) {
    Rest -= SecondsPerDay;
    ++Days;
  }
  const UINT32 Minutes = UINT32(Rest) / 60;
  const UINT32 Hours = UINT32(Rest) / 3600;
  Result->tm_hour = INT32(Hours);
  Result->tm_min = INT32(Minutes - 60 * Hours);
  Result->tm_sec = INT32(UINT32(Rest) - 60 * Minutes);
  // 1 March of year 0 was a Wednesday.
  Result->tm_wday = INT32((UINT32(Days + CivilDaysFromMarch0To1970) + 3) % 7);

  const CivilDate Date = CivilFromDays(Days);
  Result->tm_year = Date.Year - 1900;
  Result->tm_mon = Date.Month;
  Result->tm_mday = Date.Day;
  Result->tm_yday = Date.YearDay;
  Result->tm_isdst = IsDst;
}

}  // namespace

VOID seconds_to_tm(INT32 Time, INT32 Offset, struct tm* Result) { ConvertSeconds(Time, Offset, 0, Result); }

VOID utc_seconds_to_tm(INT32 Time, struct tm* Result) { seconds_to_tm(Time, 0, Result); }

VOID local_seconds_to_tm(INT32 Time, struct tm* Result) {
  const zone_rules* Zone = local_zone;
  if (Zone == nullptr) {
    utc_seconds_to_tm(Time, Result);
    return;
  }
  const local_time_type& Type = Zone->time_types[zone_type_at(Zone, Time)];
  tzname[Type.is_dst] = Zone->abbrev_chars + Type.abbrev_index;
  ConvertSeconds(Time, Type.utc_offset, Type.is_dst, Result);
}

INT32 add_overflows(INT32* Value, INT32 Delta) {
  const INT32 Old = *Value;
  const INT32 Sum = INT32(UINT32(Old) + UINT32(Delta));
  *Value = Sum;
  return (Delta >= 0 ? Sum < Old : Sum >= Old) ? 1 : 0;
}

INT32 carry_into(INT32* Larger, INT32* Unit, INT32 Base) {
  // A floor division that cannot overflow.
  const INT32 Carry = *Unit >= 0 ? *Unit / Base : -1 - (-1 - *Unit) / Base;
  // The remainder lies in 0..Base-1; the product alone may leave the range.
  *Unit = INT32(UINT32(*Unit) - UINT32(Carry) * UINT32(Base));
  return add_overflows(Larger, Carry);
}

INT32 tm_compare(const struct tm* A, const struct tm* B) {
  const INT32 First[6] = {A->tm_year, A->tm_mon, A->tm_mday, A->tm_hour, A->tm_min, A->tm_sec};
  const INT32 Second[6] = {B->tm_year, B->tm_mon, B->tm_mday, B->tm_hour, B->tm_min, B->tm_sec};
  for (INT32 Field = 0; Field < 6; ++Field) {
    if (First[Field] == Second[Field]) continue;
    // The plain difference can leave the 32-bit range; its sign is what counts.
    const INT64 Difference = INT64(First[Field]) - INT64(Second[Field]);
    if (Difference > INT64(0x7FFFFFFF)) return 0x7FFFFFFF;
    if (Difference < -INT64(0x7FFFFFFF)) return -0x7FFFFFFF;
    return INT32(Difference);
  }
  return 0;
}

INT32 find_time_once(struct tm* Record, INT32* Ok, INT32 FoldSeconds) {
  *Ok = 0;
  struct tm Work = *Record;
  if (FoldSeconds != 0 && carry_into(&Work.tm_min, &Work.tm_sec, 60) != 0) return -1;
  if (carry_into(&Work.tm_hour, &Work.tm_min, 60) != 0) return -1;
  if (carry_into(&Work.tm_mday, &Work.tm_hour, 24) != 0) return -1;
  if (carry_into(&Work.tm_year, &Work.tm_mon, 12) != 0) return -1;

  INT32 Year = Work.tm_year;
  if (add_overflows(&Year, 1900) != 0) return -1;
  // The year whose February lies in the span that a day carry crosses.
  const INT32 FebruaryYear = Work.tm_mon > 1 ? 1 : 0;

  // Every 400 consecutive years hold the same number of days, so whole cycles
  // are taken at once; the year-by-year steps below would reach the same
  // values, and fail on the same overflow.
  if (Work.tm_mday <= -DaysPer400Years) {
    const INT32 Cycles = INT32((0u - UINT32(Work.tm_mday)) / UINT32(DaysPer400Years));
    if (INT64(Year) - INT64(Cycles) * 400 < INT64(INT32(0x80000000u))) return -1;
    Year -= Cycles * 400;
    Work.tm_mday += Cycles * DaysPer400Years;
  }
  while (Work.tm_mday <= 0) {
    if (add_overflows(&Year, -1) != 0) return -1;
    Work.tm_mday += YearLength(WrappedYear(Year, FebruaryYear));
  }
  if (Work.tm_mday > 366 + DaysPer400Years) {
    const INT32 Cycles = (Work.tm_mday - 367) / DaysPer400Years;
    if (INT64(Year) + INT64(Cycles) * 400 > INT64(0x7FFFFFFF)) return -1;
    Year += Cycles * 400;
    Work.tm_mday -= Cycles * DaysPer400Years;
  }
  while (Work.tm_mday > 366) {
    Work.tm_mday -= YearLength(WrappedYear(Year, FebruaryYear));
    if (add_overflows(&Year, 1) != 0) return -1;
  }
  while (Work.tm_mday > MonthLength(Year, Work.tm_mon)) {
    Work.tm_mday -= MonthLength(Year, Work.tm_mon);
    if (++Work.tm_mon == 12) {
      Work.tm_mon = 0;
      if (add_overflows(&Year, 1) != 0) return -1;
    }
  }
  Work.tm_year = Year;
  if (add_overflows(&Work.tm_year, -1900) != 0) return -1;

  // Seconds outside 0..59 are added after the search. Before 1970 the search
  // finds hh:mm:59 and the rest is counted from there, so that a negative
  // total still reaches the earliest instants.
  INT32 Saved = 0;
  if (Work.tm_sec < 0 || Work.tm_sec > 59) {
    Saved = Work.tm_sec;
    if (Year < 1970) {
      if (add_overflows(&Saved, -59) != 0) return -1;
      Work.tm_sec = 59;
    } else {
      Work.tm_sec = 0;
    }
  }

  const zone_rules* Zone = local_zone;
  INT32 Time = 0;
  INT32 ProbeIsDst = 0;
  const Search Outcome = CanBisectBySeconds(Zone)
                             ? BisectBySeconds(Zone, &Work, Year, &Time, &ProbeIsDst)
                             : Search::ByProbes;
  const bool BySeconds = Outcome != Search::ByProbes;
  if (Outcome == Search::Fails) return -1;
  if (!BySeconds && !BisectByProbes(&Work, &Time, &ProbeIsDst)) return -1;
  bool Shifted = false;

  // The clock time exists, but under the other type: try the instants that
  // show it under the wanted one.
  if (Work.tm_isdst >= 0 && Work.tm_isdst != ProbeIsDst) {
    if (Zone == nullptr) return -1;
    bool Matched = false;
    struct tm Probe = {};
    const INT32 Types = Zone->type_count > ZoneMaxTypes ? ZoneMaxTypes : Zone->type_count;
    for (INT32 Wanted = Types - 1; Wanted >= 0 && !Matched; --Wanted) {
      if (Zone->time_types[Wanted].is_dst != Work.tm_isdst) continue;
      for (INT32 Other = Types - 1; Other >= 0 && !Matched; --Other) {
        if (Zone->time_types[Other].is_dst == Work.tm_isdst) continue;
        const INT64 Candidate = INT64(Time) + Zone->time_types[Other].utc_offset -
                                Zone->time_types[Wanted].utc_offset;
        if (!FitsInt32(Candidate)) continue;  // no 32-bit instant there
        local_seconds_to_tm(INT32(Candidate), &Probe);
        if (tm_compare(&Probe, &Work) == 0 && Probe.tm_isdst == Work.tm_isdst) {
          Time = INT32(Candidate);
          Matched = true;
          Shifted = true;
        }
      }
    }
    if (!Matched) return -1;
  }

  if (add_overflows(&Time, Saved) != 0) return -1;
  if (BySeconds && Saved == 0 && !Shifted) {
    // The instant shows the working copy's clock time under a type whose name
    // tzname already holds: the conversion would give these very fields.
    const INT32 Days = CivilDaysOf(&Work, Year);
    INT32 Weekday = (Days + 4) % 7;
    if (Weekday < 0) Weekday += 7;
    Record->tm_year = Work.tm_year;
    Record->tm_mon = Work.tm_mon;
    Record->tm_mday = Work.tm_mday;
    Record->tm_hour = Work.tm_hour;
    Record->tm_min = Work.tm_min;
    Record->tm_sec = Work.tm_sec;
    Record->tm_wday = Weekday;
    Record->tm_yday = DaysBeforeMonth(Work.tm_mon, is_leap_year(Year)) + Work.tm_mday - 1;
    Record->tm_isdst = ProbeIsDst;
  } else {
    local_seconds_to_tm(Time, Record);
  }
  *Ok = 1;
  return Time;
}

INT32 find_time(struct tm* Record, INT32* Ok) {
  const INT32 Time = find_time_once(Record, Ok, 0);
  if (*Ok != 0) return Time;
  *Ok = 0;
  return find_time_once(Record, Ok, 1);
}

INT32 resolve_local_time(struct tm* Record) {
  if (Record->tm_isdst > 1) Record->tm_isdst = 1;
  INT32 Ok = 0;
  INT32 Time = find_time(Record, &Ok);
  if (Ok != 0 || Record->tm_isdst < 0) return Time;
  const zone_rules* Zone = local_zone;
  if (Zone == nullptr) return -1;

  // The types of the table, each once, in the order of their last occurrence.
  UINT8 Seen[ZoneMaxTypes] = {};
  UINT8 Listed[ZoneMaxTypes];
  INT32 ListedCount = 0;
  for (INT32 Index = Zone->transition_count - 1; Index >= 0; --Index) {
    const UINT8 Type = Zone->transition_types[Index];
    if (Seen[Type] != 0) continue;
    Seen[Type] = 1;
    Listed[ListedCount++] = Type;
  }

  // A time stated in the other type: the same instant's clock shifted by the
  // difference of the offsets.
  for (INT32 Same = 0; Same < ListedCount; ++Same) {
    const local_time_type& SameType = Zone->time_types[Listed[Same]];
    if (SameType.is_dst != Record->tm_isdst) continue;
    for (INT32 Other = 0; Other < ListedCount; ++Other) {
      const local_time_type& OtherType = Zone->time_types[Listed[Other]];
      if (OtherType.is_dst == Record->tm_isdst) continue;
      const INT64 Seconds = INT64(Record->tm_sec) + OtherType.utc_offset - SameType.utc_offset;
      if (!FitsInt32(Seconds)) continue;  // no such record to search for
      const INT32 SavedSeconds = Record->tm_sec;
      Record->tm_sec = INT32(Seconds);
      Record->tm_isdst = Record->tm_isdst == 0 ? 1 : 0;
      Time = find_time(Record, &Ok);
      if (Ok != 0) return Time;
      Record->tm_sec = SavedSeconds;
      Record->tm_isdst = Record->tm_isdst == 0 ? 1 : 0;
    }
  }
  return -1;
}

time_t mktime(struct tm* Time) {
  tzset();
  return resolve_local_time(Time);
}

}  // namespace rt

// Fuzz target for the "TZ" grammar: any text, parsed in either mode into a
// record allocated at its exact size (so that any access beyond it is caught),
// must leave a record that the conversions can use. For accepted values the
// target checks the record's shape, that the transitions ascend whenever each
// year's pair stays within its year (rule pairs that do not cross), and that
// the search on local seconds answers exactly as the search by probes.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "time/calendar.h"
#include "time/local_zone.h"
#include "time/zone_index.h"

namespace {

using namespace rt;

[[noreturn]] void Fail(const char* What) {
  __builtin_printf("tz_parser_fuzz: %s\n", What);
  abort();
}

void Check(bool Condition, const char* What) {
  if (!Condition) Fail(What);
}

void CheckRecord(const zone_rules* Zone, const char* Text) {
  Check(Zone->type_count == 1 || Zone->type_count == 2, "type count");
  Check(Zone->transition_count == (Zone->type_count == 2 ? ZoneRuleTransitions : 0),
        "transition count");
  Check(Zone->abbrev_length >= 4 && Zone->abbrev_length <= ZoneMaxAbbrevChars, "abbreviation length");
  const size_t Standard = strlen(Zone->abbrev_chars);
  Check(Standard >= 3 && memcmp(Zone->abbrev_chars, Text, Standard) == 0, "standard name");
  Check(Zone->time_types[Zone->type_count - 1].abbrev_index == 0, "standard name index");
  Check(Zone->time_types[Zone->type_count - 1].is_dst == 0, "standard type");
  if (Zone->type_count == 1) {
    Check(INT32(Standard) + 1 == Zone->abbrev_length, "one name");
    return;
  }
  Check(Zone->time_types[0].is_dst == 1, "daylight-saving type");
  Check(Zone->time_types[0].abbrev_index == INT32(Standard) + 1, "daylight-saving name index");
  const size_t Daylight = strlen(Zone->abbrev_chars + Standard + 1);
  Check(Daylight >= 3 && INT32(Standard + Daylight) + 2 == Zone->abbrev_length, "two names");

  // Transitions alternate between the types and, while every one stays in
  // its own year, ascend.
  bool WithinYears = true;
  INT64 YearStart = 0;
  for (INT32 Year = ZoneFirstYear; Year <= ZoneLastYear; ++Year) {
    const INT64 Next = YearStart + days_in_year[is_leap_year(Year)] * 86400;
    for (INT32 Half = 0; Half < 2; ++Half) {
      const INT32 Index = 2 * (Year - ZoneFirstYear) + Half;
      Check(Zone->transition_types[Index] == (Half == 0 ? 0 : 1) ||
                Zone->transition_types[Index] == (Half == 0 ? 1 : 0),
            "transition type");
      if (Zone->transition_times[Index] < YearStart || Zone->transition_times[Index] >= Next) {
        WithinYears = false;
      }
    }
    Check(Zone->transition_times[2 * (Year - ZoneFirstYear)] <=
              Zone->transition_times[2 * (Year - ZoneFirstYear) + 1],
          "pair order");
    YearStart = Next;
  }
  if (WithinYears) {
    for (INT32 Index = 1; Index < Zone->transition_count; ++Index) {
      Check(Zone->transition_times[Index - 1] <= Zone->transition_times[Index], "ascending");
    }
  }
}

// The record in use as the local zone: both searches agree on a few clock
// times around its transitions and at the ends of the range.
void CheckSearches(zone_rules* Zone, const uint8_t* Data, size_t Size) {
  local_zone = Zone;
  publish_zone_names();
  const INT32 Instants[] = {0,
                            INT32(0x80000000u),
                            0x7FFFFFFF,
                            Zone->transition_count > 0 ? Zone->transition_times[0] : 1,
                            Zone->transition_count > 0 ? Zone->transition_times[1] - 1 : -1,
                            Zone->transition_count > 0 ? Zone->transition_times[69] + 1800 : 7,
                            Zone->transition_count > 0 ? Zone->transition_times[135] : 951782400};
  for (size_t Round = 0; Round < sizeof(Instants) / sizeof(Instants[0]); ++Round) {
    struct tm Local = {};
    local_seconds_to_tm(Instants[Round], &Local);
    Check(tzname[Local.tm_isdst] >= Zone->abbrev_chars &&
              tzname[Local.tm_isdst] < Zone->abbrev_chars + ZoneMaxAbbrevChars,
          "name of the local type");
    Local.tm_sec += Size > Round ? INT32(Data[Round] % 7) - 3 : 0;
    for (INT32 IsDst = -1; IsDst <= 1; ++IsDst) {
      Local.tm_isdst = IsDst;
      index_zone_rules(Zone);
      publish_zone_names();
      struct tm Fast = Local;
      const INT32 FastTime = resolve_local_time(&Fast);
      const CHAR8* FastNames[2] = {tzname[0], tzname[1]};
      index_zone_rules(nullptr);
      publish_zone_names();
      struct tm Slow = Local;
      const INT32 SlowTime = resolve_local_time(&Slow);
      Check(FastTime == SlowTime && memcmp(&Fast, &Slow, sizeof(Fast)) == 0 &&
                FastNames[0] == tzname[0] && FastNames[1] == tzname[1],
            "searches differ");
    }
  }
  local_zone = nullptr;
  index_zone_rules(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0 || Size > 1200) return 0;
  // The first byte picks the mode; the rest, cut at a zero byte, is the text.
  const zone_spec_mode Mode =
      Data[0] == 'F' ? zone_spec_mode::fixed_name : zone_spec_mode::rules;
  char* Text = static_cast<char*>(malloc(Size));
  memcpy(Text, Data + 1, Size - 1);
  Text[Size - 1] = 0;
  auto* Zone = static_cast<zone_rules*>(malloc(sizeof(zone_rules)));
  memset(Zone, 0xA5, sizeof(zone_rules));

  reset_time_state_for_tests();
  const INT32 Result = parse_zone_spec(Text, Zone, Mode);
  if (Result != 0) {
    Check(Result == -1, "result");
    // Every caller then falls back to "GMT".
    Check(parse_zone_spec("GMT", Zone, zone_spec_mode::fixed_name) == 0 &&
              strcmp(Zone->abbrev_chars, "GMT") == 0,
          "GMT");
  } else if (Mode == zone_spec_mode::fixed_name) {
    Check(Zone->type_count == 1 && Zone->transition_count == 0, "fixed shape");
    Check(strcmp(Zone->abbrev_chars, Text) == 0, "fixed name");
  } else {
    CheckRecord(Zone, Text);
  }
  CheckSearches(Zone, Data, Size);
  reset_time_state_for_tests();
  free(Zone);
  free(Text);
  return 0;
}

// The local zone: the one record that tzset builds from the shell variable
// "TZ", the cache that spares a parse of the same value, and the POSIX names
// published from it (time/local_zone.cpp).
#pragma once

#include "base/c_names.h"
#include "time/zone_rules.h"

namespace rt {

// The POSIX globals of the local zone, set by tzset.
// [0] standard, [1] daylight-saving abbreviation.
RT_C constinit const CHAR8* tzname[2];
// Seconds west of UTC of standard time.
RT_C constinit INT32 timezone;
// 1 when the local zone has daylight saving.
RT_C constinit INT32 daylight;

RT_C VOID tzset();

inline constexpr UINTN TzCacheLength = 256;

// Allocated by the first tzset that needs it and never freed.
extern constinit zone_rules* local_zone;
// > 0: tz_cached_value holds the last value parsed; -1: set up for the absent
// variable; 0: nothing cached.
extern constinit INT32 tz_cache_state;
extern constinit CHAR8 tz_cached_value[TzCacheLength];

// Uninitialised loader-data pool memory for one record; the AllocatePool status.
EFI_STATUS alloc_zone_rules(zone_rules** zone);
// tzname, timezone and daylight from local_zone ("GMT" without a record).
VOID publish_zone_names();
// The zone for an absent variable, once: UTC named "GMT". The status of the
// record's allocation when it failed.
EFI_STATUS load_utc_default();

// Test use only: puts every global of the time module back to its load-time
// value (no record, nothing cached, tzname "WILDABBR"). The record, if any, is
// dropped, not freed, as the product never frees it.
VOID reset_time_state_for_tests();

}  // namespace rt

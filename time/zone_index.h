// A search index over the local record's transition table, so that finding the
// type in effect at an instant costs a table read and a step or two instead of
// a scan. It answers exactly as the scan does, and is used only while the
// table ascends; otherwise the conversions scan.
#pragma once

#include "time/zone_rules.h"

namespace rt {

// Buckets of 2^23 seconds (about 97 days) over the whole 32-bit range.
inline constexpr INT32 ZoneBucketShift = 23;
inline constexpr INT32 ZoneBucketCount = 1 << (32 - ZoneBucketShift);
inline constexpr INT32 ZoneMaxReachableTypes = 4;

struct zone_index_values {
  // Null: nothing indexed, or a table that descends somewhere, for which the
  // buckets would not be exact.
  const zone_rules* record;
  INT32 transition_count;    // as indexed; a change makes the index stale
  INT32 type_count;
  INT32 default_type;    // in effect before the first transition
  // Every type that a lookup can give, when there are few enough; else count 0.
  INT32 reachable_count;
  UINT8 reachable[ZoneMaxReachableTypes];
  INT32 min_offset;  // over the reachable types
  INT32 max_offset;
  // Transitions earlier than each bucket's first second.
  UINT16 bucket_first[ZoneBucketCount];
};

extern constinit zone_index_values zone_index;

// The first standard type among the record's types, or type 0.
INT32 zone_default_type(const zone_rules* Zone);

// The type in effect at Time: before the first transition the default type,
// else the type of the last transition at or before Time, as found by scanning
// upward from the second transition.
INT32 zone_type_by_scan(const zone_rules* Zone, INT32 Time);

inline bool zone_index_usable(const zone_rules* Zone) {
  return zone_index.record == Zone && Zone != nullptr &&
         zone_index.transition_count == Zone->transition_count &&
         zone_index.type_count == Zone->type_count;
}

inline INT32 zone_bucket_of(INT32 Time) {
  return INT32((UINT32(Time) ^ 0x80000000u) >> ZoneBucketShift);
}

// zone_type_by_scan's answer through the index; only when zone_index_usable.
inline INT32 zone_type_by_index(const zone_rules* Zone, INT32 Time) {
  INT32 Next = zone_index.bucket_first[zone_bucket_of(Time)];
  const INT32 Count = Zone->transition_count;
  while (Next < Count && Zone->transition_times[Next] <= Time) ++Next;
  return Next == 0 ? zone_index.default_type : Zone->transition_types[Next - 1];
}

inline INT32 zone_type_at(const zone_rules* Zone, INT32 Time) {
  return zone_index_usable(Zone) ? zone_type_by_index(Zone, Time) : zone_type_by_scan(Zone, Time);
}

}  // namespace rt

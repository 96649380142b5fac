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
  INT32 transition_count;  // as indexed; a change makes the index stale
  INT32 type_count;
  INT32 default_type;      // in effect before the first transition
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
INT32 zone_default_type(const zone_rules* zone);

// The type in effect at time: before the first transition the default type,
// else the type of the last transition at or before time, as found by scanning
// upward from the second transition.
INT32 zone_type_by_scan(const zone_rules* zone, INT32 time);

inline bool zone_index_usable(const zone_rules* zone) {
  return zone_index.record == zone && zone != nullptr &&
         zone_index.transition_count == zone->transition_count &&
         zone_index.type_count == zone->type_count;
}

inline INT32 zone_bucket_of(INT32 time) {
  return INT32((UINT32(time) ^ 0x80000000u) >> ZoneBucketShift);
}

// zone_type_by_scan's answer through the index; only when zone_index_usable.
inline INT32 zone_type_by_index(const zone_rules* zone, INT32 time) {
  INT32 next = zone_index.bucket_first[zone_bucket_of(time)];
  const INT32 count = zone->transition_count;
  while (next < count && zone->transition_times[next] <= time) ++next;
  return next == 0 ? zone_index.default_type : zone->transition_types[next - 1];
}

inline INT32 zone_type_at(const zone_rules* zone, INT32 time) {
  return zone_index_usable(zone) ? zone_type_by_index(zone, time) : zone_type_by_scan(zone, time);
}

}  // namespace rt

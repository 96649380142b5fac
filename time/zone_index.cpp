/*
 * Builds the lookup index over a zone record's transitions and answers the same lookup by plain
 * scan. Building starts by disowning the old index and names the record again only as its last
 * step, so an early return leaves the header's inline lookup on the scan. Both routes fall back to
 * the same default type for instants before the first transition.
 */
#include "time/zone_index.h"

namespace rt {

constinit zone_index_values zone_index = {};

namespace {

INT32 used_types(const zone_rules* zone) {
  return zone->type_count < 0 ? 0
                              : (zone->type_count > ZoneMaxTypes ? ZoneMaxTypes : zone->type_count);
}

}  // namespace

INT32 zone_default_type(const zone_rules* zone) {
  const INT32 types = used_types(zone);
  for (INT32 type = 0; type < types; ++type) {
    if (zone->time_types[type].is_dst == 0) return type;
  }
  return 0;
}

INT32 zone_type_by_scan(const zone_rules* zone, INT32 time) {
  const INT32 count = zone->transition_count;
  if (count <= 0 || time < zone->transition_times[0]) return zone_default_type(zone);
  INT32 next = 1;
  while (next < count && zone->transition_times[next] <= time) ++next;
  return zone->transition_types[next - 1];
}

VOID index_zone_rules(const zone_rules* zone) {
  zone_index.record = nullptr;
  if (zone == nullptr) return;
  const INT32 count = zone->transition_count;
  zone_index.transition_count = count;
  zone_index.type_count = zone->type_count;
  zone_index.default_type = zone_default_type(zone);
  if (count < 0 || count > ZoneMaxTransitions) return;
  for (INT32 index = 1; index < count; ++index) {
    if (zone->transition_times[index] < zone->transition_times[index - 1]) return;
  }

  // The types a lookup can give: the default one and every one the table
  // names, and the range of their offsets.
  zone_index.reachable_count = 1;
  zone_index.reachable[0] = UINT8(zone_index.default_type);
  zone_index.min_offset = zone->time_types[zone_index.default_type].utc_offset;
  zone_index.max_offset = zone_index.min_offset;
  for (INT32 index = 0; index < count && zone_index.reachable_count > 0; ++index) {
    const UINT8 type = zone->transition_types[index];
    bool known = false;
    for (INT32 seen = 0; seen < zone_index.reachable_count; ++seen) {
      if (zone_index.reachable[seen] == type) known = true;
    }
    if (known) continue;
    // A fifth distinct type sets the count to 0, which also ends the loop; the offset range then
    // covers just the types seen so far.
    if (zone_index.reachable_count == ZoneMaxReachableTypes) {
      zone_index.reachable_count = 0;
      continue;
    }
    zone_index.reachable[zone_index.reachable_count++] = type;
    const INT32 offset = zone->time_types[type].utc_offset;
    if (offset < zone_index.min_offset) zone_index.min_offset = offset;
    if (offset > zone_index.max_offset) zone_index.max_offset = offset;
  }
  // Flipping the top bit makes bucket order follow signed time: bucket 0 starts at -2^31, bucket
  // 256 at 0. Starts and transitions both ascend, so before never moves back and one pass over the
  // table fills every bucket.
  INT32 before = 0;
  for (INT32 bucket = 0; bucket < ZoneBucketCount; ++bucket) {
    const INT32 first = INT32(UINT32(bucket) << ZoneBucketShift ^ 0x80000000u);
    while (before < count && zone->transition_times[before] < first) ++before;
    zone_index.bucket_first[bucket] = UINT16(before);
  }
  zone_index.record = zone;
}

}  // namespace rt

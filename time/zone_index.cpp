#include "time/zone_index.h"

namespace rt {

constinit zone_index_values zone_index = {};

namespace {

INT32 UsedTypes(const zone_rules* Zone) {
  return Zone->type_count < 0 ? 0 : (Zone->type_count > ZoneMaxTypes ? ZoneMaxTypes : Zone->type_count);
}

}  // namespace

INT32 zone_default_type(const zone_rules* Zone) {
  const INT32 Types = UsedTypes(Zone);
  for (INT32 Type = 0; Type < Types; ++Type) {
    if (Zone->time_types[Type].is_dst == 0) return Type;
  }
  return 0;
}

INT32 zone_type_by_scan(const zone_rules* Zone, INT32 Time) {
  const INT32 Count = Zone->transition_count;
  if (Count <= 0 || Time < Zone->transition_times[0]) return zone_default_type(Zone);
  INT32 Next = 1;
  while (Next < Count && Zone->transition_times[Next] <= Time) ++Next;
  return Zone->transition_types[Next - 1];
}

VOID index_zone_rules(const zone_rules* Zone) {
  zone_index.record = nullptr;
  if (Zone == nullptr) return;
  const INT32 Count = Zone->transition_count;
  zone_index.transition_count = Count;
  zone_index.type_count = Zone->type_count;
  zone_index.default_type = zone_default_type(Zone);
  if (Count < 0 || Count > ZoneMaxTransitions) return;
  for (INT32 Index = 1; Index < Count; ++Index) {
    if (Zone->transition_times[Index] < Zone->transition_times[Index - 1]) return;
  }

  // The types a lookup can give: the default one and every one the table names.
  zone_index.reachable_count = 1;
  zone_index.reachable[0] = UINT8(zone_index.default_type);
  for (INT32 Index = 0; Index < Count && zone_index.reachable_count > 0; ++Index) {
    const UINT8 Type = Zone->transition_types[Index];
    bool Known = false;
    for (INT32 Seen = 0; Seen < zone_index.reachable_count; ++Seen) {
      if (zone_index.reachable[Seen] == Type) Known = true;
    }
    if (Known) continue;
    if (zone_index.reachable_count == ZoneMaxReachableTypes) {
      zone_index.reachable_count = 0;
    } else {
      zone_index.reachable[zone_index.reachable_count++] = Type;
    }
  }
  if (zone_index.reachable_count > 0) {
    zone_index.min_offset = Zone->time_types[zone_index.reachable[0]].utc_offset;
    zone_index.max_offset = zone_index.min_offset;
    for (INT32 Seen = 1; Seen < zone_index.reachable_count; ++Seen) {
      const INT32 Offset = Zone->time_types[zone_index.reachable[Seen]].utc_offset;
      if (Offset < zone_index.min_offset) zone_index.min_offset = Offset;
      if (Offset > zone_index.max_offset) zone_index.max_offset = Offset;
    }
  }

  INT32 Before = 0;
  for (INT32 Bucket = 0; Bucket < ZoneBucketCount; ++Bucket) {
    const INT32 First = INT32(UINT32(Bucket) << ZoneBucketShift ^ 0x80000000u);
    while (Before < Count && Zone->transition_times[Before] < First) ++Before;
    zone_index.bucket_first[Bucket] = UINT16(Before);
  }
  zone_index.record = Zone;
}

}  // namespace rt

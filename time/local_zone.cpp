// tzset and the state behind it: the local record, the cache of the last value
// and the POSIX names.
#include "time/local_zone.h"

#include "base/base.h"
#include "base/firmware.h"
#include "libc/error_pair.h"
#include "libc/runtime_block.h"
#include "shell/shell_files.h"
#include "uefi/status.h"

namespace rt {

constinit zone_rules* local_zone = nullptr;
constinit INT32 tz_cache_state = 0;
constinit CHAR8 tz_cached_value[TzCacheLength] = {};

constinit const CHAR8* tzname[2] = {"WILDABBR", "WILDABBR"};
constinit INT32 timezone = 0;
constinit INT32 daylight = 0;

EFI_STATUS alloc_zone_rules(zone_rules** zone) {
  VOID* memory = nullptr;
  // The record outlives every run of the runtime, so it is loader data rather
  // than the pool helpers' boot-services data.
  EFI_STATUS status =
      FirmwareContext.BootServices->AllocatePool(EfiLoaderData, sizeof(zone_rules), &memory);
  *zone = status == EFI_SUCCESS ? static_cast<zone_rules*>(memory) : nullptr;
  return status;
}

namespace {

// EFI_SUCCESS: the record exists afterwards. Otherwise the allocation's status,
// and the names say "GMT".
EFI_STATUS ensure_local_zone() {
  if (local_zone != nullptr) return EFI_SUCCESS;
  const EFI_STATUS status = alloc_zone_rules(&local_zone);
  if (status != EFI_SUCCESS) publish_zone_names();
  return status;
}

VOID load_fixed_name(const CHAR8* name) {
  (void)parse_zone_spec(name, local_zone, zone_spec_mode::fixed_name);
}

VOID load_empty_setting(zone_rules* zone) {
  zone->transition_count = 0;
  zone->type_count = 0;
  zone->time_types[0] = {0, 0, 0};
  CopyBounded8(zone->abbrev_chars, "GMT", ZoneMaxAbbrevChars);
  index_zone_rules(zone);
}

// The variable's value narrowed unit by unit up to the terminator into text,
// which holds NarrowScratchLength bytes. A value that does not fit is read no
// further than that and counts as an invalid setting, too long to be cached:
// false.
bool narrow_setting(const CHAR16* value, CHAR8* text) {
  for (UINTN units = 0; units < NarrowScratchLength; ++units) {
    const CHAR16 unit = value[units];
    text[units] = CHAR8(unit & 0xFF);
    if (unit == 0) return true;
  }
  return false;
}

bool setting_is_cached(const CHAR8* text) {
  if (tz_cache_state <= 0) return false;
  // Both texts end within their arrays, the cached one within 256 bytes.
  UINTN index = 0;
  while (text[index] != 0 && text[index] == tz_cached_value[index]) ++index;
  return text[index] == tz_cached_value[index];
}

VOID remember_setting(const CHAR8* text, bool fits) {
  if (fits && StrLen8(text) < TzCacheLength) {
    tz_cache_state = 1;
    CopyBounded8(tz_cached_value, text, TzCacheLength);
  } else {
    tz_cache_state = 0;
  }
}

// An invalid setting, or one that names a zone file, is UTC named "GMT".
VOID load_setting(const CHAR8* text, bool fits) {
  if (!fits || text[0] == ':') {
    load_fixed_name("GMT");
  } else if (text[0] == 0) {
    load_empty_setting(local_zone);
  } else if (parse_zone_spec(text, local_zone, zone_spec_mode::rules) != 0) {
    load_fixed_name("GMT");
  }
}

// The zone of a present "TZ" value, unless it is the value parsed last.
EFI_STATUS load_tz_value(const CHAR16* value) {
  CHAR8* text = runtime_block->narrow_scratch;
  const bool fits = narrow_setting(value, text);
  if (fits && setting_is_cached(text)) return EFI_SUCCESS;
  remember_setting(text, fits);
  const EFI_STATUS status = ensure_local_zone();
  if (status != EFI_SUCCESS) return status;
  load_setting(text, fits);
  publish_zone_names();
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS load_utc_default() {
  if (tz_cache_state < 0) return EFI_SUCCESS;
  tz_cache_state = -1;
  const EFI_STATUS status = ensure_local_zone();
  if (status != EFI_SUCCESS) return status;
  load_fixed_name("GMT");
  publish_zone_names();
  return EFI_SUCCESS;
}

VOID tzset() {
  CHAR16* name = runtime_block->wide_scratch;
  WidenString(name, "TZ");
  const CHAR16* value = GetShellVariable(name);
  const EFI_STATUS status = value == nullptr ? load_utc_default() : load_tz_value(value);
  // Without a record every local time is UTC; errno says why.
  if (status != EFI_SUCCESS) (void)fail_with_errno(ENOMEM);
}

VOID publish_zone_names() {
  tzname[0] = "WILDABBR";
  tzname[1] = "WILDABBR";
  daylight = 0;
  timezone = 0;
  const zone_rules* zone = local_zone;
  if (zone == nullptr) {
    tzname[0] = "GMT";
    tzname[1] = "GMT";
    return;
  }
  for (INT32 index = 0; index < zone->type_count; ++index) {
    const local_time_type& type = zone->time_types[index];
    tzname[type.is_dst] = zone->abbrev_chars + type.abbrev_index;
    if (type.is_dst != 0) daylight = 1;
    if (index == 0 || type.is_dst == 0) timezone = -type.utc_offset;
  }
  for (INT32 index = 0; index < zone->transition_count; ++index) {
    const local_time_type& type = zone->time_types[zone->transition_types[index]];
    tzname[type.is_dst] = zone->abbrev_chars + type.abbrev_index;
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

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

// Whether the value, narrowed, is the value parsed last and fits the scratch
// area: compared unit by unit with the cached text, by the units' low bytes
// as the narrowing keeps them, without narrowing it first, since the same
// value comes back at nearly every call. The scratch area then keeps what the
// last parse left in it.
bool value_is_cached(const CHAR16* value) {
  if (tz_cache_state <= 0) return false;
  // The cached text ends within its 256 bytes, so the comparison stops there.
  UINTN units = 0;
  // A word of units at a time while the value's words are aligned, so that no
  // read reaches past the word that holds its terminator: their low bytes,
  // packed, against as many cached bytes. A word that differs, or holds a
  // zero low byte, is left to the units one by one.
  constexpr UINTN PerWord = sizeof(UINTN) / 2;
  if (UINTN(value) % sizeof(UINTN) == 0) {
    constexpr UINTN LowBytes = ~UINTN(0) / 0xFFFF * 0xFF;
    constexpr UINTN Ones = ~UINTN(0) / 0xFF;
    constexpr UINTN PackedHalf = ~UINTN(0) >> (4 * sizeof(UINTN));
    for (;; units += PerWord) {
      const UINTN word = ReadAlignedWord(value + units);
      UINTN packed = word & LowBytes;  // the low bytes, two apart
      packed = (packed | packed >> 8) & (~UINTN(0) / 0xFFFFFFFF * 0xFFFF);
      if constexpr (sizeof(UINTN) == 8) packed = (packed | packed >> 16) & 0xFFFFFFFF;
      UINTN cached = 0;
      __builtin_memcpy(&cached, tz_cached_value + units, PerWord);
      const UINTN zeros = (packed - Ones) & ~packed & (Ones << 7) & PackedHalf;
      if (packed != cached || zeros != 0) break;
    }
  }
  for (;; ++units) {
    const CHAR8 narrowed = CHAR8(value[units] & 0xFF);
    if (narrowed != tz_cached_value[units]) return false;
    if (narrowed == 0) break;
  }
  // A unit whose low byte is zero ends the narrowed text before the value's
  // own end, which must still lie within the scratch area.
  while (value[units] != 0) {
    if (++units == NarrowScratchLength) return false;
  }
  return true;
}

// The zone of a present "TZ" value, unless it is the value parsed last.
EFI_STATUS load_tz_value(const CHAR16* value) {
  if (value_is_cached(value)) return EFI_SUCCESS;
  CHAR8* text = runtime_block->narrow_scratch;
  const bool fits = narrow_setting(value, text);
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

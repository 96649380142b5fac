// strftime in the C locale, every conversion of ISO C with its E and O forms,
// %z and %Z from the local zone's rules (time/strftime.cpp).
#pragma once

#include <stddef.h>

#include "base/c_names.h"
#include "time/calendar.h"

namespace rt {

// Of a record that carries no offset of its own, %z and %Z tell the local
// zone's type that tm_isdst names (standard or daylight saving), and nothing
// when tm_isdst is negative. A conversion that ISO C does not name is copied
// as written.
RT_C size_t strftime(char* __restrict s, size_t maxsize, const char* __restrict format,
                     const struct tm* __restrict time);

// The ISO 8601 week-based year and week (1..53) of a record's tm_year,
// tm_yday and tm_wday.
VOID iso_week_of(const struct tm* time, INT64* year, INT32* week);

}  // namespace rt

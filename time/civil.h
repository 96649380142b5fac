// The civil calendar by arithmetic: day counts since 1970-01-01 from dates and
// back, with no table and no loop. Shared by the conversions and the search
// of the local-time inverse.
#pragma once

#include "uefi/types.h"

namespace rt {

// Counted from March, the months repeat their lengths every five months (153
// days) and the leap day ends the year; days are counted from 1 March of year
// 0, where a 400-year era of 146097 days begins, so that every count met here
// is positive.
inline constexpr INT32 CivilDaysPer400Years = 146097;
inline constexpr INT32 CivilDaysFromMarch0To1970 = 719468;

// Years beyond those that a 32-bit instant moved by any 32-bit offset can fall
// in are never converted to days.
inline constexpr INT32 CivilFirstYear = 1832;
inline constexpr INT32 CivilLastYear = 2108;

// Days since the epoch of a calendar-valid date (month 0..11, day within its
// month) in a year from CivilFirstYear to CivilLastYear.
//
// By the Euclidean affine functions of Neri and Schneider: with the year
// counted from March, its days are 1461 years / 4 less the centuries and
// plus their quarters, its months' days (979 months - 2919) / 32, the months
// counted 3 to 14 from March.
constexpr INT32 days_from_civil(INT32 year, INT32 month, INT32 day) {
  const UINT32 january = month < 2 ? 1 : 0;  // or February: of the year before
  const UINT32 march_year = UINT32(year) - january;
  const UINT32 march_month = UINT32(month) + (january != 0 ? 13 : 1);
  const UINT32 century = march_year / 100;
  const UINT32 year_days = 1461 * march_year / 4 - century + century / 4;
  const UINT32 month_days = (979 * march_month - 2919) / 32;
  return INT32(year_days + month_days + UINT32(day) - 1) - CivilDaysFromMarch0To1970;
}
static_assert(days_from_civil(1970, 0, 1) == 0 && days_from_civil(2000, 0, 1) == 10957);
static_assert(days_from_civil(2000, 2, 1) - days_from_civil(2000, 1, 1) == 29);
static_assert(days_from_civil(1900, 2, 1) - days_from_civil(1900, 1, 1) == 28);

struct civil_date {
  INT32 year;
  INT32 month;     // 0..11
  INT32 day;       // 1..31
  INT32 year_day;  // 0..365, from 1 January
};

// From 1 January 1901 to 31 December 2099 every fourth year is a leap year,
// so there the century step can be left out: counted from 1 March 1900, the
// days go straight into the four-year step, which is exact for counts below
// 80000, more than those 200 years hold. The date of every instant of the
// 32-bit range in every zone lies there.
inline constexpr INT32 CivilQuadrennialFirst = -25202;  // 1901-01-01
inline constexpr INT32 CivilQuadrennialLast = 47481;    // 2099-12-31
inline constexpr INT32 CivilDaysFrom1900March = 25508;

// The date of a day count since the epoch, for every count that a 32-bit
// instant moved by any 32-bit offset gives.
//
// By the Euclidean affine functions of Neri and Schneider: the century and
// the day of the century from four times the days since 1 March of year 0;
// the year of the century and its day from one 32-by-32-bit product; month
// and day from one more. Inline in its one caller, the conversion.
__attribute__((always_inline)) constexpr civil_date civil_from_days(INT32 days) {
  UINT32 century = 19;
  UINT32 quarters = 4 * UINT32(days + CivilDaysFrom1900March) + 3;
  if (UINT32(days - CivilQuadrennialFirst) > UINT32(CivilQuadrennialLast - CivilQuadrennialFirst)) {
    quarters = 4 * UINT32(days + CivilDaysFromMarch0To1970) + 3;
    century = quarters / CivilDaysPer400Years;
    quarters = (quarters % CivilDaysPer400Years) | 3;
  }
  const UINT64 product = UINT64(2939745) * quarters;
  const UINT32 year_of_century = UINT32(product >> 32);
  const UINT32 day_of_year = UINT32(product) / 2939745 / 4;  // from 1 March
  const UINT32 month_and_day = 2141 * day_of_year + 197913;  // month 3..14 above, day below
  const INT32 year = INT32(100 * century + year_of_century);
  civil_date date = {};
  date.day = INT32((month_and_day & 0xFFFF) / 2141) + 1;
  if (day_of_year < 306) {
    // March to December of the year counted from March.
    const bool leap = (year_of_century & 3) == 0 && (year_of_century != 0 || (century & 3) == 0);
    date.year = year;
    date.month = INT32(month_and_day >> 16) - 1;
    date.year_day = INT32(day_of_year) + 59 + (leap ? 1 : 0);
  } else {
    date.year = year + 1;
    date.month = INT32(month_and_day >> 16) - 13;
    date.year_day = INT32(day_of_year) - 306;
  }
  return date;
}
static_assert(civil_from_days(0).year == 1970 && civil_from_days(0).year_day == 0);
static_assert(civil_from_days(11016).month == 1 && civil_from_days(11016).day == 29);  // 2000-02-29

}  // namespace rt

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
constexpr INT32 DaysFromCivil(INT32 Year, INT32 Month, INT32 Day) {
  const UINT32 MarchYear = UINT32(Year) - (Month < 2 ? 1 : 0);
  const UINT32 MarchMonth = UINT32(Month < 2 ? Month + 10 : Month - 2);
  return INT32(MarchYear * 365 + MarchYear / 4 - MarchYear / 100 + MarchYear / 400 +
               (153 * MarchMonth + 2) / 5 + UINT32(Day) - 1) -
         CivilDaysFromMarch0To1970;
}
static_assert(DaysFromCivil(1970, 0, 1) == 0 && DaysFromCivil(2000, 0, 1) == 10957);
static_assert(DaysFromCivil(2000, 2, 1) - DaysFromCivil(2000, 1, 1) == 29);
static_assert(DaysFromCivil(1900, 2, 1) - DaysFromCivil(1900, 1, 1) == 28);

struct CivilDate {
  INT32 Year;
  INT32 Month;    // 0..11
  INT32 Day;      // 1..31
  INT32 YearDay;  // 0..365, from 1 January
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
__attribute__((always_inline)) constexpr CivilDate CivilFromDays(INT32 Days) {
  UINT32 Century = 19;
  UINT32 Quarters = 4 * UINT32(Days + CivilDaysFrom1900March) + 3;
  if (UINT32(Days - CivilQuadrennialFirst) > UINT32(CivilQuadrennialLast - CivilQuadrennialFirst)) {
    Quarters = 4 * UINT32(Days + CivilDaysFromMarch0To1970) + 3;
    Century = Quarters / CivilDaysPer400Years;
    Quarters = (Quarters % CivilDaysPer400Years) | 3;
  }
  const UINT64 Product = UINT64(2939745) * Quarters;
  const UINT32 YearOfCentury = UINT32(Product >> 32);
  const UINT32 DayOfYear = UINT32(Product) / 2939745 / 4;  // from 1 March
  const UINT32 MonthAndDay = 2141 * DayOfYear + 197913;     // month 3..14 above, day below
  const INT32 Year = INT32(100 * Century + YearOfCentury);
  CivilDate Date = {};
  Date.Day = INT32((MonthAndDay & 0xFFFF) / 2141) + 1;
  if (DayOfYear < 306) {
    // March to December of the year counted from March.
    const bool Leap = (YearOfCentury & 3) == 0 && (YearOfCentury != 0 || (Century & 3) == 0);
    Date.Year = Year;
    Date.Month = INT32(MonthAndDay >> 16) - 1;
    Date.YearDay = INT32(DayOfYear) + 59 + (Leap ? 1 : 0);
  } else {
    Date.Year = Year + 1;
    Date.Month = INT32(MonthAndDay >> 16) - 13;
    Date.YearDay = INT32(DayOfYear) - 306;
  }
  return Date;
}
static_assert(CivilFromDays(0).Year == 1970 && CivilFromDays(0).YearDay == 0);
static_assert(CivilFromDays(11016).Month == 1 && CivilFromDays(11016).Day == 29);  // 2000-02-29

}  // namespace rt

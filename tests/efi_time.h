// An EFI_TIME of a calendar time with no time zone given, for the tests on the
// host and the conformance application on the firmware alike.
#pragma once

#include "uefi/types.h"

namespace rt {

constexpr EFI_TIME MakeTime(UINT16 Year, UINT8 Month, UINT8 Day, UINT8 Hour, UINT8 Minute,
                            UINT8 Second) {
  EFI_TIME Time = {};
  Time.Year = Year;
  Time.Month = Month;
  Time.Day = Day;
  Time.Hour = Hour;
  Time.Minute = Minute;
  Time.Second = Second;
  Time.TimeZone = EFI_UNSPECIFIED_TIMEZONE;
  return Time;
}

}  // namespace rt

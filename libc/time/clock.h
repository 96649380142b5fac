// The firmware clock as the C library tells it: the calendar time, the
// monotonic clock, the processor-time clock and the sleeps on the boot
// services' Stall (libc/time/clock.cpp).
#pragma once

#include "base/c_names.h"
#include "time/calendar.h"
#include "uefi/uefi.h"

namespace rt {

using clock_t = long;
using clockid_t = int;

struct timespec {
  time_t tv_sec;
  long tv_nsec;
};

inline constexpr int TIME_UTC = 1;
inline constexpr clockid_t CLOCK_REALTIME = 0;
inline constexpr clockid_t CLOCK_MONOTONIC = 1;
inline constexpr clock_t CLOCKS_PER_SEC = 1000000;

RT_C time_t time(time_t* result);
RT_C int timespec_get(struct timespec* result, int base);
RT_C int clock_gettime(clockid_t clock, struct timespec* result);
RT_C clock_t clock();
RT_C int nanosleep(const struct timespec* request, struct timespec* remaining);

// Nanoseconds since the epoch of a clock reading; false for a reading that
// names no valid instant. A reading with a time zone is moved to UTC by it
// (local time = UTC + TimeZone minutes); one without is taken as UTC.
bool efi_time_to_nanoseconds(const EFI_TIME& reading, INT64* nanoseconds);
// Waits at least microseconds on the boot services' Stall, in steps of at
// most a second; the status of the first step that failed, with *waited what
// had passed by then.
EFI_STATUS stall_for(UINT64 microseconds, UINT64* waited);

// Test use only: the monotonic clock and the processor-time era start afresh.
VOID reset_clocks_for_tests();

}  // namespace rt

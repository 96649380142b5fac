/*
 * Turns the firmware's calendar reading into nanoseconds since the epoch and serves the C time
 * calls from that one number. Calendar time uses it directly, while monotonic and processor time
 * pass it through state that absorbs backward steps and remembers the first reading. Results are
 * then split into seconds and nanoseconds or scaled to clock ticks. Sleeping is separate: it waits
 * on Stall and reads no clock.
 */
#include "libc/time/clock.h"

#include "base/firmware.h"
#include "libc/error_pair.h"
#include "time/civil.h"
#include "time/zone_rules.h"

namespace rt {

namespace {

constexpr INT64 NanosecondsPerSecond = 1000000000;
constexpr INT16 MaxZoneMinutes = 1440;

// The monotonic clock is the firmware clock with every step back that it has
// made taken out: a clock set back, or a reading that went back, moves the
// offset so that the count goes on from where it was.
constinit INT64 last_real_reading = 0;
constinit INT64 monotonic_offset = 0;
constinit bool monotonic_started = false;
// The first monotonic reading of the program: where clock() counts from.
constinit INT64 processor_era = 0;

EFI_STATUS read_firmware_clock(INT64* nanoseconds) {
  const EFI_SYSTEM_TABLE* table = FirmwareContext.SystemTable;
  if (table == nullptr || table->RuntimeServices == nullptr ||
      table->RuntimeServices->GetTime == nullptr) {
    return EFI_UNSUPPORTED;
  }
  EFI_TIME reading = {};
  const EFI_STATUS status = table->RuntimeServices->GetTime(&reading, nullptr);
  if (status != EFI_SUCCESS) return status;
  // A reading that names no valid instant counts as a device failure.
  return efi_time_to_nanoseconds(reading, nanoseconds) ? EFI_SUCCESS : EFI_DEVICE_ERROR;
}

EFI_STATUS read_monotonic(INT64* nanoseconds) {
  INT64 real = 0;
  const EFI_STATUS status = read_firmware_clock(&real);
  if (status != EFI_SUCCESS) return status;
  if (!monotonic_started) {
    monotonic_started = true;
    processor_era = real;
  } else if (real < last_real_reading) {
    // Readings of 100, 40 and 50 give 100, 100 and 110: the drop of 60 goes into the offset once
    // and stays there.
    monotonic_offset += last_real_reading - real;
  }
  // The raw reading is kept, without the offset; were the sum kept, later readings after a step
  // back would count as further steps back.
  last_real_reading = real;
  *nanoseconds = real + monotonic_offset;
  return EFI_SUCCESS;
}

// The reading as a timespec; EOVERFLOW past the range of time_t.
int to_timespec(INT64 nanoseconds, struct timespec* result) {
  INT64 seconds = nanoseconds / NanosecondsPerSecond;
  INT64 rest = nanoseconds % NanosecondsPerSecond;
  // Division truncates toward zero, so a time before the epoch needs its remainder made positive:
  // -1 gives 0 and -1, then second -1 and 999999999 nanoseconds.
  if (rest < 0) rest += NanosecondsPerSecond, --seconds;
  if (seconds < -2147483648LL || seconds > 2147483647LL) return fail_with_errno(EOVERFLOW);
  result->tv_sec = time_t(seconds);
  result->tv_nsec = long(rest);
  return 0;
}

}  // namespace

bool efi_time_to_nanoseconds(const EFI_TIME& reading, INT64* nanoseconds) {
  const INT32 year = reading.Year;
  if (year < CivilFirstYear || year > CivilLastYear || reading.Month < 1 || reading.Month > 12) {
    return false;
  }
  // The month was checked above, so it can index the table from 0.
  const INT32 month = reading.Month - 1;
  if (reading.Day < 1 || reading.Day > days_in_month[is_leap_year(year)][month] ||
      reading.Hour > 23 || reading.Minute > 59 || reading.Second > 59 ||
      reading.Nanosecond >= NanosecondsPerSecond) {
    return false;
  }
  // Widened before the multiplication, since the seconds of more than 24855 days pass the signed
  // 32-bit range.
  INT64 seconds = INT64(days_from_civil(year, month, reading.Day)) * 86400 +
                  reading.Hour * 3600 + reading.Minute * 60 + reading.Second;
  if (reading.TimeZone != EFI_UNSPECIFIED_TIMEZONE) {
    if (reading.TimeZone < -MaxZoneMinutes || reading.TimeZone > MaxZoneMinutes) return false;
    // 13:00 with TimeZone 60 becomes 12:00 UTC.
    seconds -= INT64(reading.TimeZone) * 60;
  }
  *nanoseconds = seconds * NanosecondsPerSecond + reading.Nanosecond;
  return true;
}

EFI_STATUS stall_for(UINT64 microseconds, UINT64* waited) {
  constexpr UINT64 Step = 1000000;
  *waited = 0;
  while (*waited < microseconds) {
    // *waited never exceeds microseconds, so this cannot wrap; 2500000 goes out as steps of
    // 1000000, 1000000 and 500000.
    const UINT64 left = microseconds - *waited;
    const UINTN step = UINTN(left < Step ? left : Step);
    const EFI_STATUS status = FirmwareContext.BootServices->Stall(step);
    if (status != EFI_SUCCESS) return status;
    *waited += step;
  }
  return EFI_SUCCESS;
}

time_t time(time_t* result) {
  INT64 now = 0;
  const EFI_STATUS status = read_firmware_clock(&now);
  if (status != EFI_SUCCESS) return time_t(fail_with_status(status));
  struct timespec value = {};
  if (to_timespec(now, &value) != 0) return time_t(-1);
  if (result != nullptr) *result = value.tv_sec;
  return value.tv_sec;
}

int timespec_get(struct timespec* result, int base) {
  if (base != TIME_UTC || result == nullptr) return 0;
  INT64 now = 0;
  const EFI_STATUS status = read_firmware_clock(&now);
  if (status != EFI_SUCCESS) return fail_with_status(status), 0;
  struct timespec value = {};
  if (to_timespec(now, &value) != 0) return 0;
  *result = value;
  return base;
}

int clock_gettime(clockid_t clock, struct timespec* result) {
  if (result == nullptr || (clock != CLOCK_REALTIME && clock != CLOCK_MONOTONIC)) {
    return fail_with_errno(EINVAL);
  }
  INT64 now = 0;
  const EFI_STATUS status =
      clock == CLOCK_REALTIME ? read_firmware_clock(&now) : read_monotonic(&now);
  if (status != EFI_SUCCESS) return fail_with_status(status);
  return to_timespec(now, result);
}

// The firmware runs one program at a time and this one never yields, so the
// time since its first reading is the processor time it has used.
clock_t clock() {
  INT64 now = 0;
  const EFI_STATUS status = read_monotonic(&now);
  if (status != EFI_SUCCESS) return clock_t(fail_with_status(status));
  // The divisor is 1000, so 2500000 ns after the era give 2500 ticks; a first reading made here
  // sets the era and gives 0.
  return clock_t((now - processor_era) / (NanosecondsPerSecond / CLOCKS_PER_SEC));
}

int nanosleep(const struct timespec* request, struct timespec* remaining) {
  if (request == nullptr || request->tv_sec < 0 || request->tv_nsec < 0 ||
      request->tv_nsec >= NanosecondsPerSecond) {
    return fail_with_errno(EINVAL);
  }
  // Rounded up so as not to wait for less than was asked: 1 ns becomes 1 microsecond, 1001 ns
  // become 2.
  const UINT64 wanted = UINT64(request->tv_sec) * 1000000 + UINT64(request->tv_nsec + 999) / 1000;
  UINT64 waited = 0;
  const EFI_STATUS status = stall_for(wanted, &waited);
  if (status == EFI_SUCCESS) return 0;
  if (remaining != nullptr) {
    // When 2500000 microseconds were wanted and only the first step succeeded, 1500000 are left: 1
    // second and 500000000 ns.
    const UINT64 left = wanted - waited;
    remaining->tv_sec = time_t(left / 1000000);
    remaining->tv_nsec = long(left % 1000000) * 1000;
  }
  return fail_with_status(status);
}

VOID reset_clocks_for_tests() {
  last_real_reading = 0;
  monotonic_offset = 0;
  monotonic_started = false;
  processor_era = 0;
}

}  // namespace rt

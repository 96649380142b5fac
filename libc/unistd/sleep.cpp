/*
 * Waits through stall_for in microseconds and maps its status to C results.
 */
#include "libc/unistd/sleep.h"

#include "libc/error_pair.h"
#include "libc/time/clock.h"

namespace rt {

unsigned int sleep(unsigned int seconds) {
  UINT64 waited = 0;
  // Widened first, as 5000 seconds overflow 32-bit microseconds.
  const EFI_STATUS status = stall_for(UINT64(seconds) * 1000000, &waited);
  if (status == EFI_SUCCESS) return 0;
  (void)fail_with_status(status);
  // A part second counts as unslept: 2,700,000 waited in sleep(5) returns 3.
  return seconds - static_cast<unsigned int>(waited / 1000000);
}

int usleep(useconds_t microseconds) {
  UINT64 waited = 0;
  const EFI_STATUS status = stall_for(microseconds, &waited);
  return status == EFI_SUCCESS ? 0 : fail_with_status(status);
}

}  // namespace rt

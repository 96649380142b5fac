#include "libc/unistd/getpid.h"

#include "base/firmware.h"

namespace rt {

pid_t getpid() {
  // Handles are pool addresses, aligned to at least 8 bytes.
  const UINTN address = reinterpret_cast<UINTN>(FirmwareContext.ImageHandle) >> 3;
  const pid_t number = pid_t(UINT32(address ^ (UINT64(address) >> 31)) & 0x7FFFFFFF);
  return number != 0 ? number : 1;
}

}  // namespace rt

// File status: an open descriptor's EFI_FILE_INFO as a struct stat.
#pragma once

#include "libc/include/sys/stat.h"
#include "libc/include/time.h"
#include "uefi/uefi.h"

namespace rt {

inline constexpr UINT32 StatusBlockSize = 512;
// Read and execute for everyone; write for everyone on a writable non-directory.
inline constexpr UINT32 StatusReadExecute = 0x16D;
inline constexpr UINT32 StatusWrite = 0x92;
inline constexpr UINT32 StatusAttributeShift = 20;

// EFI_DEVICE_ERROR without a record (the status record is then untouched).
EFI_STATUS info_to_status(const EFI_FILE_INFO* info, struct stat* status);
// Local time through the "TZ" setting, read again on every call; the broken-down
// form goes through the runtime block's time scratch. -1 when mktime cannot
// convert the time.
INT32 efi_time_to_seconds(const EFI_TIME* time);
// Only the calendar fields, tm_isdst (-1) and the three EFI fields are written.
VOID efi_time_to_tm(struct tm* broken_down, const EFI_TIME* time);

}  // namespace rt

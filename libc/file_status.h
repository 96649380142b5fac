// File status (libc/file_status.cpp): fstat, an open descriptor's
// EFI_FILE_INFO as a struct stat.
#pragma once

#include "base/c_names.h"
#include "time/calendar.h"
#include "uefi/uefi.h"

namespace rt {

inline constexpr UINT32 S_IFMT = 0x1F000;
inline constexpr UINT32 S_IFDIR = 0x4000;
inline constexpr UINT32 S_IFREG = 0x8000;

// Beside the file type and permission bits, st_mode carries the low twelve EFI
// file attribute bits shifted left by 20 (read-only at bit 20, directory at 24).
struct stat {
  UINT64 st_size;
  UINT64 st_physical_size;
  INT64 st_creation_time;  // seconds since the epoch
  INT64 st_atime;
  INT64 st_mtime;
  UINT32 st_mode;
  UINT32 st_blksize;  // always 512
};

// 0, or -1 with errno and last_efi_status set; both are cleared on success.
RT_C int fstat(int fd, struct stat* status);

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

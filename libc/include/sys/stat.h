// libc/file_status.cpp: the file status of an open descriptor.
#pragma once

#include "uefi/types.h"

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
int fstat(int fd, struct stat* status);

}  // namespace rt

// File status (libc/file_status.cpp): fstat, an open descriptor's
// EFI_FILE_INFO as a struct stat, and the conversion that the calls by name
// share.
#pragma once

#include "base/c_names.h"
#include "libc/descriptors.h"
#include "libc/time/clock.h"
#include "time/calendar.h"
#include "uefi/uefi.h"

namespace rt {

using dev_t = UINT32;
using ino_t = UINT64;
using nlink_t = UINT32;
using uid_t = UINT32;
using gid_t = UINT32;
using blksize_t = INT32;
using blkcnt_t = INT64;

inline constexpr UINT32 S_IFMT = 0x1F000;
inline constexpr UINT32 S_IFIFO = 0x1000;
inline constexpr UINT32 S_IFCHR = 0x2000;
inline constexpr UINT32 S_IFDIR = 0x4000;
inline constexpr UINT32 S_IFBLK = 0x6000;
inline constexpr UINT32 S_IFREG = 0x8000;
inline constexpr UINT32 S_IFLNK = 0xA000;
inline constexpr UINT32 S_IFSOCK = 0xC000;
inline constexpr UINT32 S_IWUSR = 0x80;
inline constexpr UINT32 S_IWGRP = 0x10;
inline constexpr UINT32 S_IWOTH = 0x2;

// Beside the file type and permission bits, st_mode carries the low twelve EFI
// file attribute bits shifted left by 20 (read-only at bit 20, directory at
// 24). FAT has no owners, links or inode numbers: st_uid and st_gid are 0,
// st_nlink 1, and st_ino is a hash of the entry's name and creation time,
// which stays while the file is written (two entries of one name created in
// the same second share it). The four times are in the order of the
// information record's; FAT keeps no status-change time, so st_ctim is the
// modification time.
struct stat {
  dev_t st_dev;
  ino_t st_ino;
  mode_t st_mode;
  nlink_t st_nlink;
  uid_t st_uid;
  gid_t st_gid;
  dev_t st_rdev;
  off_t st_size;
  blksize_t st_blksize;  // always 512
  blkcnt_t st_blocks;    // 512-byte blocks of the physical size
  struct timespec st_birthtim;  // the creation time
  struct timespec st_atim;
  struct timespec st_mtim;
  struct timespec st_ctim;
};

// The entry's st_ino, and readdir's d_ino of it: a hash of its name (ASCII
// case folded) and creation time, never 0.
ino_t entry_number(const EFI_FILE_INFO* info);

// 0, or -1 with errno and last_efi_status set; both are cleared on success.
RT_C int fstat(int fd, struct stat* status);

inline constexpr UINT32 StatusBlockSize = 512;
// Read and execute for everyone; write for everyone on a writable non-directory.
inline constexpr UINT32 StatusReadExecute = 0x16D;
inline constexpr UINT32 StatusWrite = 0x92;
inline constexpr UINT32 StatusAttributeShift = 20;

// fstat's mode word alone, for the stream layer's regular-file test: 0, or -1
// with the error pair set as fstat sets it.
int descriptor_mode(int fd, mode_t* mode);
// The mode word of EFI file attributes.
mode_t attributes_to_mode(UINT64 attribute);
// EFI_DEVICE_ERROR without a record (the status record is then untouched).
EFI_STATUS info_to_status(const EFI_FILE_INFO* info, struct stat* status);
// Local time through the "TZ" setting, read again on every call; the broken-down
// form goes through the runtime block's time scratch. -1 when mktime cannot
// convert the time.
INT32 efi_time_to_seconds(const EFI_TIME* time);
// Only the calendar fields, tm_isdst (-1) and the three EFI fields are written.
VOID efi_time_to_tm(struct tm* broken_down, const EFI_TIME* time);

}  // namespace rt

// The <unistd.h> calls that take a file's name: access, unlink and rmdir
// (libc/unistd/file_names.cpp). Names are taken as open takes them.
#pragma once

#include "base/c_names.h"
#include "uefi/uefi.h"

namespace rt {

inline constexpr int F_OK = 0;
inline constexpr int X_OK = 1;
inline constexpr int W_OK = 2;
inline constexpr int R_OK = 4;

// 0 when the name exists and, for W_OK, has no read-only attribute and opens
// for writing; FAT has no other permissions, so R_OK and X_OK hold for every
// name. EACCES for W_OK of a read-only file or directory, EROFS for W_OK on a
// read-only volume (U-Boot opens such media for writing: 0 there), EINVAL for
// other mode bits.
RT_C int access(const char* name, int mode);
// Deletes a file. EISDIR for a directory, EACCES for a read-only file, EROFS
// on a read-only volume; the name stays when it fails.
RT_C int unlink(const char* name);
// Deletes an empty directory. ENOTDIR for a file, ENOTEMPTY for a directory
// that holds anything but "." and "..", EACCES for a read-only one.
RT_C int rmdir(const char* name);

// The name in the wide scratch area, '/' taken as '\\', for the calls that take
// one; null with the error pair set for a name that is empty (ENOENT), does
// not fit or (under C.UTF-8) is no UTF-8, or that FAT cannot hold as written
// (fat_name_refusal). No firmware call is made.
CHAR16* name_in_scratch(const char* name);
// The attributes of what the wide name names, through a read-only open; the
// open's failure otherwise.
EFI_STATUS read_attributes(const CHAR16* name, UINT64* attributes);
// EFI_SUCCESS with *empty when the open directory's entries are "." and ".."
// at most; the read's failure otherwise.
EFI_STATUS directory_is_empty(SHELL_FILE_HANDLE handle, bool* empty);

}  // namespace rt

// The <sys/stat.h> calls beyond fstat (libc/file_status_names.cpp): status by
// name, the read-only attribute as the owner's write bit, directories made,
// and the file mode creation mask. Names are taken as access takes them.
#pragma once

#include "base/c_names.h"
#include "libc/file_status.h"

namespace rt {

// fstat's record for what the name names. A name ending in a separator must
// name a directory (ENOTDIR). 0, or -1 with the error pair set.
RT_C int stat(const char* name, struct stat* status);
// FAT has no symbolic links: stat.
RT_C int lstat(const char* name, struct stat* status);
// Sets the read-only attribute when mode lacks S_IWUSR and clears it
// otherwise; FAT keeps no other permission, so the other bits are taken and
// not kept. EROFS on a read-only volume.
RT_C int chmod(const char* name, mode_t mode);
// chmod of an open file; EINVAL for a console descriptor, EBADF for one not open.
RT_C int fchmod(int fd, mode_t mode);
// Makes an empty directory, read-only when mode without the mask lacks
// S_IWUSR. EEXIST for a name that exists, ENOENT when its parent does not;
// nothing is left behind when it fails.
RT_C int mkdir(const char* name, mode_t mode);
// Sets the mask (its permission bits; 022 at start) and returns the one before.
// mkdir and open with O_CREAT apply it (fopen's files too, made with 0666).
RT_C mode_t umask(mode_t mask);

// open's step for O_CREAT once a mode matters (creating_open): a file that the
// open creates is made read-only when the mode without the mask lacks S_IWUSR,
// and deleted again when the attribute cannot be set. An existing file, and
// one that O_TRUNC replaces, keeps what it had.
error_pair open_created_file(const CHAR16* name, int flags, UINT64 efi_mode, mode_t mode,
                             VOID** handle);

}  // namespace rt

// The <unistd.h> calls that take a file's name: access, unlink and rmdir
// (libc/unistd/file_names.cpp). Names are taken as open takes them.
#pragma once

#include "base/c_names.h"

namespace rt {

inline constexpr int F_OK = 0;
inline constexpr int X_OK = 1;
inline constexpr int W_OK = 2;
inline constexpr int R_OK = 4;

// 0 when the name exists and, for W_OK, has no read-only attribute; FAT has
// no other permissions, so R_OK and X_OK hold for every name. EACCES for
// W_OK of a read-only file or directory, EINVAL for other mode bits.
RT_C int access(const char* name, int mode);
// Deletes a file. EISDIR for a directory, EACCES for a read-only file, EROFS
// on a read-only volume; the name stays when it fails.
RT_C int unlink(const char* name);
// Deletes an empty directory. ENOTDIR for a file, ENOTEMPTY for a directory
// that holds anything but "." and "..", EACCES for a read-only one.
RT_C int rmdir(const char* name);

}  // namespace rt

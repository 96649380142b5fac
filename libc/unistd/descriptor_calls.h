// The descriptor calls of <unistd.h> beyond reading and writing: isatty, dup,
// fsync and ftruncate (libc/unistd/descriptor_calls.cpp).
#pragma once

#include "base/c_names.h"
#include "libc/descriptors.h"

namespace rt {

// 1 for a console descriptor; 0 with errno ENOTTY for a file, EBADF for a
// descriptor not open.
RT_C int isatty(int fd);
// The lowest free descriptor, sharing fd's object; -1 with EBADF or EMFILE.
RT_C int dup(int fd);
// The file's data and information written to the disk (FlushFile). EINVAL
// for a console; 0 at once for a descriptor open for reading only, whose
// handle holds nothing back (the firmware refuses to flush one).
RT_C int fsync(int fd);
// The file's size made length, zeros filling what it grows by; the position
// stays. EBADF for a descriptor not open, EINVAL for a console, a descriptor
// not open for writing or a negative length, EISDIR for a directory, EFBIG
// beyond what FAT holds (4 GiB - 1); the firmware's refusals otherwise
// (EACCES for a read-only file, EROFS for a read-only volume, ENOSPC).
RT_C int ftruncate(int fd, off_t length);

}  // namespace rt

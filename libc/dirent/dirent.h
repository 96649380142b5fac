// Directory streams (libc/dirent/dirent.cpp): opendir, fdopendir, readdir,
// rewinddir, closedir and dirfd over a descriptor of the C library open on a
// directory; scandir and alphasort (libc/dirent/scandir.cpp).
//
// - Every directory lists "." and ".." first, the root too (FAT keeps them in
//   every directory but the root, and a POSIX tool counts on them); at the
//   root both name the root.
// - d_name is the firmware's UCS-2 name in the program's characters: UTF-8
//   under C.UTF-8 (a surrogate pair one four-byte character, a lone surrogate
//   U+FFFD, as argv has them); in the "C" locale, where a byte is a character,
//   a unit up to U+00FF is that byte, so that open finds the name again, and
//   one above it, which no byte holds, becomes '?', which FAT refuses in a
//   name: the entry is listed, and no open of its d_name reaches another file.
// - d_ino is the entry's st_ino (entry_number, libc/file_status.h: FAT has no
//   serial numbers), the same in every read and run while the entry keeps its
//   name and creation time; "." has its directory's, and so has ".." at the root.
// - d_type is DT_DIR or DT_REG.
#pragma once

#include <stddef.h>

#include "base/c_names.h"
#include "uefi/uefi.h"

namespace rt {

inline constexpr unsigned char DT_UNKNOWN = 0;
inline constexpr unsigned char DT_DIR = 4;
inline constexpr unsigned char DT_REG = 8;

// Room for a FAT name of 255 UCS-2 units as UTF-8 (three bytes a unit at
// most) and its terminator.
inline constexpr size_t DirentNameSize = 767;

struct dirent {
  UINT64 d_ino;
  unsigned char d_type;
  char d_name[DirentNameSize];
};
static_assert(sizeof(struct dirent) == 776, "the layout of <dirent.h>");

// A directory stream: the descriptor, the firmware's record of the entry
// being read (grown when an entry needs more room), and what readdir gives.
struct DIR {
  int fd;
  VOID* handle;             // the descriptor's handle when the stream was made
  UINT64 number;            // the directory's own st_ino, which "." has
  EFI_FILE_INFO* record;
  UINTN record_size;
  UINT32 dots_left;         // "." and ".." still to give before the held record
  bool started;             // the first record has been read since the start
  bool holding;             // record holds an entry not given yet
  struct dirent entry;
};

// The stream of the directory name names, through open. Null with errno set:
// open's errors (ENOENT, EMFILE...), ENOTDIR for a file or a console name,
// ENOMEM.
RT_C DIR* opendir(const char* name);
// A stream over fd, which must be open on a directory; closedir closes fd.
// EBADF for a descriptor that is not open, ENOTDIR for one on a file or a
// console, ENOMEM.
RT_C DIR* fdopendir(int fd);
// The next entry, or null: at the end with errno untouched; with errno set
// for a failure (EBADF for a null stream or one whose descriptor was closed,
// ENOMEM for an entry larger than the room, ENAMETOOLONG for a name that does
// not fit d_name, the firmware's status otherwise). The record stays valid
// until the next readdir, rewinddir or closedir of the stream.
RT_C struct dirent* readdir(DIR* stream);
RT_C void rewinddir(DIR* stream);
// Closes the descriptor and frees the stream: close's result. EBADF for null.
RT_C int closedir(DIR* stream);
// The stream's descriptor; -1 with EBADF for null.
RT_C int dirfd(DIR* stream);

// The entries of the directory that filter (null: all) keeps, each in a block
// of malloc, in an array of malloc ordered by compare (null: as read); the
// caller frees each and the array. The count, or -1 with errno set and
// nothing left allocated.
RT_C int scandir(const char* name, struct dirent*** list, int (*filter)(const struct dirent*),
                 int (*compare)(const struct dirent**, const struct dirent**));
// strcoll of the names.
RT_C int alphasort(const struct dirent** first, const struct dirent** second);

// readdir's work: 0 with *entry the next one or null at the end, or the
// error number with the error pair set. errno is not written on success.
int read_directory_entry(DIR* stream, struct dirent** entry);

}  // namespace rt

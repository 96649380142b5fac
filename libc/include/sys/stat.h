/* <sys/stat.h>: the status of an open file. */
#ifndef _SYS_STAT_H
#define _SYS_STAT_H

#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

#define S_IFMT 0x1F000
#define S_IFDIR 0x4000
#define S_IFREG 0x8000
#define S_ISDIR(mode) (((mode) & S_IFMT) == S_IFDIR)
#define S_ISREG(mode) (((mode) & S_IFMT) == S_IFREG)

/* Beside the file type and permission bits, st_mode carries the low twelve EFI
   file attribute bits shifted left by 20 (read-only at bit 20, directory at
   24). The times are seconds since the epoch. */
struct stat {
  unsigned long long st_size;
  unsigned long long st_physical_size;
  long long st_creation_time;
  long long st_atime;
  long long st_mtime;
  mode_t st_mode;
  unsigned int st_blksize; /* always 512 */
};

/* 0, or -1 with errno set. */
int fstat(int fd, struct stat *status);

#ifdef __cplusplus
}
#endif

#endif

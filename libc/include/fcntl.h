/* <fcntl.h>: opening files and the console devices "stdin:", "stdout:" and
   "stderr:" by name. */
#ifndef _FCNTL_H
#define _FCNTL_H

#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

#define O_ACCMODE 0x3
#define O_RDONLY 0x0
#define O_WRONLY 0x1
#define O_RDWR 0x2
#define O_APPEND 0x8
#define O_CREAT 0x200
#define O_TRUNC 0x400
#define O_EXCL 0x800

/* '/' in the name is taken as '\'. Files are always readable and writable by
   all: a mode after the flags is taken and ignored. The lowest free
   descriptor, or -1 with errno set. */
int open(const char *name, int flags, ...);

#ifdef __cplusplus
}
#endif

#endif

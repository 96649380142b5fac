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

/* '/' in the name is taken as '\'. With O_CREAT a mode follows the flags: a
   file the open creates is read-only when the mode without the umask lacks
   S_IWUSR (FAT keeps no other permission); the descriptor is still writable as
   asked. The lowest free descriptor, or -1 with errno set. */
int open(const char *name, int flags, ...);
/* open(name, O_WRONLY | O_CREAT | O_TRUNC, mode). */
int creat(const char *name, mode_t mode);

#ifdef __cplusplus
}
#endif

#endif

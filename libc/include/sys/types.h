/* <sys/types.h>: the POSIX types of the library's calls. */
#ifndef _SYS_TYPES_H
#define _SYS_TYPES_H

#define __need_size_t
#include <stddef.h>

#include <sys/_time_types.h>

typedef __PTRDIFF_TYPE__ ssize_t; /* as wide as size_t */
typedef long long off_t; /* 64 bits on every architecture */
typedef unsigned int mode_t;
typedef int pid_t;
typedef unsigned int uid_t;
typedef unsigned int gid_t;
typedef unsigned int id_t;
typedef unsigned int dev_t;
typedef unsigned long long ino_t;
typedef unsigned int nlink_t;
typedef int blksize_t;
typedef long long blkcnt_t;
typedef long suseconds_t;
typedef unsigned int useconds_t;

#endif

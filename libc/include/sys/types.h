/* <sys/types.h>: the POSIX types of the library's calls. */
#ifndef _SYS_TYPES_H
#define _SYS_TYPES_H

#define __need_size_t
#include <stddef.h>

#ifndef __rt_ssize_t_defined
#define __rt_ssize_t_defined
typedef __PTRDIFF_TYPE__ ssize_t; /* as wide as size_t */
#endif
#ifndef __rt_off_t_defined
#define __rt_off_t_defined
typedef long long off_t; /* 64 bits on every architecture */
#endif
#ifndef __rt_mode_t_defined
#define __rt_mode_t_defined
typedef unsigned int mode_t;
#endif
#ifndef __rt_time_t_defined
#define __rt_time_t_defined
typedef int time_t; /* seconds since 1970-01-01 00:00:00 UTC, 32 bits */
#endif
#ifndef __rt_clock_t_defined
#define __rt_clock_t_defined
typedef long clock_t;
#endif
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

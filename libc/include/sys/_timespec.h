/* <sys/_timespec.h>: struct timespec, which both <time.h> and <sys/stat.h>
   define. */
#ifndef _SYS__TIMESPEC_H
#define _SYS__TIMESPEC_H

#include <sys/_time_types.h>

struct timespec {
  time_t tv_sec;
  long tv_nsec;
};

#endif

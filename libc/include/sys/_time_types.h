/* <sys/_time_types.h>: time_t and clock_t, which both <time.h> and
   <sys/types.h> define; nothing else, so that <time.h> brings no POSIX type. */
#ifndef _SYS__TIME_TYPES_H
#define _SYS__TIME_TYPES_H

#ifndef __rt_time_t_defined
#define __rt_time_t_defined
typedef int time_t; /* seconds since 1970-01-01 00:00:00 UTC, 32 bits */
#endif
#ifndef __rt_clock_t_defined
#define __rt_clock_t_defined
typedef long clock_t;
#endif

#endif

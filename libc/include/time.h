/* <time.h>: calendar time, the local zone from the shell variable TZ and
   mktime. */
#ifndef _TIME_H
#define _TIME_H

#define __need_size_t
#define __need_NULL
#include <stddef.h>

#include <sys/_time_types.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The members in the library's order; the last three carry the EFI_TIME
   fields that file status keeps. */
struct tm {
  int tm_year;  /* years since 1900 */
  int tm_mon;   /* 0 = January */
  int tm_mday;
  int tm_hour;
  int tm_min;
  int tm_sec;
  int tm_wday;  /* 0 = Sunday */
  int tm_yday;  /* 0 = 1 January */
  int tm_isdst; /* > 0 daylight saving, 0 standard, < 0 unknown */
  int tm_efi_timezone;
  int tm_efi_daylight;
  unsigned int tm_nanosecond;
};

/* [0] standard, [1] daylight-saving abbreviation of the local zone. */
extern char *tzname[2];
/* Seconds west of UTC of standard time. */
extern long timezone;
/* 1 when the local zone has daylight saving. */
extern int daylight;

void tzset(void);
/* The time value of *time read as local time, *time rewritten in normalised
   form; -1 when there is none. */
time_t mktime(struct tm *time);

#ifdef __cplusplus
}
#endif

#endif

/* <time.h>: calendar time, the local zone from the shell variable TZ and
   mktime. */
#ifndef _TIME_H
#define _TIME_H

#define __need_size_t
#define __need_NULL
#include <stddef.h>

#include <sys/_time_types.h>
#include <sys/_timespec.h>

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

#ifndef __rt_clockid_t_defined
#define __rt_clockid_t_defined
typedef int clockid_t;
#endif

#define TIME_UTC 1
#define CLOCK_REALTIME 0
/* The firmware clock with every step back taken out. */
#define CLOCK_MONOTONIC 1
/* clock() counts from the program's first clock reading. */
#define CLOCKS_PER_SEC 1000000L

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
/* The UTC inverse: -1 with EOVERFLOW when time_t cannot hold the value. */
time_t timegm(struct tm *time);

/* The firmware clock; a reading with a time zone is moved to UTC by it, one
   without is taken as UTC. Where TZ is unset the local zone is UTC ("GMT"). */
time_t time(time_t *result);
int timespec_get(struct timespec *result, int base);
int clock_gettime(clockid_t clock, struct timespec *result);
clock_t clock(void);
/* On the firmware's Stall, rounded up to whole microseconds. */
int nanosleep(const struct timespec *request, struct timespec *remaining);
double difftime(time_t end, time_t start);

struct tm *gmtime(const time_t *time);
struct tm *gmtime_r(const time_t *time, struct tm *result);
struct tm *localtime(const time_t *time);
struct tm *localtime_r(const time_t *time, struct tm *result);
char *asctime(const struct tm *time);
char *ctime(const time_t *time);
/* In the C locale; %z and %Z tell the local zone's type that tm_isdst names,
   and nothing when it is negative. */
size_t strftime(char *__restrict s, size_t maxsize, const char *__restrict format,
                const struct tm *__restrict time);

#ifdef __cplusplus
}
#endif

#endif

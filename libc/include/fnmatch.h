/* <fnmatch.h>: shell wildcard patterns, one byte a character. */
#ifndef _FNMATCH_H
#define _FNMATCH_H

#ifdef __cplusplus
extern "C" {
#endif

#define FNM_NOMATCH 1
#define FNM_PATHNAME 0x1 /* '/' only by an explicit '/' */
#define FNM_NOESCAPE 0x2 /* '\' is an ordinary character */
#define FNM_PERIOD 0x4   /* a leading '.' only by an explicit '.' */

/* 0 on a match, FNM_NOMATCH otherwise (also for a pattern that ends in a lone
   '\', or whose bracket holds a "[:", "[." or "[=" that names nothing). */
int fnmatch(const char *pattern, const char *string, int flags);

#ifdef __cplusplus
}
#endif

#endif

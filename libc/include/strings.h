/* <strings.h>: comparisons that ignore case. */
#ifndef _STRINGS_H
#define _STRINGS_H

#define __need_size_t
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Only the sign of the result counts; 0 means equal apart from case. */
int strcasecmp(const char *a, const char *b);
int strncasecmp(const char *a, const char *b, size_t count);

#ifdef __cplusplus
}
#endif

#endif

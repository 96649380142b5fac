/* <stdlib.h>: conversions, memory, the program's end, the environment,
   sorting and searching, integer arithmetic and multibyte characters. */
#ifndef _STDLIB_H
#define _STDLIB_H

#define __need_size_t
#define __need_wchar_t
#define __need_NULL
#include <stddef.h>

#include <sys/_wait_status.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
  int quot;
  int rem;
} div_t;
typedef struct {
  long quot;
  long rem;
} ldiv_t;
typedef struct {
  long long quot;
  long long rem;
} lldiv_t;

/* exit(0) ends the image with EFI_SUCCESS; any other value with an error
   status whose low bits are the value (see the kit's README). */
#define EXIT_SUCCESS 0
#define EXIT_FAILURE 1
#define RAND_MAX 0x7FFFFFFF
/* The longest multibyte character of the current locale: 1 in "C", 4 in
   "C.UTF-8". */
#define MB_CUR_MAX (__mb_cur_max())
size_t __mb_cur_max(void);

double atof(const char *text);
int atoi(const char *text);
long atol(const char *text);
long long atoll(const char *text);
double strtod(const char *__restrict text, char **__restrict end);
float strtof(const char *__restrict text, char **__restrict end);
long double strtold(const char *__restrict text, char **__restrict end);
long strtol(const char *__restrict text, char **__restrict end, int base);
long long strtoll(const char *__restrict text, char **__restrict end, int base);
unsigned long strtoul(const char *__restrict text, char **__restrict end, int base);
unsigned long long strtoull(const char *__restrict text, char **__restrict end, int base);

int rand(void);
void srand(unsigned int seed);

void *aligned_alloc(size_t alignment, size_t size);
int posix_memalign(void **result, size_t alignment, size_t size);
void *calloc(size_t count, size_t size);
void free(void *block);
void *malloc(size_t size);
void *realloc(void *block, size_t size);

/* Writes "Aborted" on standard error and ends the image with EFI_ABORTED,
   once SIGABRT has been raised. */
__attribute__((__noreturn__)) void abort(void);
/* At least 32 functions, called in the reverse order of their registration. */
int atexit(void (*function)(void));
int at_quick_exit(void (*function)(void));
__attribute__((__noreturn__)) void exit(int status);
__attribute__((__noreturn__)) void _Exit(int status);
__attribute__((__noreturn__)) void quick_exit(int status);
/* What setenv, unsetenv or putenv made of the name, else the shell's variable
   of that name in UTF-8; or null. */
char *getenv(const char *name);
/* The program's own variables: the shell's are never changed, so nothing set
   here outlives the program. EINVAL for an empty name or one with '='. */
int setenv(const char *name, const char *value, int overwrite);
int unsetenv(const char *name);
/* The string itself becomes the variable: a later change of its value is
   what getenv gives. EINVAL without '='. */
int putenv(char *string);
/* Runs the command line through the shell; its end as a wait status
   (WEXITSTATUS). system(NULL): nonzero when a shell runs commands. */
int system(const char *command);

void *bsearch(const void *key, const void *base, size_t count, size_t size,
              int (*compare)(const void *, const void *));
void qsort(void *base, size_t count, size_t size, int (*compare)(const void *, const void *));

int abs(int value);
long labs(long value);
long long llabs(long long value);
div_t div(int numerator, int denominator);
ldiv_t ldiv(long numerator, long denominator);
lldiv_t lldiv(long long numerator, long long denominator);

int mblen(const char *text, size_t size);
int mbtowc(wchar_t *__restrict character, const char *__restrict text, size_t size);
int wctomb(char *text, wchar_t character);
size_t mbstowcs(wchar_t *__restrict to, const char *__restrict from, size_t count);
size_t wcstombs(char *__restrict to, const wchar_t *__restrict from, size_t count);

#ifdef __cplusplus
}
#endif

#endif

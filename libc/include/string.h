/* <string.h>: byte strings and memory blocks. */
#ifndef _STRING_H
#define _STRING_H

#define __need_size_t
#define __need_NULL
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* restrict promises that the two blocks do not overlap; blocks that may overlap need memmove. */
void *memcpy(void *__restrict to, const void *__restrict from, size_t count);
void *memmove(void *to, const void *from, size_t count);
void *memset(void *block, int value, size_t count);
int memcmp(const void *a, const void *b, size_t count);
void *memchr(const void *block, int value, size_t count);
void *memccpy(void *__restrict to, const void *__restrict from, int stop, size_t count);

char *strcpy(char *__restrict to, const char *__restrict from);
/* Leaves to without a terminator when from has count or more characters; a shorter one is padded
   with zeros up to count. */
char *strncpy(char *__restrict to, const char *__restrict from, size_t count);
char *strcat(char *__restrict to, const char *__restrict from);
/* count leaves out the terminator, so to needs room for its own text plus count + 1 bytes. */
char *strncat(char *__restrict to, const char *__restrict from, size_t count);
int strcmp(const char *a, const char *b);
int strncmp(const char *a, const char *b, size_t count);
int strcoll(const char *a, const char *b);
/* A result of count or more means the transformed text did not fit. */
size_t strxfrm(char *__restrict to, const char *__restrict from, size_t count);
char *strchr(const char *text, int character);
char *strrchr(const char *text, int character);
size_t strspn(const char *text, const char *accept);
size_t strcspn(const char *text, const char *reject);
char *strpbrk(const char *text, const char *accept);
char *strstr(const char *text, const char *part);
char *strtok(char *__restrict text, const char *__restrict separators);
/* The place is kept in *state, so that two scans can interleave; a null text continues one. */
char *strtok_r(char *__restrict text, const char *__restrict separators, char **__restrict state);
size_t strlen(const char *text);
size_t strnlen(const char *text, size_t limit);
/* The copy comes from malloc and is the caller's to free; null when memory runs out. */
char *strdup(const char *text);
char *strndup(const char *text, size_t limit);

char *strerror(int number);
/* 0, ERANGE when the text did not fit, EINVAL for a number without a text. */
int strerror_r(int number, char *buffer, size_t size);
char *strsignal(int signal);

#ifdef __cplusplus
}
#endif

#endif

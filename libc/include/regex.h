/* <regex.h>: POSIX basic and extended regular expressions. Under C.UTF-8 a
   character is a UTF-8 character, in "C" a byte; the classes and REG_ICASE
   know ASCII only. Beside POSIX, as glibc has them: "\|", "\+" and "\?" in
   basic expressions, back-references in extended ones, "\w" "\W" "\s" "\S",
   "\b" "\B" "\<" "\>" "\`" "\'", and "{,n}". An expression with
   back-references is matched by a search that gives up with REG_ESPACE
   after a bounded number of steps. */
#ifndef _REGEX_H
#define _REGEX_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef ptrdiff_t regoff_t;

typedef struct {
  size_t re_nsub; /* the parenthesized subexpressions */
  void *re_program;
} regex_t;

typedef struct {
  regoff_t rm_so;
  regoff_t rm_eo;
} regmatch_t;

#define REG_EXTENDED 1
#define REG_ICASE 2
#define REG_NEWLINE 4
#define REG_NOSUB 8

#define REG_NOTBOL 1
#define REG_NOTEOL 2

#define REG_NOMATCH 1
#define REG_BADPAT 2
#define REG_ECOLLATE 3
#define REG_ECTYPE 4
#define REG_EESCAPE 5
#define REG_ESUBREG 6
#define REG_EBRACK 7
#define REG_EPAREN 8
#define REG_EBRACE 9
#define REG_BADBR 10
#define REG_ERANGE 11
#define REG_ESPACE 12
#define REG_BADRPT 13
#define REG_EEND 14
#define REG_ESIZE 15
#define REG_ERPAREN 16

#define RE_DUP_MAX 0x7fff

int regcomp(regex_t *__restrict preg, const char *__restrict pattern, int cflags);
int regexec(const regex_t *__restrict preg, const char *__restrict string, size_t nmatch,
            regmatch_t *__restrict pmatch, int eflags);
size_t regerror(int errcode, const regex_t *__restrict preg, char *__restrict errbuf,
                size_t errbuf_size);
void regfree(regex_t *preg);

#ifdef __cplusplus
}
#endif

#endif

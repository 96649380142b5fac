/* <stdio.h>: streams. stdin, stdout and stderr are open on descriptors 0, 1
   and 2 from the start; a FILE's contents are the library's own. */
#ifndef _STDIO_H
#define _STDIO_H

#include <stdarg.h>

#define __need_size_t
#define __need_NULL
#include <stddef.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct FILE FILE;
typedef long long fpos_t;

#define EOF (-1)
#ifndef SEEK_SET
#define SEEK_SET 0
#define SEEK_CUR 1
#define SEEK_END 2
#endif
#define BUFSIZ 1024
#define FOPEN_MAX 20
#define FILENAME_MAX 512
#define L_tmpnam 32
#define TMP_MAX 10000
#define _IOFBF 0
#define _IOLBF 1
#define _IONBF 2

extern FILE *const __stdinp;
extern FILE *const __stdoutp;
extern FILE *const __stderrp;
#define stdin __stdinp
#define stdout __stdoutp
#define stderr __stderrp

/* Mode "r", "w" or "a", each optionally followed by '+' and 'b'; 'f' asks for
   a regular file. null with errno set; on failure the stream is closed. */
FILE *freopen(const char *name, const char *mode, FILE *stream);
int fclose(FILE *stream);
/* One stream, or every stream in use when given null. 0, or EOF. */
int fflush(FILE *stream);

/* Also 'b' (no effect) and 'x' (with "w": refuse an existing file). */
FILE *fopen(const char *name, const char *mode);
void setbuf(FILE *stream, char *buffer);
int setvbuf(FILE *stream, char *buffer, int mode, size_t size);
int remove(const char *name);
/* Replaces an existing target as POSIX says, within one volume; EXDEV across
   volumes. U-Boot's file system renames nothing (EACCES). */
int rename(const char *from, const char *to);
/* Temporary files are made in the current directory as RTnnnnn.TMP; tmpfile's
   is deleted when closed, at the latest at exit. */
FILE *tmpfile(void);
char *tmpnam(char *name);

int fprintf(FILE *stream, const char *format, ...);
int printf(const char *format, ...);
int snprintf(char *buffer, size_t size, const char *format, ...);
int sprintf(char *buffer, const char *format, ...);
int vfprintf(FILE *stream, const char *format, va_list arguments);
int vprintf(const char *format, va_list arguments);
int vsnprintf(char *buffer, size_t size, const char *format, va_list arguments);
int vsprintf(char *buffer, const char *format, va_list arguments);
int asprintf(char **text, const char *format, ...);
int vasprintf(char **text, const char *format, va_list arguments);
int dprintf(int fd, const char *format, ...);
int vdprintf(int fd, const char *format, va_list arguments);
int fscanf(FILE *stream, const char *format, ...);
int scanf(const char *format, ...);
int sscanf(const char *text, const char *format, ...);
int vfscanf(FILE *stream, const char *format, va_list arguments);
int vscanf(const char *format, va_list arguments);
int vsscanf(const char *text, const char *format, va_list arguments);

int fgetc(FILE *stream);
char *fgets(char *buffer, int size, FILE *stream);
int fputc(int character, FILE *stream);
int fputs(const char *text, FILE *stream);
int getc(FILE *stream);
int getchar(void);
int putc(int character, FILE *stream);
int putchar(int character);
int puts(const char *text);
int ungetc(int character, FILE *stream);
size_t fread(void *buffer, size_t size, size_t count, FILE *stream);
size_t fwrite(const void *buffer, size_t size, size_t count, FILE *stream);
ssize_t getdelim(char **line, size_t *size, int delimiter, FILE *stream);
ssize_t getline(char **line, size_t *size, FILE *stream);

int fgetpos(FILE *stream, fpos_t *position);
int fseek(FILE *stream, long offset, int whence);
int fsetpos(FILE *stream, const fpos_t *position);
long ftell(FILE *stream);
int fseeko(FILE *stream, off_t offset, int whence);
off_t ftello(FILE *stream);
void rewind(FILE *stream);
void clearerr(FILE *stream);
int feof(FILE *stream);
int ferror(FILE *stream);
void perror(const char *prefix);

int fileno(FILE *stream);
FILE *fdopen(int fd, const char *mode);

#ifdef __cplusplus
}
#endif

#endif

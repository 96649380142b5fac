/* <unistd.h>: the descriptor calls. Descriptors 0, 1 and 2 are standard
   input, output and error from the start. */
#ifndef _UNISTD_H
#define _UNISTD_H

#include <sys/types.h>

#define __need_NULL
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define STDIN_FILENO 0
#define STDOUT_FILENO 1
#define STDERR_FILENO 2

#ifndef SEEK_SET
#define SEEK_SET 0
#define SEEK_CUR 1
#define SEEK_END 2
#endif

int close(int fd);
/* At most 0x7FFFFFFF bytes a call. */
ssize_t read(int fd, void *buffer, size_t count);
ssize_t write(int fd, const void *buffer, size_t count);
/* A console descriptor takes the offset as its cursor: column in the low 32
   bits, row in the high ones. */
off_t lseek(int fd, off_t offset, int whence);
int dup2(int fd, int fd2);
#define F_OK 0
#define X_OK 1
#define W_OK 2
#define R_OK 4

/* FAT has no permissions but the read-only attribute: R_OK and X_OK hold for
   every name that exists, W_OK fails with EACCES where the attribute is set. */
int access(const char *name, int mode);
/* EISDIR for a directory, EACCES for a read-only file; the name stays when
   it fails. */
int unlink(const char *name);
/* ENOTDIR for a file, ENOTEMPTY for a directory with entries. */
int rmdir(const char *name);

/* The program's current directory (chdir's, else the shell's: "FS0:\\EFI", a
   mapping's root with its separator): UTF-8 under C.UTF-8, one byte a
   character otherwise. A null buffer is allocated with malloc. */
char *getcwd(char *buffer, size_t size);
/* The program's own current directory, which getcwd and every relative name
   follow; the shell's is never changed, so it outlives no program. */
int chdir(const char *name);

/* 1 for a console descriptor; 0 with ENOTTY for a file. */
int isatty(int fd);
/* The lowest free descriptor, sharing fd's object. */
int dup(int fd);
/* The file's data on the disk; EINVAL for a console, 0 at once for a
   descriptor open for reading only. */
int fsync(int fd);
/* Zeros fill what the file grows by; EFBIG beyond 4 GiB - 1 (FAT). */
int ftruncate(int fd, off_t length);

/* On the firmware's Stall. sleep gives the whole seconds not slept when the
   firmware failed, 0 otherwise. */
unsigned int sleep(unsigned int seconds);
int usleep(useconds_t microseconds);
/* The firmware has no processes: a positive number taken from the image's
   handle, the same for the program's run. */
pid_t getpid(void);

/* POSIX getopt: the options end at the first argument that is not one, or
   after "--"; arguments are never reordered. */
extern char *optarg;
extern int optind, opterr, optopt;
int getopt(int argc, char *const argv[], const char *optstring);

#ifdef __cplusplus
}
#endif

#endif

/* <dirent.h>: directory streams over a descriptor open on a directory.
   Every directory lists "." and ".." first, the root too. d_name is in the
   program's characters: UTF-8 under C.UTF-8; in the "C" locale a character up
   to U+00FF is its byte and one above becomes '?', which FAT refuses in a
   name. d_ino is the entry's st_ino (FAT has no serial numbers: a hash of its
   name and creation time), "." its directory's; d_type is DT_DIR or DT_REG. */
#ifndef _DIRENT_H
#define _DIRENT_H

#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

#define DT_UNKNOWN 0
#define DT_DIR 4
#define DT_REG 8

struct dirent {
  ino_t d_ino;
  unsigned char d_type;
  char d_name[767]; /* a FAT name of 255 characters as UTF-8, and its terminator */
};

typedef struct DIR DIR;

/* Null with errno set: ENOENT, ENOTDIR (a file or a console name), EMFILE,
   ENOMEM, and the other errors of open. */
DIR *opendir(const char *name);
/* fd must be open on a directory (EBADF, ENOTDIR); closedir closes it. */
DIR *fdopendir(int fd);
/* The next entry, or null: at the end with errno untouched, after a failure
   with errno set. The entry stays valid until the stream is read again. */
struct dirent *readdir(DIR *stream);
void rewinddir(DIR *stream);
int closedir(DIR *stream);
int dirfd(DIR *stream);
/* The entries that filter (null: all) keeps, sorted by compare (null: as
   read), each and the array in blocks of malloc that the caller frees. */
int scandir(const char *name, struct dirent ***list, int (*filter)(const struct dirent *),
            int (*compare)(const struct dirent **, const struct dirent **));
int alphasort(const struct dirent **first, const struct dirent **second);

#ifdef __cplusplus
}
#endif

#endif

/* <sys/stat.h>: the status of files, their read-only attribute, directories. */
#ifndef _SYS_STAT_H
#define _SYS_STAT_H

#include <sys/types.h>

#include <sys/_timespec.h>

#ifdef __cplusplus
extern "C" {
#endif

#define S_IFMT 0x1F000
#define S_IFIFO 0x1000
#define S_IFCHR 0x2000
#define S_IFDIR 0x4000
#define S_IFBLK 0x6000
#define S_IFREG 0x8000
#define S_IFLNK 0xA000
#define S_IFSOCK 0xC000
#define S_ISFIFO(mode) (((mode) & S_IFMT) == S_IFIFO)
#define S_ISCHR(mode) (((mode) & S_IFMT) == S_IFCHR)
#define S_ISDIR(mode) (((mode) & S_IFMT) == S_IFDIR)
#define S_ISBLK(mode) (((mode) & S_IFMT) == S_IFBLK)
#define S_ISREG(mode) (((mode) & S_IFMT) == S_IFREG)
#define S_ISLNK(mode) (((mode) & S_IFMT) == S_IFLNK)
#define S_ISSOCK(mode) (((mode) & S_IFMT) == S_IFSOCK)

#define S_IRWXU 0700
#define S_IRUSR 0400
#define S_IWUSR 0200
#define S_IXUSR 0100
#define S_IRWXG 070
#define S_IRGRP 040
#define S_IWGRP 020
#define S_IXGRP 010
#define S_IRWXO 07
#define S_IROTH 04
#define S_IWOTH 02
#define S_IXOTH 01
#define S_ISUID 04000
#define S_ISGID 02000
#define S_ISVTX 01000

/* Beside the file type and permission bits, st_mode carries the low twelve EFI
   file attribute bits shifted left by 20 (read-only at bit 20, directory at
   24). Read and execute are always given; write to a file without the
   read-only attribute (never to a directory). FAT has no owners, links or
   inode numbers: st_uid and st_gid are 0, st_nlink 1, st_ino a hash of the
   entry's name and creation time. st_birthtim is the creation time; FAT keeps
   no status-change time, so st_ctim is the modification time. */
struct stat {
  dev_t st_dev;
  ino_t st_ino;
  mode_t st_mode;
  nlink_t st_nlink;
  uid_t st_uid;
  gid_t st_gid;
  dev_t st_rdev;
  off_t st_size;
  blksize_t st_blksize; /* always 512 */
  blkcnt_t st_blocks;   /* 512-byte blocks */
  struct timespec st_birthtim;
  struct timespec st_atim;
  struct timespec st_mtim;
  struct timespec st_ctim;
};
#define st_atime st_atim.tv_sec
#define st_mtime st_mtim.tv_sec
#define st_ctime st_ctim.tv_sec
#define st_birthtime st_birthtim.tv_sec

/* 0, or -1 with errno set. lstat is stat: FAT has no symbolic links. */
int fstat(int fd, struct stat *status);
int stat(const char *name, struct stat *status);
int lstat(const char *name, struct stat *status);
/* The read-only attribute from the owner's write bit; other bits are not kept. */
int chmod(const char *name, mode_t mode);
int fchmod(int fd, mode_t mode);
/* Read-only when mode without the mask lacks S_IWUSR. */
int mkdir(const char *name, mode_t mode);
/* 022 at start; mkdir applies it, open makes files writable whatever it says. */
mode_t umask(mode_t mask);

#ifdef __cplusplus
}
#endif

#endif

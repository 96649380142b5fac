/* The directory-tree program of the firmware run (run-tree beside it): lists
   the tree that the host made on the disk with mtools, examines each entry
   by name with stat and lstat, changes the tree (files, directories, the
   read-only attribute, renames), lists it again, meets
   the errors of the directory calls, and measures time() and the sleeps. Its
   report goes to standard output; run-tree compares it with expected.txt and
   checks the lines that begin "clock:" by their numbers. */
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

int timer_mark_count(void);
int arm_timer_marks(unsigned first_us, unsigned step_us);
int passed_timer_marks(void);

#define TREE "\\tree"
/* The changes are made where U-Boot finds every name (it finds none beyond
   ASCII, nor one with a leading dot, that another system wrote), so that what
   they leave is the same on every firmware. */
#define CHANGED TREE "\\sub"

static const char *error_name(int number) {
  switch (number) {
    case 0: return "0";
    case ENOENT: return "ENOENT";
    case EIO: return "EIO";
    case EBADF: return "EBADF";
    case EACCES: return "EACCES";
    case ENOTDIR: return "ENOTDIR";
    case EISDIR: return "EISDIR";
    case EINVAL: return "EINVAL";
    case EMFILE: return "EMFILE";
    case EEXIST: return "EEXIST";
    case ENOTEMPTY: return "ENOTEMPTY";
    case EROFS: return "EROFS";
    case ENOMEM: return "ENOMEM";
    default: return "another error";
  }
}

static int by_name(const void *first, const void *second) {
  return strcmp(*(char *const *)first, *(char *const *)second);
}

/* The entry's status by name; lstat must give what stat gives (FAT has no
   links). 0, or -1 with a line saying why. */
static int status_by_name(const char *path, char type, struct stat *status) {
  struct stat link;
  if (stat(path, status) != 0) {
    printf("%c %s: stat %s\n", type, path, error_name(errno));
    return -1;
  }
  if (lstat(path, &link) != 0 || link.st_mode != status->st_mode ||
      link.st_size != status->st_size || link.st_ino != status->st_ino ||
      link.st_mtime != status->st_mtime) {
    printf("%c %s: lstat differs from stat\n", type, path);
    return -1;
  }
  return 0;
}

/* The entry's line: its type as readdir and stat give it, and for a file its
   size, modification time (UTC: TZ is unset) and whether it may be written. */
static void examine(const char *path, const struct dirent *entry) {
  struct stat status;
  if (status_by_name(path, entry->d_type == DT_DIR ? 'd' : 'f', &status) != 0) return;
  if ((entry->d_type == DT_DIR) != S_ISDIR(status.st_mode)) {
    printf("? %s: d_type %d beside st_mode %o\n", path, entry->d_type, status.st_mode);
    return;
  }
  if (entry->d_type == DT_DIR) {
    printf("d %s\n", path);
    return;
  }
  /* A firmware that keeps no times gives none (U-Boot). */
  time_t seconds = (time_t)status.st_mtime;
  char when[32] = "at no time";
  if (seconds > 0) strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", gmtime(&seconds));
  printf("f %s %llu bytes, modified %s, %s\n", path, (unsigned long long)status.st_size, when,
         (status.st_mode & 0222) != 0 ? "writable" : "read-only");
}

/* The directory's entries through readdir, sorted; "." and ".." must come
   first, and every number must be the same when the stream is read again. */
static int read_sorted(const char *path, char **names, int room) {
  DIR *stream = opendir(path);
  if (stream == NULL) {
    printf("opendir %s: %s\n", path, error_name(errno));
    return 0;
  }
  ino_t numbers[64];
  int count = 0;
  struct dirent *entry;
  while ((entry = readdir(stream)) != NULL && count < room && count < 64) {
    numbers[count] = entry->d_ino;
    names[count++] = strdup(entry->d_name);
  }
  int dots = count >= 2 && strcmp(names[0], ".") == 0 && strcmp(names[1], "..") == 0;
  int stable = 1;
  rewinddir(stream);
  for (int index = 0; index < count && (entry = readdir(stream)) != NULL; ++index) {
    stable &= entry->d_ino == numbers[index] && strcmp(entry->d_name, names[index]) == 0;
  }
  closedir(stream);
  printf("%s: %d entries, dots first %s, numbers stable %s\n", path, count, dots ? "yes" : "no",
         stable ? "yes" : "no");
  qsort(names, count, sizeof names[0], by_name);
  return count;
}

static void walk(const char *path) {
  char *names[64];
  int count = read_sorted(path, names, 64);
  struct dirent **listed = NULL;
  int scanned = scandir(path, &listed, NULL, alphasort);
  if (scanned != count) printf("%s: scandir gives %d entries\n", path, scanned);
  for (int index = 0; index < scanned; ++index) {
    const struct dirent *entry = listed[index];
    int dot = strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0;
    if (index < count && strcmp(entry->d_name, names[index]) != 0) {
      printf("%s: scandir's entry %d is %s, readdir's %s\n", path, index, entry->d_name,
             names[index]);
    }
    if (!dot) {
      char child[600];
      snprintf(child, sizeof child, "%s\\%s", path, entry->d_name);
      examine(child, entry);
      if (entry->d_type == DT_DIR) walk(child);
    }
  }
  for (int index = 0; index < scanned; ++index) free(listed[index]);
  free(listed);
  for (int index = 0; index < count; ++index) free(names[index]);
}

static void change_tree(void) {
  int fd = open(CHANGED "\\made here.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const char text[] = "written on the firmware\n";
  int written = fd >= 0 ? (int)write(fd, text, sizeof text - 1) : -1;
  printf("create made here.txt: %s\n", fd >= 0 && written == (int)sizeof text - 1 && close(fd) == 0
                                           ? "0" : error_name(errno));
  fd = open(CHANGED "\\deeper\\leaf.txt", O_WRONLY | O_APPEND);
  written = fd >= 0 ? (int)write(fd, " and more", 9) : -1;
  printf("append leaf.txt: %s\n", written == 9 && close(fd) == 0 ? "0" : error_name(errno));
  printf("unlink delete-me.txt: %s\n",
         unlink(CHANGED "\\delete-me.txt") == 0 ? "0" : error_name(errno));
  printf("rmdir empty-dir: %s\n", rmdir(CHANGED "\\empty-dir") == 0 ? "0" : error_name(errno));
}

static void report(const char *what, int result) {
  printf("%s: %s\n", what, result == 0 ? "0" : error_name(errno));
}

/* What a changed entry is now, by name: its type, a file's size and whether
   it may be written (new entries carry the firmware's time, not shown). */
static void show(const char *path) {
  struct stat status;
  if (status_by_name(path, '?', &status) != 0) return;
  if (S_ISDIR(status.st_mode)) {
    printf("  now d %s\n", path);
    return;
  }
  printf("  now f %s %llu bytes, %s\n", path, (unsigned long long)status.st_size,
         (status.st_mode & 0222) != 0 ? "writable" : "read-only");
}

/* Directories made, a file made without write permission, the attribute set
   on an existing file, and an entry renamed into another directory. */
static void change_names(void) {
  report("mkdir new-dir", mkdir(CHANGED "\\new-dir", 0777));
  report("mkdir new-dir again", mkdir(CHANGED "\\new-dir", 0777));
  report("mkdir missing\\child", mkdir(CHANGED "\\missing\\child", 0777));
  report("mkdir sealed-dir 0555", mkdir(CHANGED "\\sealed-dir", 0555));
  int fd = open(CHANGED "\\new-dir\\locked.txt", O_WRONLY | O_CREAT | O_EXCL, 0444);
  int written = fd >= 0 ? (int)write(fd, "made read-only", 14) : -1;
  report("create new-dir\\locked.txt 0444",
         fd >= 0 && written == 14 && close(fd) == 0 ? 0 : -1);
  show(CHANGED "\\new-dir\\locked.txt");
  report("chmod deeper\\leaf.txt 0444", chmod(CHANGED "\\deeper\\leaf.txt", 0444));
  show(CHANGED "\\deeper\\leaf.txt");
  report("rename UPPER.TXT to deeper\\moved upper.txt",
         rename(CHANGED "\\UPPER.TXT", CHANGED "\\deeper\\moved upper.txt"));
  show(CHANGED "\\deeper\\moved upper.txt");
  report("rename new-dir into itself", rename(CHANGED "\\new-dir", CHANGED "\\new-dir\\inner"));
  report("rmdir new-dir", rmdir(CHANGED "\\new-dir"));
  show(CHANGED "\\new-dir");
  show(CHANGED "\\sealed-dir");
}

/* Entries made and deleted while a stream reads: it still ends. */
static void change_while_reading(void) {
  DIR *stream = opendir(CHANGED);
  int read_entries = 0;
  errno = 0;
  while (readdir(stream) != NULL && read_entries < 1000) {
    if (++read_entries == 3) {
      int fd = open(CHANGED "\\during.txt", O_WRONLY | O_CREAT, 0644);
      if (fd >= 0) close(fd);
      unlink(CHANGED "\\made here.txt");
    }
  }
  printf("changed while read: %s, errno %s\n", read_entries < 1000 ? "ended" : "went on",
         error_name(errno));
  closedir(stream);
  unlink(CHANGED "\\during.txt");
  int fd = open(CHANGED "\\made here.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd >= 0) {
    write(fd, "written on the firmware\n", 24);
    close(fd);
  }
}

static void errors(void) {
  errno = 0;
  DIR *stream = opendir(TREE "\\missing");
  printf("opendir missing: %s\n", stream == NULL ? error_name(errno) : "opened");
  stream = opendir(TREE "\\README");
  printf("opendir README: %s\n", stream == NULL ? error_name(errno) : "opened");
  stream = fdopendir(19);
  printf("fdopendir 19: %s\n", stream == NULL ? error_name(errno) : "opened");
  int fd = open(TREE "\\sub", O_RDONLY);
  stream = fdopendir(fd);
  int same = stream != NULL && dirfd(stream) == fd;
  int closed = stream != NULL ? closedir(stream) : -2;
  int gone = close(fd) == -1 && errno == EBADF;
  printf("fdopendir sub: dirfd %s, closedir %d, descriptor closed %s\n", same ? "same" : "other",
         closed, gone ? "yes" : "no");
}

/* A sleep measured by the firmware's timer events: between which marks it
   ended, as a part of what was asked, and whether that is within 20%. No
   floating point here, so that the run also shows that an application without
   it still has SSE set up on U-Boot x86 (clang copies 64-bit fields through
   SSE registers). */
static void print_part(unsigned part_us, unsigned asked_us) {
  unsigned hundredths = (unsigned)((part_us * 100ull + asked_us / 2) / asked_us);
  printf("%u.%02u", hundredths / 100, hundredths % 100);
}

static void measure(const char *what, unsigned asked_us, void (*sleep_for)(void)) {
  unsigned first = asked_us / 10 * 8, step = asked_us / 20;
  if (arm_timer_marks(first, step) != 0) {
    printf("clock: %s: the firmware refused a timer\n", what);
    return;
  }
  sleep_for();
  int passed = passed_timer_marks();
  unsigned low = passed == 0 ? 0 : first + (passed - 1) * step, high = first + passed * step;
  printf("clock: %s: between ", what);
  print_part(low, asked_us);
  printf(" and ");
  print_part(high, asked_us);
  printf(" of it on the firmware's timer events, %s\n",
         passed > 0 && passed < timer_mark_count() ? "within 20%" : "NOT within 20%");
}

static void sleep_one(void) { sleep(1); }
static void nanosleep_half(void) {
  struct timespec half = {0, 500000000};
  nanosleep(&half, NULL);
}

int main(void) {
  printf("clock: time %lld\n", (long long)time(NULL));
  setlocale(LC_ALL, "C.UTF-8");
  walk(TREE);
  change_tree();
  change_while_reading();
  change_names();
  char *names[64];
  int count = read_sorted(CHANGED, names, 64);
  for (int index = 0; index < count; ++index) {
    printf("  %s\n", names[index]);
    free(names[index]);
  }
  errors();
  measure("sleep(1)", 1000000, sleep_one);
  measure("nanosleep(0.5 s)", 500000, nanosleep_half);
  return 0;
}

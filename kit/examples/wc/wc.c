/* wc: counts the lines, words and bytes of each file it is given, in C17 on
   the kit's C library. A file that cannot be read is reported on standard
   error as "wc: NAME: TEXT", and the others are still counted; the program
   ends with EXIT_FAILURE when one was not, EXIT_SUCCESS otherwise. */
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

struct counts {
  unsigned long lines;
  unsigned long words;
  unsigned long bytes;
};

static void put(int fd, const char *text) {
  size_t length = 0;
  while (text[length] != '\0') ++length;
  (void)write(fd, text, length);
}

/* Right-aligned in eight columns, as wc prints its counts. */
static void put_count(unsigned long value) {
  char field[12] = "           ";
  size_t at = sizeof field - 1;
  do {
    field[--at] = (char)('0' + value % 10);
    value /= 10;
  } while (value != 0 && at > 0);
  put(STDOUT_FILENO, field + (at < 3 ? at : 3));
}

static void report(const char *name, int error) {
  put(STDERR_FILENO, "wc: ");
  put(STDERR_FILENO, name);
  put(STDERR_FILENO, ": ");
  put(STDERR_FILENO, strerror(error));
  put(STDERR_FILENO, "\n");
}

static int is_space(unsigned char byte) {
  return byte == ' ' || byte == '\n' || byte == '\t' || byte == '\r' || byte == '\v' || byte == '\f';
}

/* 0, or the error number of the failure. */
static int count_file(const char *name, struct counts *counts) {
  static char buffer[4096];
  int fd = open(name, O_RDONLY);
  if (fd < 0) return errno;
  int in_word = 0;
  for (;;) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      int error = errno;
      (void)close(fd);
      return error;
    }
    for (ssize_t index = 0; index < got; ++index) {
      unsigned char byte = (unsigned char)buffer[index];
      if (byte == '\n') ++counts->lines;
      if (is_space(byte)) {
        in_word = 0;
      } else if (!in_word) {
        in_word = 1;
        ++counts->words;
      }
    }
    counts->bytes += (unsigned long)got;
  }
  (void)close(fd);
  return 0;
}

static void print_counts(const struct counts *counts, const char *name) {
  put_count(counts->lines);
  put_count(counts->words);
  put_count(counts->bytes);
  put(STDOUT_FILENO, " ");
  put(STDOUT_FILENO, name);
  put(STDOUT_FILENO, "\n");
}

int main(int argc, char *argv[]) {
  if (argc < 2) {
    put(STDERR_FILENO, "usage: wc FILE...\n");
    return EXIT_FAILURE;
  }
  struct counts total = {0, 0, 0};
  int status = EXIT_SUCCESS;
  for (int index = 1; index < argc; ++index) {
    struct counts counts = {0, 0, 0};
    int error = count_file(argv[index], &counts);
    if (error != 0) {
      report(argv[index], error);
      status = EXIT_FAILURE;
      continue;
    }
    print_counts(&counts, argv[index]);
    total.lines += counts.lines;
    total.words += counts.words;
    total.bytes += counts.bytes;
  }
  if (argc > 2) print_counts(&total, "total");
  return status;
}

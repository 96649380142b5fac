/* reader: reads its standard input to the end, a line piece with fgets, a
 * byte with getchar and five bytes with fread in turn, and writes what it read
 * as "read N bytes" and rows of 16 bytes in hexadecimal. With the argument
 * utf8 it first chooses the C.UTF-8 locale. With the argument status it first
 * says what standard input is (isatty, fstat) and at the end where lseek finds
 * it, and reads the byte at 3 again through fseek. The same source built for
 * Linux gives what the emulator's runs must match (tests/emulator/check-stdin). */
#include <errno.h>
#include <locale.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static unsigned char data[16384];

static int has_argument(int argc, char** argv, const char* word) {
  for (int index = 1; index < argc; ++index) {
    if (strcmp(argv[index], word) == 0) return 1;
  }
  return 0;
}

static void say_what_input_is(void) {
  struct stat status;
  if (isatty(0)) {
    puts("stdin: a terminal");
  } else if (fstat(0, &status) != 0) {
    printf("stdin: fstat fails, errno %d\n", errno);
  } else if (S_ISREG(status.st_mode)) {
    printf("stdin: a file of %lld bytes\n", (long long)status.st_size);
  } else {
    puts(S_ISFIFO(status.st_mode) ? "stdin: a pipe" : "stdin: something else");
  }
}

/* After the end: the position, and the byte at 3 read again. */
static void say_where_input_is(void) {
  const long long position = (long long)lseek(0, 0, SEEK_CUR);
  if (position < 0) {
    puts(errno == ESPIPE ? "lseek: ESPIPE" : "lseek: another error");
    return;
  }
  printf("lseek: at %lld\n", position);
  if (fseek(stdin, 3, SEEK_SET) != 0) {
    puts("fseek fails");
    return;
  }
  const int byte = getchar();
  printf("byte 3: %d, ftell %ld\n", byte, ftell(stdin));
}

int main(int argc, char** argv) {
  size_t count = 0;
  char line[6];
  int turn;
  const int status = has_argument(argc, argv, "status");
  if (has_argument(argc, argv, "utf8") && setlocale(LC_CTYPE, "C.UTF-8") == NULL) {
    puts("no C.UTF-8");
    return 2;
  }
  if (status) say_what_input_is();
  for (turn = 0; count + sizeof line < sizeof data; ++turn) {
    if (turn % 3 == 0) {
      size_t length;
      if (fgets(line, sizeof line, stdin) == NULL) break;
      length = strlen(line);
      memcpy(data + count, line, length);
      count += length;
    } else if (turn % 3 == 1) {
      int c = getchar();
      if (c == EOF) break;
      data[count++] = (unsigned char)c;
    } else {
      size_t got = fread(data + count, 1, 5, stdin);
      count += got;
      if (got < 5) break;
    }
  }
  printf("read %zu bytes%s\n", count, ferror(stdin) ? ", and an error" : "");
  for (size_t index = 0; index < count; ++index) {
    printf("%02x%c", data[index], index % 16 == 15 || index + 1 == count ? '\n' : ' ');
  }
  if (status) say_where_input_is();
  return 0;
}

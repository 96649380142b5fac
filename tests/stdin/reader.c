/* reader: reads its standard input to the end, a line piece with fgets, a
 * byte with getchar and five bytes with fread in turn, and writes what it read
 * as "read N bytes" and rows of 16 bytes in hexadecimal. With the argument
 * utf8 it first chooses the C.UTF-8 locale. The same source built for Linux
 * gives what the emulator's runs must match (tests/emulator/check-stdin). */
#include <locale.h>
#include <stdio.h>
#include <string.h>

static unsigned char data[16384];

int main(int argc, char** argv) {
  size_t count = 0;
  char line[6];
  int turn;
  if (argc > 1 && strcmp(argv[1], "utf8") == 0 && setlocale(LC_CTYPE, "C.UTF-8") == NULL) {
    puts("no C.UTF-8");
    return 2;
  }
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
  return 0;
}

/* count: how many arguments it was given, and how many bytes of UTF-8 they hold. */
#include <stdlib.h>
#include <unistd.h>

#include "text.h"

int main(int argc, char *argv[]) {
  unsigned int bytes = 0;
  for (int index = 1; index < argc; ++index) bytes += (unsigned int)text_length(argv[index]);
  text_write_number(STDOUT_FILENO, (unsigned int)(argc - 1));
  text_write(STDOUT_FILENO, " arguments, ");
  text_write_number(STDOUT_FILENO, bytes);
  text_write(STDOUT_FILENO, " bytes\n");
  return argc > 1 ? EXIT_SUCCESS : EXIT_FAILURE;
}

/*
 * Writes zero-terminated strings and unsigned decimal numbers straight to a descriptor, with no
 * buffering between calls.
 */
#include "text.h"

#include <unistd.h>

size_t text_length(const char *text) {
  size_t length = 0;
  while (text[length] != '\0') ++length;
  return length;
}

void text_write(int fd, const char *text) { (void)write(fd, text, text_length(text)); }

void text_write_number(int fd, unsigned int value) {
  /* Ten digits hold the largest 32-bit value, 4294967295. */
  char digits[10];
  size_t at = sizeof digits;
  do {
    digits[--at] = (char)('0' + value % 10);
    value /= 10;
  } while (value != 0);
  (void)write(fd, digits + at, sizeof digits - at);
}

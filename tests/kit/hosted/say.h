/* Output for the test programs without stdio: text, decimal numbers (32 bits,
   no 64-bit division on IA32) and the
   bytes of a string in hexadecimal, on standard output or error. */
#ifndef SAY_H
#define SAY_H

#include <stddef.h>
#include <unistd.h>

static inline size_t say_length(const char *text) {
  size_t length = 0;
  while (text[length] != 0) ++length;
  return length;
}

static inline void say_to(int fd, const char *text) { (void)write(fd, text, say_length(text)); }

static inline void say(const char *text) { say_to(1, text); }

static inline void say_number(int value) {
  char digits[12];
  size_t at = sizeof digits;
  unsigned int magnitude = value < 0 ? 0U - (unsigned int)value : (unsigned int)value;
  do {
    digits[--at] = (char)('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits[--at] = '-';
  (void)write(1, digits + at, sizeof digits - at);
}

static inline void say_hex_bytes(const char *text) {
  static const char hex[] = "0123456789abcdef";
  for (const unsigned char *byte = (const unsigned char *)text; *byte != 0; ++byte) {
    char pair[2] = {hex[*byte >> 4], hex[*byte & 15]};
    (void)write(1, pair, 2);
  }
}

#endif

/*
 * Reports a failed assertion as a series of small descriptor writes, converting the line number in
 * a stack buffer, and then aborts. The message is a function of its own that returns, so only
 * __assert_fail ends the program.
 */
#include "libc/assert/assert.h"

#include "base/base.h"
#include "libc/descriptors.h"
#include "libc/stdlib/abort.h"

namespace rt {

namespace {

VOID write_text(int fd, const char* text) { (void)write(fd, text, StrLen8(text)); }

VOID write_decimal(int fd, unsigned int value) {
  char digits[10];
  UINTN count = 0;
  do {
    // Digits fill the array from its end: 42 puts '2' at index 9, then '4' at 8.
    digits[sizeof(digits) - 1 - count++] = char('0' + value % 10);
    value /= 10;
  } while (value != 0);
  (void)write(fd, digits + sizeof(digits) - count, count);
}

}  // namespace

void write_assertion(int fd, const char* expression, const char* file, unsigned int line,
                     const char* function) {
  write_text(fd, "Assertion failed: ");
  write_text(fd, expression);
  write_text(fd, ", function ");
  write_text(fd, function);
  write_text(fd, ", file ");
  write_text(fd, file);
  write_text(fd, ", line ");
  write_decimal(fd, line);
  write_text(fd, ".\n");
}

void __assert_fail(const char* expression, const char* file, unsigned int line,
                   const char* function) {
  write_assertion(2, expression, file, line, function);
  abort();
}

}  // namespace rt

#include "libc/string/strsignal.h"

#include "libc/signal/signal.h"
#include "libc/string/string_copy.h"

namespace rt {
namespace {

struct signal_text {
  int number;
  const char* text;
};

constexpr signal_text Texts[] = {
    {SIGINT, "Interrupt"},  {SIGILL, "Illegal instruction"}, {SIGABRT, "Aborted"},
    {SIGFPE, "Floating point exception"}, {SIGSEGV, "Segmentation fault"}, {SIGTERM, "Terminated"},
};

// "Unknown signal " and up to 11 characters of a number: the caller may only
// read the text until the next call.
constinit char unknown_text[32] = {};

char* unknown_signal(int number) {
  char digits[12];
  int count = 0;
  unsigned magnitude = number < 0 ? 0u - unsigned(number) : unsigned(number);
  do {
    digits[count++] = char('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  char* cursor = strcpy(unknown_text, "Unknown signal ") + 15;
  if (number < 0) *cursor++ = '-';
  while (count > 0) *cursor++ = digits[--count];
  *cursor = 0;
  return unknown_text;
}

}  // namespace

char* strsignal(int signal_number) {
  for (const signal_text& entry : Texts) {
    if (entry.number == signal_number) return const_cast<char*>(entry.text);
  }
  return unknown_signal(signal_number);
}

}  // namespace rt

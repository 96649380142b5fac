#include "libc/unistd/getopt.h"

#include "libc/descriptors.h"
#include "libc/string/string_length.h"

namespace rt {

constinit char* optarg = nullptr;
constinit int optind = 1;
constinit int opterr = 1;
constinit int optopt = 0;

namespace {

// Where the scan stands inside a group of options ("-abc"): the next letter
// and the argument it belongs to. A change of optind by the caller ends it.
constinit const char* next_letter = nullptr;
constinit int next_letter_index = 0;

VOID put_text(const char* text) { (void)write(2, text, strlen(text)); }

int complain(const char* program, const char* what, char letter, const char* optstring) {
  if (opterr != 0 && optstring[0] != ':') {
    const char tail[] = {letter, '\n', 0};
    put_text(program != nullptr ? program : "getopt");
    put_text(what);
    put_text(tail);
  }
  return '?';
}

// The position of letter in optstring, or null; ':' is never an option.
const char* find_letter(const char* optstring, char letter) {
  if (letter == ':') return nullptr;
  for (const char* position = optstring; *position != 0; ++position) {
    if (*position == letter) return position;
  }
  return nullptr;
}

// Steps over the letter just read; the group ends with its last letter.
VOID finish_letter() {
  if (*next_letter == 0) {
    ++optind;
    next_letter = nullptr;
  }
}

}  // namespace

int getopt(int argc, char* const argv[], const char* optstring) {
  if (optind <= 0) optind = 1, next_letter = nullptr;
  if (next_letter == nullptr || next_letter_index != optind) {
    next_letter = nullptr;
    if (optind >= argc || argv[optind] == nullptr) return -1;
    const char* argument = argv[optind];
    if (argument[0] != '-' || argument[1] == 0) return -1;
    if (argument[1] == '-' && argument[2] == 0) return ++optind, -1;
    next_letter = argument + 1;
    next_letter_index = optind;
  }
  optarg = nullptr;
  const char letter = *next_letter++;
  const char* found = find_letter(optstring, letter);
  if (found == nullptr) {
    optopt = letter;
    finish_letter();
    return complain(argv[0], ": illegal option -- ", letter, optstring);
  }
  if (found[1] != ':') {
    finish_letter();
    return letter;
  }
  // The argument is the rest of this one, or the next one whole.
  const int index = optind;
  next_letter_index = -1;
  optind += 1;
  if (*next_letter != 0) {
    optarg = const_cast<char*>(next_letter);
  } else if (index + 1 < argc && argv[index + 1] != nullptr) {
    optarg = argv[index + 1];
    optind += 1;
  } else {
    optopt = letter;
    if (optstring[0] == ':') return ':';
    return complain(argv[0], ": option requires an argument -- ", letter, optstring);
  }
  return letter;
}

}  // namespace rt

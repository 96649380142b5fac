/*
 * Splits a string in place, overwriting the separator after a token with a terminator and keeping
 * where to go on in the caller's pointer or, for strtok, in one static shared by its calls.
 */
#include "libc/string/string_token.h"

#include "libc/string/string_search.h"

namespace rt {
namespace {

// Where strtok goes on; null once the string is used up.
constinit char* token_rest = nullptr;

}  // namespace

char* strtok_r(char* __restrict string, const char* __restrict separators, char** __restrict rest) {
  char* start = string != nullptr ? string : *rest;
  if (start == nullptr) return nullptr;
  // Skipping a run of separators means "a,,b" yields "a" and "b", without an empty token between.
  start += strspn(start, separators);
  if (*start == 0) {
    *rest = nullptr;
    return nullptr;
  }
  char* end = start + strcspn(start, separators);
  if (*end != 0) {
    *end = 0;
    *rest = end + 1;
  } else {
    *rest = nullptr;
  }
  return start;
}

char* strtok(char* __restrict string, const char* __restrict separators) {
  return strtok_r(string, separators, &token_rest);
}

}  // namespace rt

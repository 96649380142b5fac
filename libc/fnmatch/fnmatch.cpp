#include "libc/fnmatch/fnmatch.h"

#include "libc/ctype/ctype.h"

namespace rt {

namespace {

// What match_one gives for a bracket expression that no pattern may hold: a
// "[:", "[." or "[=" inside it that names no class or single character, or a
// range that the pattern's end cuts off.
constinit const char broken_bracket[1] = {};

// "[:name:]" at position: *member says whether c is of the class; the position
// behind it, or null when no class of that name ends there.
const char* match_class(const char* position, unsigned char c, bool* member) {
  const char* name = position + 2;
  const char* end = name;
  while (*end != 0 && *end != ':') ++end;
  if (end[0] != ':' || end[1] != ']') return nullptr;
  const ctype_test test = ctype_class_named(name, size_t(end - name));
  if (test == nullptr) return nullptr;
  *member = test(c) != 0;
  return end + 2;
}

// One character of a bracket expression: an escape, "[.c.]", "[=c=]" or a
// plain byte. The position behind it, or null at the end of the pattern.
const char* bracket_character(const char* position, int flags, unsigned char* c) {
  if (*position == '\\' && (flags & FNM_NOESCAPE) == 0 && position[1] != 0) ++position;
  if (position[0] == '[' && (position[1] == '.' || position[1] == '=') && position[2] != 0 &&
      position[3] == position[1] && position[4] == ']') {
    *c = static_cast<unsigned char>(position[2]);
    return position + 5;
  }
  if (*position == 0) return nullptr;
  *c = static_cast<unsigned char>(*position);
  return position + 1;
}

// The bracket expression behind its '[' at pattern: *matched says whether c
// is in it; the position behind its ']', or null when it has none.
const char* match_bracket(const char* pattern, unsigned char c, int flags, bool* matched) {
  const bool negated = *pattern == '!' || *pattern == '^';
  if (negated) ++pattern;
  bool found = false;
  bool first = true;
  while (*pattern != ']' || first) {
    first = false;
    if (pattern[0] == '[' && pattern[1] == ':') {
      bool member = false;
      const char* behind = match_class(pattern, c, &member);
      if (behind != nullptr) {
        found = found || member;
        pattern = behind;
        continue;
      }
    }
    if (pattern[0] == '[' && (pattern[1] == ':' || pattern[1] == '.' || pattern[1] == '=') &&
        !(pattern[1] != ':' && pattern[2] != 0 && pattern[3] == pattern[1] && pattern[4] == ']')) {
      return broken_bracket;
    }
    unsigned char low = 0, high = 0;
    pattern = bracket_character(pattern, flags, &low);
    if (pattern == nullptr) return nullptr;
    high = low;
    if (pattern[0] == '-' && pattern[1] == 0) return broken_bracket;  // a range to nowhere
    if (pattern[0] == '-' && pattern[1] != ']') {
      pattern = bracket_character(pattern + 1, flags, &high);
      if (pattern == nullptr) return nullptr;
    }
    if (c >= low && c <= high) found = true;
  }
  *matched = found != negated;
  return pattern + 1;
}

bool leading_period(const char* string, const char* start, int flags) {
  if ((flags & FNM_PERIOD) == 0 || *string != '.') return false;
  return string == start || ((flags & FNM_PATHNAME) != 0 && string[-1] == '/');
}

// One pattern element against *string: the pattern behind it, or null when
// it does not match there. '*' is not handled here.
const char* match_one(const char* pattern, const char* string, const char* start, int flags) {
  const unsigned char c = static_cast<unsigned char>(*string);
  if (c == 0) return nullptr;
  const bool slash_guarded = c == '/' && (flags & FNM_PATHNAME) != 0;
  if (*pattern == '?') {
    return slash_guarded || leading_period(string, start, flags) ? nullptr : pattern + 1;
  }
  if (*pattern == '[') {
    bool matched = false;
    const char* behind = match_bracket(pattern + 1, c, flags, &matched);
    if (behind == broken_bracket) return behind;
    if (behind != nullptr) {
      if (slash_guarded || leading_period(string, start, flags)) return nullptr;
      return matched ? behind : nullptr;
    }
  }
  if (*pattern == '\\' && (flags & FNM_NOESCAPE) == 0) {
    if (pattern[1] == 0) return nullptr;  // an escape of nothing matches nothing
    ++pattern;
  }
  return static_cast<unsigned char>(*pattern) == c ? pattern + 1 : nullptr;
}

}  // namespace

// Stars backtrack to the last one only: with FNM_PATHNAME a star never
// crosses a '/', so an earlier star could not take more than it did.
int fnmatch(const char* pattern, const char* string, int flags) {
  const char* start = string;
  const char* star_pattern = nullptr;
  const char* star_string = nullptr;
  for (;;) {
    if (*pattern == '*') {
      if (leading_period(string, start, flags)) return FNM_NOMATCH;
      while (*pattern == '*') ++pattern;
      star_pattern = pattern;
      star_string = string;
      continue;
    }
    if (*pattern == 0 && *string == 0) return 0;
    const char* behind = *pattern == 0 ? nullptr : match_one(pattern, string, start, flags);
    if (behind == broken_bracket) return FNM_NOMATCH;
    if (behind != nullptr) {
      pattern = behind;
      ++string;
      continue;
    }
    if (star_pattern == nullptr || *star_string == 0) return FNM_NOMATCH;
    if (*star_string == '/' && (flags & FNM_PATHNAME) != 0) return FNM_NOMATCH;
    pattern = star_pattern;
    string = ++star_string;
  }
}

}  // namespace rt

// fnmatch: shell wildcard patterns in the C locale, one byte a character
// (libc/fnmatch/fnmatch.cpp).
#pragma once

#include "base/c_names.h"

namespace rt {

inline constexpr int FNM_NOMATCH = 1;
inline constexpr int FNM_PATHNAME = 0x1;  // '/' only by '/'
inline constexpr int FNM_NOESCAPE = 0x2;  // '\' is an ordinary character
inline constexpr int FNM_PERIOD = 0x4;    // a leading '.' only by '.'

// 0 when string matches pattern: '*', '?', bracket expressions with ranges,
// '!' or '^' negation and the character classes of <ctype.h>, '\' escapes.
// FNM_NOMATCH otherwise, also for a pattern ending in a lone '\' or a bracket
// with a "[:", "[." or "[=" that names nothing or a range cut off by the
// pattern's end; a bracket without its ']' is
// an ordinary '['.
RT_C int fnmatch(const char* pattern, const char* string, int flags);

}  // namespace rt

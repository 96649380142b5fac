// regcomp's work: a pattern into a program (libc/regex/regex_compile.cpp).
// The pattern is read once from left to right without recursion: an explicit
// stack holds the open groups, and a repetition wraps the code of the atom
// before it where it stands.
#pragma once

#include "libc/regex/regex_program.h"

namespace rt::regex_internal {

// 0 with *result the program (freed by free_program), or the REG_* error
// with nothing allocated.
int compile_program(const char* pattern, int cflags, bool utf8, program** result);

}  // namespace rt::regex_internal

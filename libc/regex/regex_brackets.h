// Bracket expressions and the class escapes, compiled into sets
// (libc/regex/regex_brackets.cpp).
#pragma once

#include "libc/regex/regex_code.h"

namespace rt::regex_internal {

// The bracket expression behind its '[' at *at: a set instruction, *at moved
// behind its ']'; 0, or the error (REG_EBRACK, REG_ECTYPE, REG_ECOLLATE,
// REG_ERANGE, REG_ESPACE) with nothing emitted. Ranges run by byte in "C" and
// by code point under C.UTF-8; "[.c.]" and "[=c=]" take a single character.
int compile_bracket(code_builder& out, const unsigned char** at, const unsigned char* end,
                    bool icase);
// "\w" (word characters), "\W", "\s" (space), "\S": a set instruction.
int compile_class_escape(code_builder& out, unsigned char escape, bool icase);

}  // namespace rt::regex_internal

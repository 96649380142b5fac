// The matcher for expressions without back-references
// (libc/regex/regex_threads.cpp): every thread of the program advances in step
// over the subject, at most one per instruction, so that time is in
// proportion to the subject's length times the program's and memory to the
// program's alone. A first pass finds the leftmost-longest match; a second,
// only when subexpressions are asked for, follows the threads in the
// expression's order over that match alone, keeping their offsets.
#pragma once

#include "libc/regex/regex.h"
#include "libc/regex/regex_program.h"

namespace rt::regex_internal {

// The subject as both matchers see it.
struct subject_view {
  const unsigned char* text;
  size_t length;
  int eflags;
};

// 0 with pmatch[0..count) filled (count at most the groups and the whole
// match), REG_NOMATCH, or REG_ESPACE.
int match_with_threads(const program& p, const subject_view& subject, size_t count,
                       regmatch_t* pmatch);

// Whether the consuming instruction takes the character c.
bool accepts(const program& p, const instruction& in, uint32_t c);

}  // namespace rt::regex_internal

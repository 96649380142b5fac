// The matcher for expressions with back-references
// (libc/regex/regex_backtrack.cpp): a depth-first search of every path from
// each start in turn, on an explicit stack, that keeps the longest match and
// the first path in the expression's order that gave it. Its time can grow
// exponentially with the subject, so it stops with REG_ESPACE after
// RegexStepBudget steps; its memory grows with the steps taken.
#pragma once

#include "libc/regex/regex_threads.h"

namespace rt::regex_internal {

// As match_with_threads.
int match_with_backtracking(const program& p, const subject_view& subject, size_t count,
                            regmatch_t* pmatch);

}  // namespace rt::regex_internal

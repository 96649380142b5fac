// regex.h: POSIX basic and extended regular expressions (libc/regex/regex.cpp
// compiles, regexec.cpp matches, regerror.cpp names the errors).
//
// An expression compiles into a program of instructions. regexec runs it as a
// set of threads in step with the subject (one pass, no recursion, memory in
// proportion to the program), and, for an expression with back-references, as
// a backtracking search over an explicit stack bounded by a step budget
// (RegexStepBudget steps; past it regexec gives REG_ESPACE).
//
// The whole match is the leftmost, and of those the longest. The
// subexpressions are those of the first path in the expression's own order
// (an alternative before the next, a repetition taking one more iteration
// before stopping) that gives that whole match, as glibc reports them: a
// subexpression keeps what its last iteration matched, even where an outer
// repetition's later iteration left it out, and a repetition may take one
// empty iteration.
//
// Beside POSIX, as glibc has them: "\|", "\+" and "\?" in basic expressions;
// back-references in extended ones; "\w" "\W" "\s" "\S" for word and space
// characters; "\b" "\B" "\<" "\>" for word edges and "\`" "\'" for the ends of
// the subject; "{,n}" for "{0,n}".
//
// Under C.UTF-8 a character is a UTF-8 character (a byte that begins none is
// one character of its own); in "C" a byte. The classes and REG_ICASE know
// the ASCII letters, digits and the rest only: a character beyond ASCII
// belongs to no class and has no other case.
#pragma once

#include <stddef.h>

#include "base/c_names.h"

namespace rt {

using regoff_t = ptrdiff_t;

struct regex_t {
  size_t re_nsub;     // the parenthesized subexpressions
  void* re_program;   // what regcomp built; null before and after
};

struct regmatch_t {
  regoff_t rm_so;
  regoff_t rm_eo;
};

// regcomp's flags.
inline constexpr int REG_EXTENDED = 1;
inline constexpr int REG_ICASE = 2;
inline constexpr int REG_NEWLINE = 4;
inline constexpr int REG_NOSUB = 8;
// regexec's flags.
inline constexpr int REG_NOTBOL = 1;
inline constexpr int REG_NOTEOL = 2;

// The errors, with glibc's numbers.
inline constexpr int REG_NOMATCH = 1;
inline constexpr int REG_BADPAT = 2;
inline constexpr int REG_ECOLLATE = 3;
inline constexpr int REG_ECTYPE = 4;
inline constexpr int REG_EESCAPE = 5;
inline constexpr int REG_ESUBREG = 6;
inline constexpr int REG_EBRACK = 7;
inline constexpr int REG_EPAREN = 8;
inline constexpr int REG_EBRACE = 9;
inline constexpr int REG_BADBR = 10;
inline constexpr int REG_ERANGE = 11;
inline constexpr int REG_ESPACE = 12;
inline constexpr int REG_BADRPT = 13;
inline constexpr int REG_EEND = 14;
inline constexpr int REG_ESIZE = 15;
inline constexpr int REG_ERPAREN = 16;

// The largest count of an interval "{m,n}".
inline constexpr int RE_DUP_MAX = 0x7fff;
// Instructions a program may have: beyond, regcomp gives REG_ESIZE.
inline constexpr size_t RegexProgramLimit = size_t(1) << 20;
// Backtracking steps one regexec of an expression with back-references may
// take: each keeps at most a choice and an undo entry (16 bytes each on
// 64 bits), so the search holds at most 32 MiB.
inline constexpr size_t RegexStepBudget = size_t(1) << 20;

// 0, or an error; on an error nothing is left allocated and *preg is not
// compiled.
RT_C int regcomp(regex_t* __restrict preg, const char* __restrict pattern, int cflags);
// 0 on a match, filling pmatch[0..nmatch) (-1 for what took no part) unless
// compiled with REG_NOSUB; REG_NOMATCH; REG_ESPACE without memory or past the
// step budget.
RT_C int regexec(const regex_t* __restrict preg, const char* __restrict string, size_t nmatch,
                 regmatch_t* __restrict pmatch, int eflags);
// The text of errcode, cut to fit errbuf_size bytes with its terminator; the
// size the whole text needs.
RT_C size_t regerror(int errcode, const regex_t* __restrict preg, char* __restrict errbuf,
                     size_t errbuf_size);
RT_C void regfree(regex_t* preg);

}  // namespace rt

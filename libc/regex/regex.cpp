/*
 * Puts the POSIX calls in front of the compiler and the two matchers. The compiled program hangs
 * from the caller's regex_t from regcomp until regfree, and its null pointer doubles as the mark
 * of an expression that is not compiled. regexec only reads the program, and its back-reference
 * flag decides between the backtracking search and the thread matcher.
 */
#include "libc/regex/regex.h"

#include "libc/locale/locale.h"
#include "libc/regex/regex_backtrack.h"
#include "libc/regex/regex_compile.h"
#include "libc/string/string_length.h"

namespace rt {

using regex_internal::program;

namespace {

// regerror's texts, by error number, as glibc words them.
constexpr const char* ErrorTexts[] = {
    "Success",
    "No match",
    "Invalid regular expression",
    "Invalid collation character",
    "Invalid character class name",
    "Trailing backslash",
    "Invalid back reference",
    "Unmatched [, [^, [:, [., or [=",
    "Unmatched ( or \\(",
    "Unmatched \\{",
    "Invalid content of \\{\\}",
    "Invalid range end",
    "Memory exhausted",
    "Invalid preceding regular expression",
    "Premature end of regular expression",
    "Regular expression too big",
    "Unmatched ) or \\)",
};

}  // namespace

int regcomp(regex_t* __restrict preg, const char* __restrict pattern, int cflags) {
  program* p = nullptr;
  // Cleared before compiling, so that after a failure regexec finds null and gives REG_BADPAT. A
  // program still held here is dropped without being freed, so regfree has to come before a second
  // regcomp.
  preg->re_program = nullptr;
  const int error = regex_internal::compile_program(pattern, cflags, locale_is_utf8(), &p);
  if (error != 0) return error;
  preg->re_program = p;
  preg->re_nsub = p->groups;
  return 0;
}

int regexec(const regex_t* __restrict preg, const char* __restrict string, size_t nmatch,
            regmatch_t* __restrict pmatch, int eflags) {
  const auto* p = static_cast<const program*>(preg->re_program);
  if (p == nullptr) return REG_BADPAT;
  if (p->nosub) nmatch = 0;
  // One entry more than the groups, for the whole match: with two groups and nmatch 5 the matcher
  // gets a count of 3, and the loop below sets entries 3 and 4 to -1.
  const size_t count = nmatch < p->groups + 1 ? nmatch : p->groups + 1;
  const regex_internal::subject_view subject{reinterpret_cast<const unsigned char*>(string),
                                             rt::strlen(string), eflags};
  const int result = p->backrefs
                         ? regex_internal::match_with_backtracking(*p, subject, count, pmatch)
                         : regex_internal::match_with_threads(*p, subject, count, pmatch);
  if (result != 0) return result;
  for (size_t group = count; group < nmatch; ++group) pmatch[group] = {-1, -1};
  return 0;
}

size_t regerror(int errcode, const regex_t* __restrict, char* __restrict errbuf,
                size_t errbuf_size) {
  const size_t known = sizeof(ErrorTexts) / sizeof(ErrorTexts[0]);
  const char* text = errcode >= 0 && size_t(errcode) < known ? ErrorTexts[errcode] : "Unknown error";
  const size_t length = rt::strlen(text);
  if (errbuf_size > 0) {
    // One byte is kept for the terminator: "No match" into 4 bytes leaves "No " there, and the
    // result is still 9.
    const size_t copied = length < errbuf_size ? length : errbuf_size - 1;
    for (size_t index = 0; index < copied; ++index) errbuf[index] = text[index];
    errbuf[copied] = 0;
  }
  return length + 1;
}

void regfree(regex_t* preg) {
  regex_internal::free_program(static_cast<program*>(preg->re_program));
  preg->re_program = nullptr;
}

}  // namespace rt

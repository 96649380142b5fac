// regcomp, regexec, regerror and regfree by table: each feature of both
// syntaxes with the offsets it gives (checked against glibc's too, but for
// the rows marked as ours alone), each error, regerror's texts and sizes, and
// the limits: nesting without recursion, the program's size, the
// backtracking budget, and every allocation failing in turn.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "regex_oracle.h"

#include "unit/heap_fixture.h"
#include "libc/locale/locale.h"
#include "libc/regex/regex_program.h"

namespace rt {
namespace {

using regex_oracle::Describe;
using regex_oracle::HostRun;
using regex_oracle::Outcome;
using regex_oracle::RtRun;

class RegexTest : public heap_testing::HeapFixture, public ::testing::Test {
 protected:
  void SetUp() override { StartHeap(heap_testing::PoolAlignment::Host); }
  void TearDown() override {
    regex_internal::fail_allocation_for_testing(0);
    EXPECT_EQ(regex_internal::live_blocks_for_testing(), 0u);
    rt::setlocale(LC_ALL, "C");
    regex_oracle::HostLocale("C");
    StopHeap();
  }
  static void Utf8() {
    ASSERT_NE(rt::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    ASSERT_TRUE(regex_oracle::HostLocale("C.UTF-8"));
  }
};

// The offsets as "(so,eo)..." for each pmatch entry, "nomatch", or the error.
std::string Offsets(const Outcome& O) {
  if (O.Compile != 0) return "error " + std::to_string(O.Compile);
  if (O.Exec != 0) return O.Exec == REG_NOMATCH ? "nomatch" : "exec " + std::to_string(O.Exec);
  std::string Text;
  for (const auto& [Start, End] : O.Offsets) {
    Text += "(" + std::to_string(Start) + "," + std::to_string(End) + ")";
  }
  return Text;
}

struct MatchCase {
  const char* Pattern;
  int Cflags;
  const char* Subject;
  int Eflags;
  size_t Count;
  const char* Expected;  // as Offsets() gives it
  bool GlibcAgrees = true;
};

constexpr int E = REG_EXTENDED;
constexpr int I = REG_ICASE;
constexpr int N = REG_NEWLINE;

const MatchCase Matches[] = {
    // Basic: '*' first is a character, anchors where they may stand, intervals, groups.
    {"*a", 0, "x*a", 0, 1, "(1,3)"},
    {"\\(*a\\)", 0, "*a", 0, 2, "(0,2)(0,2)"},
    {"a^b$c", 0, "a^b$c", 0, 1, "(0,5)"},
    {"^ab$", 0, "ab", 0, 1, "(0,2)"},
    {"\\(^a\\)", 0, "ba", 0, 1, "nomatch"},
    {"a\\{2,3\\}", 0, "aaaa", 0, 1, "(0,3)"},
    {"a\\{2\\}", 0, "a", 0, 1, "nomatch"},
    {"a\\{,2\\}b", 0, "aaab", 0, 1, "(1,4)"},
    {"\\(ab\\)*c", 0, "ababc", 0, 2, "(0,5)(2,4)"},
    {"a\\+\\?", 0, "aa", 0, 1, "(0,2)"},
    {"a\\|b", 0, "b", 0, 1, "(0,1)"},
    {"a+?", 0, "a+?", 0, 1, "(0,3)"},
    {"a{1}", 0, "a{1}", 0, 1, "(0,4)"},
    // Back-references, in both syntaxes.
    {"\\(a*\\)b\\1", 0, "aabaa", 0, 2, "(0,5)(0,2)"},
    {"\\(a\\|b\\)\\1", 0, "abb", 0, 2, "(1,3)(1,2)"},
    {"(a)(b)\\2\\1", E, "abba", 0, 3, "(0,4)(0,1)(1,2)"},
    {"\\(a\\)*\\1", 0, "x", 0, 2, "nomatch"},
    {"\\(.\\)\\1", I, "aA", 0, 2, "(0,2)(0,1)"},
    // Extended: alternation, + ? {m,n}, the whole match leftmost and longest.
    {"a|ab|abc", E, "xabcd", 0, 1, "(1,4)"},
    {"(a|ab)(c|bcd)(d*)", E, "abcd", 0, 4, "(0,4)(0,1)(1,4)(4,4)"},
    {"a+b?", E, "caab", 0, 1, "(1,4)"},
    {"(ab){1,2}", E, "ababab", 0, 2, "(0,4)(2,4)"},
    {"x{0,}y", E, "xxy", 0, 1, "(0,3)"},
    {"a)", E, "a)", 0, 1, "(0,2)"},
    {"()", E, "a", 0, 2, "(0,0)(0,0)"},
    {"(a*)*", E, "b", 0, 2, "(0,0)(0,0)"},
    {"(a*)+", E, "b", 0, 2, "(0,0)(0,0)"},
    {"((a)|b)*", E, "ab", 0, 3, "(0,2)(1,2)(0,1)"},
    {"(aba|a)(ba)?", E, "aba", 0, 3, "(0,3)(0,3)(-1,-1)"},
    {"(|b)a", E, "ba", 0, 2, "(0,2)(0,1)"},
    // Brackets: ranges, classes, the ']' and '-' that stand for themselves.
    {"[]a]*", E, "a]]x", 0, 1, "(0,3)"},
    {"[^]a]", E, "]ab", 0, 1, "(2,3)"},
    {"[a-]+", E, "-a-", 0, 1, "(0,3)"},
    {"[[:digit:][:upper:]]+", E, "aB9c", 0, 1, "(1,3)"},
    {"[[:alpha:]_][[:alnum:]_]*", E, "9 _x1", 0, 1, "(2,5)"},
    {"[[.-.]a]+", E, "-a", 0, 1, "(0,2)"},
    {"[[=b=]c]+", E, "abcb", 0, 1, "(1,4)"},
    {"[\\]+", E, "\\\\", 0, 1, "(0,2)"},
    {"[[:space:]]", 0, "a\tb", 0, 1, "(1,2)"},
    // REG_ICASE: letters, brackets, ranges taken by their upper case.
    {"aBc", I, "xAbC", 0, 1, "(1,4)"},
    {"[a-c]+", E | I, "CbAd", 0, 1, "(0,3)"},
    {"[^a]", I, "Ab", 0, 1, "(1,2)"},
    {"[A-c]", I, "_", 0, 1, "nomatch"},
    {"[[:lower:]]", I, "Q", 0, 1, "(0,1)"},
    // A lower-case letter in a range belongs by its upper case: "[z-{]" is
    // Z..'{', which holds '_' and 'z' (by 'Z') but not 'u' (by 'U').
    {"[z-{]", E | I, "u_", 0, 1, "(1,2)"},
    {"[z-{]+", E | I, "zZ", 0, 1, "(0,2)"},
    {"[uz-{]", E | I, "U", 0, 1, "(0,1)"},
    {"[^z-{]", E | I, "_u", 0, 1, "(1,2)"},
    // REG_NEWLINE and the regexec flags.
    {"^b", N, "a\nb", 0, 1, "(2,3)"},
    {"a$", N, "a\nb", 0, 1, "(0,1)"},
    {"a.b", N, "a\nb", 0, 1, "nomatch"},
    {"a[^x]b", N, "a\nb", 0, 1, "nomatch"},
    {"a[^x]b", 0, "a\nb", 0, 1, "(0,3)"},
    {"^a", 0, "a", REG_NOTBOL, 1, "nomatch"},
    {"a$", 0, "a", REG_NOTEOL, 1, "nomatch"},
    {"^b", N, "a\nb", REG_NOTBOL, 1, "(2,3)"},
    // The GNU escapes.
    {"\\w\\+", 0, "..a_1.", 0, 1, "(2,5)"},
    {"\\W\\s\\S", E, "a. b", 0, 1, "(1,4)"},
    {"\\bab\\b", E, "cab ab", 0, 1, "(4,6)"},
    {"\\<a", E, "ba a", 0, 1, "(3,4)"},
    {"a\\>", E, "ab a", 0, 1, "(3,4)"},
    {"\\`a", N, "b\na", 0, 1, "nomatch"},
    {"a\\'", N, "a\nb", 0, 1, "nomatch"},
    // pmatch beyond re_nsub is unset; with nmatch 0 only the answer counts.
    {"(a)", E, "a", 0, 4, "(0,1)(0,1)(-1,-1)(-1,-1)"},
    {"(a)(b)?", E, "a", 0, 3, "(0,1)(0,1)(-1,-1)"},
};

TEST_F(RegexTest, EachFeatureGivesItsOffsetsAsGlibcDoes) {
  for (const MatchCase& C : Matches) {
    const Outcome Ours = RtRun(C.Pattern, C.Subject, C.Cflags, C.Eflags, C.Count);
    EXPECT_EQ(Offsets(Ours), C.Expected) << C.Pattern << " on " << C.Subject;
    if (C.GlibcAgrees) {
      EXPECT_EQ(Ours, HostRun(C.Pattern, C.Subject, C.Cflags, C.Eflags, C.Count)) << C.Pattern;
    }
  }
}

TEST_F(RegexTest, NosubGivesOnlyTheAnswerAndLeavesPmatchAlone) {
  regex_t R;
  ASSERT_EQ(regcomp(&R, "(a)(b)", REG_EXTENDED | REG_NOSUB), 0);
  EXPECT_EQ(R.re_nsub, 2u);
  regmatch_t M[2] = {{-7, -7}, {-7, -7}};
  EXPECT_EQ(regexec(&R, "xab", 2, M, 0), 0);
  EXPECT_EQ(M[0].rm_so, -7);
  EXPECT_EQ(regexec(&R, "xa", 2, M, 0), REG_NOMATCH);
  EXPECT_EQ(regexec(&R, "ab", 0, nullptr, 0), 0);
  regfree(&R);
}

TEST_F(RegexTest, UnderUtf8ACharacterIsAUtf8CharacterAndInCAByte) {
  // "é" is two bytes: '.' takes both under C.UTF-8, one in "C".
  EXPECT_EQ(Offsets(RtRun("^.$", "\xC3\xA9", 0, 0, 1)), "nomatch");
  EXPECT_EQ(Offsets(RtRun("^..$", "\xC3\xA9", 0, 0, 1)), "(0,2)");
  Utf8();
  const MatchCase Cases[] = {
      {"^.$", 0, "\xC3\xA9", 0, 1, "(0,2)"},
      {"^.$", 0, "\xF0\x9F\x98\x80", 0, 1, "(0,4)"},
      {"[^a]b", E, "\xE2\x82\xAC" "b", 0, 1, "(0,4)"},
      {"[a\xC3\xA9]+", E, "x\xC3\xA9" "a", 0, 1, "(1,4)"},
      {"\xC3\xA9*", E, "\xC3\xA9\xC3\xA9" "a", 0, 1, "(0,4)"},
      {"(.)\\1", E, "\xC3\xA9\xC3\xA9", 0, 2, "(0,4)(0,2)"},
      {"[a-\xC3\xA9]", E, "b", 0, 1, "error 3"},
      {"[[.\xC3\xA9.]]", E, "\xC3\xA9", 0, 1, "error 3"},
  };
  for (const MatchCase& C : Cases) {
    const Outcome Ours = RtRun(C.Pattern, C.Subject, C.Cflags, C.Eflags, C.Count);
    EXPECT_EQ(Offsets(Ours), C.Expected) << C.Pattern;
    EXPECT_EQ(Ours, HostRun(C.Pattern, C.Subject, C.Cflags, C.Eflags, C.Count)) << C.Pattern;
  }
  // A byte that begins no character is one of its own, matched by '.'.
  EXPECT_EQ(Offsets(RtRun("a.b", "a\xFF" "b", 0, 0, 1)), "(0,3)");
}

struct ErrorCase {
  const char* Pattern;
  int Cflags;
  int Error;
};

const ErrorCase Errors[] = {
    {"a\\", 0, REG_EESCAPE},          {"a\\", E, REG_EESCAPE},
    {"\\(a", 0, REG_EPAREN},          {"a\\)", 0, REG_EPAREN},
    {"(a", E, REG_EPAREN},            {"((a)", E, REG_EPAREN},
    {"a\\{1", 0, REG_EBRACE},         {"a{1,2", E, REG_EBRACE},
    {"a{1]", E, REG_EBRACE},          {"a\\{1}", 0, REG_EBRACE},
    {"a\\{x\\}", 0, REG_BADBR},       {"a{2,1}", E, REG_BADBR},
    {"a{1x}", E, REG_BADBR},          {"a{}", E, REG_BADBR},
    {"a\\{32768\\}", 0, REG_ESIZE},   {"*a", E, REG_BADRPT},
    {"a|*b", E, REG_BADRPT},          {"(+a)", E, REG_BADRPT},
    {"^*", E, REG_BADRPT},            {"{1}", E, REG_BADRPT},
    {"\\{1\\}a", 0, REG_BADRPT},      {"a**", 0, REG_BADRPT},
    {"a\\{1\\}*", 0, REG_BADRPT},     {"a\\+\\{2\\}", 0, REG_BADRPT},
    {"\\1", 0, REG_ESUBREG},          {"\\(a\\1\\)", 0, REG_ESUBREG},
    {"(a)|\\1", E, REG_ESUBREG},      {"(a)\\2", E, REG_ESUBREG},
    {"[a", 0, REG_EBRACK},            {"[[:alpha:]", E, REG_EBRACK},
    {"[[.a", E, REG_EBRACK},          {"[", E, REG_BADPAT},
    {"a[^", 0, REG_BADPAT},           {"[[:foo:]]", E, REG_ECTYPE},
    {"[[.ab.]]", E, REG_ECOLLATE},    {"[[==]]", E, REG_ECOLLATE},
    {"[z-a]", E, REG_ERANGE},         {"[a-c-e]", E, REG_ERANGE},
    {"[[:digit:]-z]", E, REG_ERANGE}, {"[B-a]", I, REG_ERANGE},
};

TEST_F(RegexTest, EachErrorIsGlibcsAndLeavesNothingAllocated) {
  for (const ErrorCase& C : Errors) {
    regex_t R;
    EXPECT_EQ(regcomp(&R, C.Pattern, C.Cflags), C.Error) << C.Pattern;
    EXPECT_EQ(R.re_program, nullptr) << C.Pattern;
    EXPECT_EQ(regex_internal::live_blocks_for_testing(), 0u) << C.Pattern;
    EXPECT_EQ(HostRun(C.Pattern, "", C.Cflags, 0, 0).Compile, C.Error) << C.Pattern;
  }
}

TEST_F(RegexTest, RegerrorGivesGlibcsTextsCutToTheBufferWithTheirWholeSize) {
  for (int Code = 0; Code <= REG_ERPAREN; ++Code) {
    char Text[100];
    const std::string Host = regex_oracle::HostErrorText(Code);
    EXPECT_EQ(regerror(Code, nullptr, Text, sizeof Text), Host.size() + 1) << Code;
    EXPECT_EQ(std::string(Text), Host) << Code;
  }
  char Small[6] = "xxxxx";
  EXPECT_EQ(regerror(REG_NOMATCH, nullptr, Small, 4), sizeof("No match"));
  EXPECT_STREQ(Small, "No ");
  EXPECT_EQ(regerror(REG_NOMATCH, nullptr, Small, 1), sizeof("No match"));
  EXPECT_STREQ(Small, "");
  Small[0] = 'x';
  EXPECT_EQ(regerror(REG_BADRPT, nullptr, Small, 0), sizeof("Invalid preceding regular expression"));
  EXPECT_EQ(Small[0], 'x');
  // A number no error has (glibc aborts): a text all the same.
  EXPECT_EQ(regerror(999, nullptr, nullptr, 0), sizeof("Unknown error"));
}

TEST_F(RegexTest, DeepNestingCompilesAndMatchesWithoutRecursion) {
  const int Depth = 20000;
  const std::string Pattern = std::string(Depth, '(') + "a" + std::string(Depth, ')') + "*";
  regex_t R;
  ASSERT_EQ(regcomp(&R, Pattern.c_str(), REG_EXTENDED), 0);
  EXPECT_EQ(R.re_nsub, size_t(Depth));
  std::vector<regmatch_t> M(3);
  ASSERT_EQ(regexec(&R, "baaa", 3, M.data(), 0), 0);
  EXPECT_EQ(M[0].rm_so, 0);
  EXPECT_EQ(M[0].rm_eo, 0);
  regfree(&R);
}

TEST_F(RegexTest, ALongSubjectTakesTimeInProportionToItsLength) {
  std::string Subject(1 << 20, 'a');
  Subject += 'b';
  regex_t R;
  ASSERT_EQ(regcomp(&R, "(a|aa)*b", REG_EXTENDED), 0);
  regmatch_t M[2];
  ASSERT_EQ(regexec(&R, Subject.c_str(), 2, M, 0), 0);
  EXPECT_EQ(M[0].rm_eo, regoff_t(Subject.size()));
  EXPECT_EQ(M[1].rm_eo - M[1].rm_so, 1);
  regfree(&R);
}

TEST_F(RegexTest, TheProgramsSizeAndTheBacktrackingBudgetAreBounded) {
  regex_t R;
  // Two million copies of 'a' exceed the program's limit.
  EXPECT_EQ(regcomp(&R, "(a{1000}){2000}", REG_EXTENDED), REG_ESIZE);
  EXPECT_EQ(regex_internal::live_blocks_for_testing(), 0u);
  ASSERT_EQ(regcomp(&R, "a{32767}", REG_EXTENDED), 0);
  regfree(&R);
  // Every way to split the a's among the groups is tried before the x fails.
  ASSERT_EQ(regcomp(&R, "(a*)*(a*)*(a*)*(a*)*\\1x", REG_EXTENDED), 0);
  const std::string Subject(40, 'a');
  EXPECT_EQ(regexec(&R, Subject.c_str(), 0, nullptr, 0), REG_ESPACE);
  EXPECT_EQ(regexec(&R, "aax", 0, nullptr, 0), 0);
  regfree(&R);
}

// Every allocation of regcomp, then of regexec, failing in turn: REG_ESPACE
// with nothing left allocated, or the answer that no failure gives.
TEST_F(RegexTest, EveryAllocationFailingInTurnGivesEspaceAndLeaksNothing) {
  const ErrorCase Patterns[] = {
      {"(a|b)*[[:alpha:]x-z]{2,5}c", E, 0},
      {"\\(a*\\)\\1b\\|[^q]", 0, 0},
      {"x(y(z)?)+|(((w)))", E | I, 0},
  };
  for (const ErrorCase& C : Patterns) {
    const Outcome Clean = RtRun(C.Pattern, "aabbxyzc", C.Cflags, 0, 5);
    ASSERT_EQ(Clean.Compile, 0) << C.Pattern;
    size_t Failures = 0;
    for (size_t Nth = 1;; ++Nth) {
      regex_internal::fail_allocation_for_testing(Nth);
      regex_t R;
      const int Compiled = regcomp(&R, C.Pattern, C.Cflags);
      regex_internal::fail_allocation_for_testing(0);
      if (Compiled == 0) {
        regfree(&R);
        break;
      }
      ++Failures;
      ASSERT_EQ(Compiled, REG_ESPACE) << C.Pattern << " allocation " << Nth;
      ASSERT_EQ(regex_internal::live_blocks_for_testing(), 0u) << C.Pattern << " allocation " << Nth;
    }
    EXPECT_GT(Failures, 2u) << C.Pattern;
    regex_t R;
    ASSERT_EQ(regcomp(&R, C.Pattern, C.Cflags), 0);
    const size_t Compiled = regex_internal::live_blocks_for_testing();
    for (size_t Nth = 1; Nth < 10; ++Nth) {
      regex_internal::fail_allocation_for_testing(Nth);
      regmatch_t M[5];
      const int Result = regexec(&R, "aabbxyzc", 5, M, 0);
      regex_internal::fail_allocation_for_testing(0);
      if (Result == Clean.Exec) continue;
      EXPECT_EQ(Result, REG_ESPACE) << C.Pattern << " allocation " << Nth;
      EXPECT_EQ(regex_internal::live_blocks_for_testing(), Compiled) << C.Pattern;
    }
    regfree(&R);
  }
}

}  // namespace
}  // namespace rt

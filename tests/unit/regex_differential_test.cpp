// regcomp and regexec against glibc's on generated basic and extended
// expressions, subjects and flags, in "C" and C.UTF-8: the same error code,
// the same answer, the same re_nsub and every pmatch offset the same.
//
// The generator leaves out what glibc answers by rules of its own (or not
// at all), which these calls do not follow:
// - a repetition of something that can match the empty string, and an
//   empty alternative under a repetition: glibc's regexec can loop forever
//   (c(|^.{0,1}|)+(([]a]a\w{0,2}|){1,}(b{0,1}A*c{0,2})|){,2}|A$$ on
//   "ab c ab" never returned) and its offsets follow its own node order;
// - a repeated group whose iterations can differ in length: glibc's offsets
//   are neither POSIX's nor the first path's (\(.\{1,\}\)\{,2\} on "b_b"
//   gives (2,3) for the group, ours (0,3));
// - a back-reference to a repeated group, or a repeated back-reference: glibc
//   finds no match for \(b*\)\{0,2\}\1 on "bb" and gives (2,0) as offsets;
// - an assertion anywhere but before or after one branch: glibc prefers a
//   path without it ("\(\B\)\|c\{,2\}" sets no group), lets a newline inside
//   the match satisfy '^' and '$' without REG_NEWLINE (".^a" matches
//   "\na"), and takes "\B" at the subject's end after a word character;
// - an escaped letter under REG_ICASE ("\a" matches nothing in glibc);
// - under C.UTF-8, classes, "\w" and the word edges, which glibc takes from
//   Unicode and these calls from ASCII.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "regex_oracle.h"

#include "unit/heap_fixture.h"
#include "libc/locale/locale.h"

namespace rt {
namespace {

using regex_oracle::Describe;
using regex_oracle::HostRun;
using regex_oracle::Outcome;
using regex_oracle::RtRun;

class Generator {
 public:
  Generator(unsigned Seed, bool Extended, bool Utf8, bool Backrefs)
      : Random(Seed), Extended(Extended), Utf8(Utf8), Backrefs(Backrefs) {}

  std::string Pattern() {
    if (Chance(12)) return Soup();
    if (!Chance(25)) return Expression(0).Text;
    // The edges stand before and after one branch, never beside an alternative.
    std::string Text = Branch(0).Text;
    if (Chance(60)) Text = Edge(true) + Text;
    if (Chance(60)) Text += Edge(false);
    return Text;
  }

  std::string Subject() {
    static const char* const Letters[] = {"a", "b", "c", "a", "b", "A", "\n", "_", " ", "*", "."};
    static const char* const Wide[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
    std::string Text;
    const int Length = int(Random() % 9);
    for (int Index = 0; Index < Length; ++Index) {
      Text += Utf8 && Chance(15) ? Wide[Random() % 3] : Letters[Random() % 11];
    }
    return Text;
  }

  int Cflags() {
    int Flags = Extended ? REG_EXTENDED : 0;
    if (Chance(25)) Flags |= REG_ICASE;
    if (Chance(25)) Flags |= REG_NEWLINE;
    if (Chance(5)) Flags |= REG_NOSUB;
    return Flags;
  }

  int Eflags() { return (Chance(10) ? REG_NOTBOL : 0) | (Chance(10) ? REG_NOTEOL : 0); }

  size_t Count() { return Chance(10) ? Random() % 2 : 10; }

 private:
  bool Chance(unsigned Percent) { return Random() % 100 < Percent; }

  template <size_t N>
  std::string Pick(const char* const (&Choices)[N]) { return Choices[Random() % N]; }

  std::string Open() const { return Extended ? "(" : "\\("; }
  std::string Close() const { return Extended ? ")" : "\\)"; }
  std::string Bar() const { return Extended ? "|" : "\\|"; }

  std::string Bracket() {
    static const char* const Sets[] = {"[ab]", "[^a]", "[a-c]", "[[:alpha:]]", "[]a]", "[^]b]",
                                       "[a-]", "[[.a.]b]", "[[=b=]]", "[[:upper:]c]", "[^[:space:]]",
                                       "[*.]", "[--a]", "[[:punct:]]", "[B-a]"};
    static const char* const WideSets[] = {"[\xC3\xA9\xE2\x82\xAC]", "[^\xC3\xA9]", "[a\xF0\x9F\x98\x80]",
                                           "[a-c\xC3\xA9]", "[^a-b]", "[\xC3\xA9-\xE2\x82\xAC]",
                                           "[[.\xC3\xA9.]]"};
    return Utf8 ? Pick(WideSets) : Pick(Sets);
  }

  // An assertion for the start (or the end) of the pattern: under C.UTF-8
  // only the anchors, since glibc's word characters there are Unicode's.
  std::string Edge(bool AtStart) {
    static const char* const Starts[] = {"^", "\\`", "\\b", "\\B", "\\<", "\\>"};
    static const char* const Ends[] = {"$", "\\'", "\\b", "\\<", "\\>", "\\b"};
    const size_t Index = Random() % (Utf8 ? 1 : 6);
    return AtStart ? Starts[Index] : Ends[Index];
  }

  // A piece of the expression, and whether it can match the empty string.
  struct Part {
    std::string Text;
    bool Nullable;
    int Length = -1;  // in characters, when every match has the same; else -1
  };

  Part Atom(int Depth) {
    static const char* const Letters[] = {"a", "b", "c", "A"};
    static const char* const Escapes[] = {"\\w", "\\W", "\\s", "\\S", "\\.", "\\*"};
    const unsigned Roll = unsigned(Random() % 100);
    if (Roll < 45) return {Pick(Letters), false, 1};
    if (Roll < 52) return {".", false, 1};
    if (Roll < 62) return {Bracket(), false, 1};
    if (Roll < 78 && Depth < 3) {
      const Part Inner = Expression(Depth + 1);
      return {Open() + Inner.Text + Close(), Inner.Nullable, Inner.Length};
    }
    if (Roll < 86) return Atom(Depth);  // see Pattern: the edges stand at the ends only
    if (Roll < 89 && Backrefs) return {Chance(70) ? "\\1" : "\\2", true};
    if (Roll < 93) return {Utf8 ? "." : Pick(Escapes), false, 1};
    if (Roll < 97) return {Utf8 ? "\xC3\xA9" : "\\*", false, 1};
    return {Extended ? "a" : "\\*", false, 1};
  }

  Part Repetition() {
    static const char* const Extended_[] = {"*", "+", "?", "{0,1}", "{2}", "{1,}", "{0,2}", "{,2}"};
    static const char* const Basic[] = {"*", "\\+", "\\?", "\\{0,1\\}", "\\{2\\}", "\\{1,\\}",
                                        "\\{0,2\\}", "\\{,2\\}"};
    const size_t Index = Random() % 8;
    return {Extended ? Extended_[Index] : Basic[Index], Index != 1 && Index != 4 && Index != 5};
  }

  // See the list at the top: nothing that can match the empty string is
  // repeated, no group that can vary in length, and no alternative is empty.
  Part Branch(int Depth) {
    Part Result = {"", true, 0};
    const int Pieces = int(Random() % 3) + 1;
    for (int Index = 0; Index < Pieces; ++Index) {
      Part Piece = Atom(Depth);
      const bool Group = Piece.Text[0] == Open()[0] && Piece.Text.size() > 1 && Piece.Text[1] != '*';
      const bool Repeatable = !Piece.Nullable && !(Group && (Backrefs || Piece.Length < 1));
      if (Repeatable && Chance(35)) {
        const Part Count = Repetition();
        Piece = {Piece.Text + Count.Text, Count.Nullable, -1};
        if (Chance(4) && !Piece.Nullable && !Group) Piece.Text += Repetition().Text;
      }
      const int Length = Result.Length < 0 || Piece.Length < 0 ? -1 : Result.Length + Piece.Length;
      Result = {Result.Text + Piece.Text, Result.Nullable && Piece.Nullable, Length};
    }
    return Result;
  }

  Part Expression(int Depth) {
    Part Result = Branch(Depth);
    while (Chance(25)) {
      const Part Next = Branch(Depth);
      const int Length = Result.Length == Next.Length ? Result.Length : -1;
      Result = {Result.Text + Bar() + Next.Text, Result.Nullable || Next.Nullable, Length};
    }
    return Result;
  }

  // Pieces in any order: unbalanced groups, stray operators, broken brackets
  // and intervals, for the errors.
  std::string Soup() {
    static const char* const Extended_[] = {"a", "b", "(", ")", "|", "*", "+", "?", "{", "}", "{1",
                                            "{1,2}", "{2,1}", "{x}", "[", "]", "[a", "[:alpha:]",
                                            "[[:foo:]]", "[[.ab.]]", "[z-a]", "\\1", "^", "$",
                                            "[[:alpha:]-z]", "[a-c-e]", "{,}", "{99999}", "[[=a"};
    static const char* const Basic[] = {"a", "b", "\\(", "\\)", "\\|", "*", "\\+", "\\?", "\\{",
                                        "\\}", "\\{1", "\\{1,2\\}", "\\{2,1\\}", "\\{x\\}", "[", "]",
                                        "[a", "[[:foo:]]", "[[.ab.]]", "[z-a]", "\\1", "^",
                                        "$", "{", "}", "(", ")", "\\{,\\}", "\\{99999\\}"};
    std::string Text;
    const int Length = int(Random() % 6) + 1;
    for (int Index = 0; Index < Length; ++Index) Text += Extended ? Pick(Extended_) : Pick(Basic);
    // A lone backslash only at the end: "\a" and the like are left out.
    if (Chance(10)) Text += "\\";
    return Text;
  }

  std::mt19937 Random;
  bool Extended;
  bool Utf8;
  bool Backrefs;
};

struct Mode {
  const char* Name;
  bool Extended;
  bool Utf8;
  bool Backrefs;
  unsigned Seed;
  int Rounds;
};

class RegexAgainstGlibc : public heap_testing::HeapFixture, public ::testing::TestWithParam<Mode> {
 protected:
  void SetUp() override {
    StartHeap(heap_testing::PoolAlignment::Host);
    const char* Locale = GetParam().Utf8 ? "C.UTF-8" : "C";
    ASSERT_TRUE(regex_oracle::HostLocale(Locale));
    ASSERT_NE(rt::setlocale(LC_ALL, Locale), nullptr);
  }
  void TearDown() override {
    regex_oracle::HostLocale("C");
    rt::setlocale(LC_ALL, "C");
    StopHeap();
  }
};

TEST_P(RegexAgainstGlibc, AgreeOnGeneratedPatternsSubjectsAndFlags) {
  const Mode& M = GetParam();
  Generator Make(M.Seed, M.Extended, M.Utf8, M.Backrefs);
  int Differences = 0;
  for (int Round = 0; Round < M.Rounds; ++Round) {
    const std::string Pattern = Make.Pattern();
    const int Cflags = Make.Cflags();
    const int Eflags = Make.Eflags();
    const size_t Count = Make.Count();
    for (int Subjects = 0; Subjects < 3; ++Subjects) {
      const std::string Subject = Make.Subject();
      const Outcome Host = HostRun(Pattern, Subject, Cflags, Eflags, Count);
      const Outcome Ours = RtRun(Pattern, Subject, Cflags, Eflags, Count);
      if (Host == Ours) continue;
      if (++Differences <= 40) {
        ADD_FAILURE() << "pattern \"" << Pattern << "\" subject \"" << Subject << "\" cflags "
                      << Cflags << " eflags " << Eflags << " nmatch " << Count << "\n  glibc: "
                      << Describe(Host) << "\n  ours:  " << Describe(Ours);
      }
      if (Host.Compile != 0) break;
    }
  }
  EXPECT_EQ(Differences, 0);
}

const Mode Modes[] = {
    {"Basic", false, false, false, 11, 50000},
    {"Extended", true, false, false, 12, 50000},
    {"BasicUtf8", false, true, false, 13, 15000},
    {"ExtendedUtf8", true, true, false, 14, 15000},
    {"BasicBackReferences", false, false, true, 15, 15000},
    {"ExtendedBackReferences", true, false, true, 16, 15000},
};

INSTANTIATE_TEST_SUITE_P(Modes, RegexAgainstGlibc, ::testing::ValuesIn(Modes),
                         [](const ::testing::TestParamInfo<Mode>& Info) { return std::string(Info.param.Name); });

}  // namespace
}  // namespace rt

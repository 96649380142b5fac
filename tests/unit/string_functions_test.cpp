// The copying, comparing, searching and splitting calls of <string.h> and
// <strings.h> against the host's C library: tables of edge cases with canaries
// around every output buffer, and generated strings for the searches.
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <strings.h>

#include <random>
#include <string>

#include "host_compat.h"
#include "libc/string/string_compare.h"
#include "libc/string/string_copy.h"
#include "libc/string/string_search.h"
#include "libc/string/string_token.h"
#include "libc/signal/signal.h"
#include "libc/string/strsignal.h"
#include "libc/strings/case_compare.h"

namespace {

// Bytes kept on each side of a buffer. A stray write of up to this distance still lands inside the
// allocation and shows up when the whole strings are compared.
constexpr size_t Canary = 8;

// A buffer of Size bytes preset to Fill, between canaries; Text() gives the
// whole of it, canaries included.
struct Guarded {
  std::string Bytes;
  // Start and its terminator must fit in Size, or the set-up itself would overwrite the rear
  // canary. Unused bytes hold the same '#' as the canaries, so a write past the expected end shows
  // there too.
  Guarded(size_t Size, const char* Start = "") : Bytes(Size + 2 * Canary, '#') {
    ::strcpy(Data(), Start);
  }
  char* Data() { return Bytes.data() + Canary; }
};

struct CopyRow {
  const char* Start;   // the destination's string before the call
  const char* Source;
  size_t Length;       // for the n forms
};

// With length 2, "abc" is cut and strncpy writes no terminator; with 8 it adds five zeros. The
// last row joins 3 and 13 characters, so it needs 17 of the 24 bytes.
constexpr CopyRow CopyRows[] = {
    {"", "", 0},        {"", "abc", 2},        {"", "abc", 3},      {"", "abc", 8},
    {"xy", "abc", 1},   {"xy", "", 4},         {"xyz", "\xFF\x80", 5}, {"abc", "defghijklmnop", 13},
};

TEST(StringCopy, EveryCopyAndJoinWritesWhatTheHostWritesAndNothingMore) {
  for (const CopyRow& Row : CopyRows) {
    const std::string Name = std::string("\"") + Row.Start + "\" + \"" + Row.Source + "\"";
    Guarded Ours(24, Row.Start), Host(24, Row.Start);
    EXPECT_EQ(rt::strcpy(Ours.Data(), Row.Source), Ours.Data());
    ::strcpy(Host.Data(), Row.Source);
    EXPECT_EQ(Ours.Bytes, Host.Bytes) << "strcpy " << Name;

    // strncpy writes exactly Length bytes whatever the source's size, so 16 must stay at or above
    // the largest Length in the table, now 13.
    Guarded OursN(16, Row.Start), HostN(16, Row.Start);
    EXPECT_EQ(rt::strncpy(OursN.Data(), Row.Source, Row.Length), OursN.Data());
    ::strncpy(HostN.Data(), Row.Source, Row.Length);
    EXPECT_EQ(OursN.Bytes, HostN.Bytes) << "strncpy " << Name;

    Guarded OursCat(24, Row.Start), HostCat(24, Row.Start);
    EXPECT_EQ(rt::strcat(OursCat.Data(), Row.Source), OursCat.Data());
    ::strcat(HostCat.Data(), Row.Source);
    EXPECT_EQ(OursCat.Bytes, HostCat.Bytes) << "strcat " << Name;

    // Unlike strncpy, strncat adds a terminator beyond its Length characters and never pads: "xy"
    // with "abc" and 1 becomes "xya" and a zero.
    Guarded OursNCat(24, Row.Start), HostNCat(24, Row.Start);
    EXPECT_EQ(rt::strncat(OursNCat.Data(), Row.Source, Row.Length), OursNCat.Data());
    ::strncat(HostNCat.Data(), Row.Source, Row.Length);
    EXPECT_EQ(OursNCat.Bytes, HostNCat.Bytes) << "strncat " << Name;
  }
}

TEST(StringCopy, StrxfrmCopiesOnlyWhenTheWholeTransformFits) {
  // "abcd" needs five bytes with its terminator, so only the last length fits. The C standard
  // leaves the buffer's contents open for the others, and there the host's bytes are the
  // reference.
  for (size_t Length : {0u, 3u, 4u, 5u}) {
    Guarded Ours(8), Host(8);
    EXPECT_EQ(rt::strxfrm(Ours.Data(), "abcd", Length), ::strxfrm(Host.Data(), "abcd", Length));
    EXPECT_EQ(Ours.Bytes, Host.Bytes) << Length;
  }
}

// The standard fixes only the sign of a comparison's result, so -1 and -32 must count as equal.
int Sign(int Value) { return (Value > 0) - (Value < 0); }

struct CompareRow {
  const char* First;
  const char* Second;
  size_t Length;
};

// "\x80" against "\x7F" fails if bytes are compared as signed. "[" and "{" differ by 0x20, as a
// letter's two cases do, but must not fold together. "_" lies between 'A' and 'a', so folding to
// lower case reverses its order against "A".
constexpr CompareRow CompareRows[] = {
    {"", "", 5},           {"a", "", 5},         {"", "a", 5},        {"abc", "abd", 3},  {"abc", "abd", 2},
    {"abc", "abcd", 3},    {"abc", "abcd", 4},   {"\x80", "\x7F", 1}, {"\xFF", "a", 9},   {"Hello", "hELLO", 9},
    {"Hello", "hELLx", 4}, {"[", "{", 1},        {"_", "A", 1},       {"abc", "ABC", 0},  {"a\xC9", "A\xE9", 2},
};

TEST(StringCompare, EveryComparisonOrdersAsTheHostDoes) {
  for (const CompareRow& Row : CompareRows) {
    const std::string Name = std::string("\"") + Row.First + "\" vs \"" + Row.Second + "\" n=" + std::to_string(Row.Length);
    EXPECT_EQ(Sign(rt::strcmp(Row.First, Row.Second)), Sign(::strcmp(Row.First, Row.Second))) << Name;
    // The reference is strcmp, not the host's strcoll, so byte order is expected whatever the
    // host's collation.
    EXPECT_EQ(Sign(rt::strcoll(Row.First, Row.Second)), Sign(::strcmp(Row.First, Row.Second))) << Name;
    EXPECT_EQ(Sign(rt::strncmp(Row.First, Row.Second, Row.Length)),
              Sign(::strncmp(Row.First, Row.Second, Row.Length))) << Name;
    EXPECT_EQ(Sign(rt::strcasecmp(Row.First, Row.Second)), Sign(::strcasecmp(Row.First, Row.Second))) << Name;
    EXPECT_EQ(Sign(rt::strncasecmp(Row.First, Row.Second, Row.Length)),
              Sign(::strncasecmp(Row.First, Row.Second, Row.Length))) << Name;
  }
}

// Random haystacks, needles and sets over a small alphabet, so that partial
// matches, repeats and matches at both ends are common.
std::string RandomText(std::mt19937& Random, size_t MaxLength) {
  // The length runs from 0 to MaxLength inclusive, so empty needles and sets turn up as well.
  std::string Text(Random() % (MaxLength + 1), ' ');
  // The index stops at 3, short of the literal's terminator, so no zero byte cuts the text short.
  for (char& Byte : Text) Byte = "ab\xE9."[Random() % 4];
  return Text;
}

TEST(StringSearch, SearchesFindWhatTheHostFinds) {
  // The fixed seed repeats the same cases on every run, so a failure can be reproduced.
  std::mt19937 Random(7);
  for (int Trial = 0; Trial < 20000; ++Trial) {
    const std::string Haystack = RandomText(Random, 40), Needle = RandomText(Random, 5), Set = RandomText(Random, 3);
    const char* H = Haystack.c_str();
    // Both calls search the same buffer, so equal pointers mean the same position, and null means
    // neither found a match.
    ASSERT_EQ(rt::strstr(H, Needle.c_str()), ::strstr(H, Needle.c_str())) << H << " / " << Needle;
    ASSERT_EQ(rt::strspn(H, Set.c_str()), ::strspn(H, Set.c_str())) << H << " / " << Set;
    ASSERT_EQ(rt::strcspn(H, Set.c_str()), ::strcspn(H, Set.c_str())) << H << " / " << Set;
    ASSERT_EQ(rt::strpbrk(H, Set.c_str()), ::strpbrk(H, Set.c_str())) << H << " / " << Set;
  }
}

// Text is taken by value because the splitter writes zeros into it, and the rows are literals that
// must not be changed.
std::string Tokens(char* (*Next)(char*, const char*, char**), std::string Text, const char* Separators) {
  std::string Seen;
  char* Rest = nullptr;
  for (char* Token = Next(Text.data(), Separators, &Rest); Token != nullptr;
       Token = Next(nullptr, Separators, &Rest)) {
    // The brackets keep token borders visible: "a,b,,c" gives "[a][b][c]", and an empty token
    // would show as "[]".
    Seen += "[" + std::string(Token) + "]";
  }
  return Seen;
}

TEST(StringTokens, StrtokRSplitsAsTheHostDoes) {
  const char* Rows[][2] = {
      {"a,b,,c", ","}, {",,a,,", ","}, {"", ","}, {",,,", ","}, {"one two\tthree", " \t"}, {"abc", ""}, {"x", "x"},
  };
  for (const auto& Row : Rows) {
    EXPECT_EQ(Tokens(rt::strtok_r, Row[0], Row[1]), Tokens(::strtok_r, Row[0], Row[1])) << Row[0];
  }
}

// These calls depend on their order: a null first argument continues from the place the previous
// call stored, and a new string replaces it.
TEST(StringTokens, StrtokKeepsItsPlaceBetweenCallsAndEndsForGood) {
  char Text[] = " alpha beta ";
  EXPECT_STREQ(rt::strtok(Text, " "), "alpha");
  EXPECT_STREQ(rt::strtok(nullptr, " "), "beta");
  EXPECT_EQ(rt::strtok(nullptr, " "), nullptr);
  // Asking again after the end must still give null, not restart or read on.
  EXPECT_EQ(rt::strtok(nullptr, " "), nullptr);
  char Other[] = "x;y";
  EXPECT_STREQ(rt::strtok(Other, ";"), "x");
  EXPECT_STREQ(rt::strtok(nullptr, ";"), "y");
}

TEST(Strsignal, TheSixSignalsHaveLinuxsTextsAndOthersAreNamedUnknown) {
  for (int Number : {rt::SIGABRT, rt::SIGFPE, rt::SIGILL, rt::SIGINT, rt::SIGSEGV, rt::SIGTERM}) {
    EXPECT_STREQ(rt::strsignal(Number), ::strsignal(Number)) << Number;
  }
  EXPECT_STREQ(rt::strsignal(0), "Unknown signal 0");
  EXPECT_STREQ(rt::strsignal(-7), "Unknown signal -7");
  EXPECT_STREQ(rt::strsignal(2147483647), "Unknown signal 2147483647");
  // Written as a subtraction because 2147483648 does not fit an int. For the same reason, this
  // value cannot simply be negated to get its digits.
  EXPECT_STREQ(rt::strsignal(-2147483647 - 1), "Unknown signal -2147483648");
}

}  // namespace

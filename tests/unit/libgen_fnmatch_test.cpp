// basename, dirname and fnmatch against the host's on generated names and
// patterns, and the shell's own forms (backslashes, mapping names) by table.
#include <fnmatch.h>
#include <libgen.h>

#include <random>
#include <string>

namespace {
// The host's, before host_compat.h takes the names away.
constexpr int HostPathname = FNM_PATHNAME;
constexpr int HostNoEscape = FNM_NOESCAPE;
constexpr int HostPeriod = FNM_PERIOD;
char* HostBasename(char* Path) { return __xpg_basename(Path); }
}  // namespace

#include <gtest/gtest.h>

#include "host_compat.h"
#include "libc/fnmatch/fnmatch.h"
#include "libc/libgen/libgen.h"

namespace rt {
namespace {

std::string RtBase(std::string Path) { return rt::basename(Path.data()); }
std::string RtDir(std::string Path) { return rt::dirname(Path.data()); }
std::string HostBase(std::string Path) { return HostBasename(Path.data()); }
std::string HostDir(std::string Path) { return ::dirname(Path.data()); }

TEST(Libgen, AgreesWithTheHostOnGeneratedSlashedNames) {
  std::mt19937 Random(3);
  const char Pieces[] = "/ab.";
  for (int Round = 0; Round < 100000; ++Round) {
    std::string Path;
    const int Length = int(Random() % 8);
    for (int Index = 0; Index < Length; ++Index) Path += Pieces[Random() % 4];
    // Two leading slashes are the system's own choice; the host keeps them.
    if (Path.rfind("//", 0) == 0 && Path.rfind("///", 0) != 0) continue;
    ASSERT_EQ(RtBase(Path), HostBase(Path)) << Path;
    ASSERT_EQ(RtDir(Path), HostDir(Path)) << Path;
  }
  EXPECT_STREQ(rt::basename(nullptr), ".");
  EXPECT_STREQ(rt::dirname(nullptr), ".");
}

TEST(Libgen, ShellNamesKeepTheirMappingAndRoot) {
  struct Case {
    const char* Path;
    const char* Base;
    const char* Dir;
  };
  const Case Cases[] = {
      {"fs0:\\efi\\boot\\", "boot", "fs0:\\efi"},
      {"fs0:\\efi", "efi", "fs0:\\"},
      {"fs0:\\", "fs0:\\", "fs0:\\"},
      {"fs0:", "fs0:", "fs0:"},
      {"fs0:efi", "efi", "fs0:"},
      {"fs0:efi\\x.txt", "x.txt", "fs0:efi"},
      {"\\efi/boot", "boot", "\\efi"},
      {"\\\\", "/", "/"},
      {"a\\b:c", "b:c", "a"},  // a ':' after a separator names no mapping
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(RtBase(C.Path), C.Base) << C.Path;
    EXPECT_EQ(RtDir(C.Path), C.Dir) << C.Path;
  }
}

int HostFlags(int Flags) {
  return ((Flags & FNM_PATHNAME) ? HostPathname : 0) | ((Flags & FNM_NOESCAPE) ? HostNoEscape : 0) |
         ((Flags & FNM_PERIOD) ? HostPeriod : 0);
}

std::string Generate(std::mt19937& Random, const char* const* Pieces, size_t Count, int Most) {
  std::string Text;
  const int Length = int(Random() % (Most + 1));
  for (int Index = 0; Index < Length; ++Index) Text += Pieces[Random() % Count];
  return Text;
}

// Every bracket generated is whole: where a bracket runs into the next one or
// to the pattern's end, POSIX leaves the meaning open (the table below holds
// this system's choices).
TEST(Fnmatch, AgreesWithTheHostOnGeneratedPatterns) {
  std::mt19937 Random(1003);
  const char* const PatternPieces[] = {
      "a", "b", ".", "/", "*", "?", "\\", "\\*", "[ab]", "[!a]", "[^/]", "[a-c]", "[]a]",
      "[[:alpha:]]", "[[:digit:].]", "]", "[.]", "[/]", "-", "[a-]", "[[.a.]]",
      "[[=b=]]", "[!]]", "*a*", "**",
  };
  const char* const StringPieces[] = {"a", "b", "c", ".", "/", "*", "[", "]", "\\", "1", "-"};
  long Matches = 0;
  for (int Round = 0; Round < 300000; ++Round) {
    const std::string Pattern = Generate(Random, PatternPieces, std::size(PatternPieces), 5);
    const std::string String = Generate(Random, StringPieces, std::size(StringPieces), 6);
    const int Flags = int(Random() % 8);
    // An escaped '/' after a '*' the host never lets match under FNM_PATHNAME;
    // here it is an explicit '/' like any other (see the table below).
    if ((Flags & FNM_PATHNAME) != 0 && (Flags & FNM_NOESCAPE) == 0 &&
        Pattern.find("\\/") != std::string::npos) {
      continue;
    }
    const int Host = ::fnmatch(Pattern.c_str(), String.c_str(), HostFlags(Flags));
    const int Got = rt::fnmatch(Pattern.c_str(), String.c_str(), Flags);
    ASSERT_EQ(Got == 0, Host == 0) << "'" << Pattern << "' '" << String << "' flags " << Flags;
    ASSERT_TRUE(Got == 0 || Got == FNM_NOMATCH);
    Matches += Got == 0;
  }
  EXPECT_GT(Matches, 10000) << "the generated cases must match often enough to mean something";
}

TEST(Fnmatch, OpenBracketsAndEscapesAsThisSystemReadsThem) {
  struct Case {
    const char* Pattern;
    const char* String;
    int Flags;
    bool Matches;
  };
  const Case Cases[] = {
      {"[ab", "[ab", 0, true},          // no ']': an ordinary '['
      {"[*", "[xyz", 0, true},
      {"[a-", "[a-", 0, false},         // a range cut off by the end
      {"[[:nope:]]", "n", 0, false},    // no such class
      {"[[.ab.]]", "a", 0, false},      // not one character
      {"[[.-.]a]", "-", 0, true},
      {"\\\\", "\\", 0, true},  // an escaped backslash
      {"\\\\", "\\", FNM_NOESCAPE, false},
      {"a\\", "a\\", 0, false},         // an escape of nothing
      {"a\\", "a\\", FNM_NOESCAPE, true},
      {"[\\]]", "]", 0, true},
      {"*/b", "a/x/b", FNM_PATHNAME, false},
      {"*/*/b", "a/x/b", FNM_PATHNAME, true},
      {"a/[/]b", "a//b", FNM_PATHNAME, false},
      {"*\\/b", "a/b", FNM_PATHNAME, true},
      {"*", ".hidden", FNM_PERIOD, false},
      {".*", ".hidden", FNM_PERIOD, true},
      {"a/*", "a/.b", FNM_PERIOD | FNM_PATHNAME, false},
      {"a/*", "a/.b", FNM_PERIOD, true},
      {"[[:upper:][:digit:]]?", "Q7", 0, true},
      {"[!a-c]", "b", 0, false},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(rt::fnmatch(C.Pattern, C.String, C.Flags) == 0, C.Matches)
        << "'" << C.Pattern << "' '" << C.String << "' flags " << C.Flags;
  }
}

}  // namespace
}  // namespace rt

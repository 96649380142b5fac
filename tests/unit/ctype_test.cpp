// The character classes and case mappings against the host's "C" locale for
// EOF and every byte value.
#include <ctype.h>
#include <gtest/gtest.h>
#include <stdio.h>

// Before host_compat.h takes the host's macro away.
constexpr int HostEof = EOF;

#include "host_compat.h"
#include "libc/ctype/ctype.h"

namespace {

struct ClassRow {
  const char* Name;
  int (*Ours)(int);
  int (*Host)(int);
};

TEST(Ctype, EveryClassAndMappingMatchesTheHostsCLocale) {
  const ClassRow Rows[] = {
      {"isalnum", rt::isalnum, ::isalnum}, {"isalpha", rt::isalpha, ::isalpha}, {"isblank", rt::isblank, ::isblank},
      {"iscntrl", rt::iscntrl, ::iscntrl}, {"isdigit", rt::isdigit, ::isdigit}, {"isgraph", rt::isgraph, ::isgraph},
      {"islower", rt::islower, ::islower}, {"isprint", rt::isprint, ::isprint}, {"ispunct", rt::ispunct, ::ispunct},
      {"isspace", rt::isspace, ::isspace}, {"isupper", rt::isupper, ::isupper}, {"isxdigit", rt::isxdigit, ::isxdigit},
  };
  for (int C = HostEof; C <= 255; ++C) {
    for (const ClassRow& Row : Rows) {
      EXPECT_EQ(Row.Ours(C) != 0, Row.Host(C) != 0) << Row.Name << "(" << C << ")";
    }
    EXPECT_EQ(rt::tolower(C), ::tolower(C)) << C;
    EXPECT_EQ(rt::toupper(C), ::toupper(C)) << C;
  }
}

}  // namespace

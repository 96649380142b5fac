// The scanf family against glibc's: the same input and format give the same
// return value, the same stored bytes and, on a stream, the same rest of the
// input. sscanf both ways; fscanf on a file of the simulated firmware against
// glibc's fscanf on fmemopen.
#include "libc_fixture.h"

#include <stdio.h>

#include <cstring>
#include <string>

#include "libc/stdio/character_io.h"
#include "libc/stdio/fopen.h"
#include "libc/stdio/scanf.h"

namespace rt {
namespace testing_support {
namespace {

struct ScanCase {
  const char* Input;
  const char* Format;
};

// Every conversion, with widths, suppression, length modifiers, scansets,
// %n and the failures: matching, input ending early, "100ergs".
const ScanCase Cases[] = {
    {"42", "%d"},
    {"  -17 x", "%d %c"},
    {"+5 0x1F 077 0", "%i %i %i %i"},
    {"ff FF 0x10 0X", "%x %X %x %x"},
    {"777 8", "%o %o"},
    {"4294967295 -1", "%u %u"},
    {"123456789", "%3d%2d%d"},
    {"-9223372036854775807 18446744073709551615", "%lld %llu"},
    {"300 70000 9", "%hhu %hu %hhd"},
    {"12 34 56 78", "%jd %zu %td %ld"},
    {"0x7ffe1234", "%p"},
    {"abc def", "%s%n %2s%n"},
    {"hello", "%3c%c"},
    {"  hello", "%c"},
    {"abc]def-x", "%[]a-c]%[^-]%n"},
    {"---abc", "%[-]%[a-z]"},
    {"abc", "%[0-9]"},
    {"x=1, y=2", "x=%d, y=%d"},
    {"x=1; y=2", "x=%d, y=%d"},
    {"25%  done", "%d%% %s"},
    {"1 2 3", "%*d %d %*d%n"},
    {"3.25 -1e10 .5 0x1.8p3", "%f %lf %e %la"},
    {"inf -INFINITY nan nan(123)", "%f %lf %g %lf"},
    {"1.5e+", "%lf"},
    {"100ergs", "%f%s"},
    {"0x", "%x"},
    {"1e5x", "%lf%c"},
    {"12.75e2 3", "%4lf%d"},
    {"-", "%d"},
    {"", "%d"},
    {"   ", "%s"},
    {"7", "%d %d"},
    {"abc", "abd"},
    {"", "%n"},
    {"5", "%*d"},
    {"5 ", "%d%n"},
    {"abcdefgh", "%5s%s"},
    {"xyz", "%2lc%ls"},
    {"2.5 -0.125", "%Lf %Le"},
    {"-0x", "%i"},
    {"0x1p-1074 1e-400 1e400", "%la %la %lf"},
    {"   42", "%*[ ]%d"},
    {"12abc", "%ld%[abc]%n"},
};

// Storage for every target of a case, the same layout on both sides.
struct Targets {
  alignas(16) unsigned char Bytes[6][64];
  Targets() { std::memset(Bytes, 0xA5, sizeof Bytes); }
};

template <typename Scanner>
int ScanWith(Scanner Call, Targets& T) {
  return Call(T.Bytes[0], T.Bytes[1], T.Bytes[2], T.Bytes[3], T.Bytes[4], T.Bytes[5]);
}

TEST(ScanfDifferential, SscanfAgreesWithGlibc) {
  for (const ScanCase& Case : Cases) {
    SCOPED_TRACE(std::string("\"") + Case.Input + "\" with \"" + Case.Format + "\"");
    Targets Ours, Theirs;
    const int Got = ScanWith([&](auto... P) { return sscanf(Case.Input, Case.Format, P...); }, Ours);
    const int Want =
        ScanWith([&](auto... P) { return ::sscanf(Case.Input, Case.Format, P...); }, Theirs);
    EXPECT_EQ(Got, Want);
    EXPECT_EQ(std::memcmp(Ours.Bytes, Theirs.Bytes, sizeof Ours.Bytes), 0);
  }
}

class FscanfDifferentialTest : public LibcTest {};
INSTANTIATE_TEST_SUITE_P(BothShells, FscanfDifferentialTest,
                         ::testing::Values(ShellKind::Current, ShellKind::Legacy), ShellKindName);

// On a stream the first character that did not match is left for the next read.
TEST_P(FscanfDifferentialTest, FscanfAgreesWithGlibcAndLeavesTheSameRest) {
  for (const ScanCase& Case : Cases) {
    SCOPED_TRACE(std::string("\"") + Case.Input + "\" with \"" + Case.Format + "\"");
    if (Vol->Exists("in.txt")) Vol->Remove("in.txt");
    Vol->AddFile("in.txt", Case.Input);
    FILE* Stream = fopen("in.txt", "r");
    ASSERT_NE(Stream, nullptr);
    ::FILE* Host = fmemopen(const_cast<char*>(Case.Input), std::strlen(Case.Input), "r");
    if (Host == nullptr) Host = ::fopen("/dev/null", "r");  // fmemopen refuses no bytes
    ASSERT_NE(Host, nullptr);
    Targets Ours, Theirs;
    EXPECT_EQ(ScanWith([&](auto... P) { return fscanf(Stream, Case.Format, P...); }, Ours),
              ScanWith([&](auto... P) { return ::fscanf(Host, Case.Format, P...); }, Theirs));
    EXPECT_EQ(std::memcmp(Ours.Bytes, Theirs.Bytes, sizeof Ours.Bytes), 0);
    std::string OurRest, TheirRest;
    for (int C; (C = fgetc(Stream)) != EOF;) OurRest += char(C);
    for (int C; (C = ::fgetc(Host)) != -1;) TheirRest += char(C);
    EXPECT_EQ(OurRest, TheirRest);
    EXPECT_EQ(fclose(Stream), 0);
    ::fclose(Host);
  }
}

}  // namespace
}  // namespace testing_support
}  // namespace rt

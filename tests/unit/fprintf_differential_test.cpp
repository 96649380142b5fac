// fprintf and its kin onto a stream against glibc's onto open_memstream: the
// same calls in every buffering mode, after a prefix that puts the
// conversions across the end of the buffer, give the same bytes on the disk.
#include "libc_fixture.h"

#include <stdio.h>

#include <cstdlib>
#include <string>

#include "libc/stdio/block_io.h"
#include "libc/stdio/character_io.h"
#include "libc/stdio/fopen.h"
#include "libc/stdio/fprintf.h"
#include "libc/stdio/stream_buffer.h"
#include "libc/stdio/stream_state.h"
#include "libc/stdlib/malloc.h"

namespace rt {
namespace testing_support {
namespace {

struct Buffering {
  const char* Name;
  int Mode;
  size_t Size;  // 0: the library's own buffer
};

const Buffering Modes[] = {
    {"full", _IOFBF, 0}, {"line", _IOLBF, 0}, {"none", _IONBF, 0}, {"small", _IOFBF, 7}};
// Around the end of a file stream's own buffer, and a text and a field each
// longer than that buffer.
constexpr size_t Own = FileStreamBufferSize;
const size_t Prefixes[] = {0, 1, Own - 24, Own - 7, Own - 1, Own, Own + 1};

const std::string Long(Own + 2000, 'L');

// The same calls through either library's vfprintf; the sum of their results.
int Sequence(int (*Print)(void*, const char*, va_list), void* Stream) {
  const auto Call = [&](const char* Format, ...) {
    va_list Arguments;
    va_start(Arguments, Format);
    const int Length = Print(Stream, Format, Arguments);
    va_end(Arguments);
    return Length;
  };
  int Total = 0;
  Total += Call("%d|%5.2f|%-8s|%#x|%c\n", -42, 3.14159, "left", 0xBEEF, 'z');
  Total += Call("%s", Long.c_str());
  Total += Call("[%*d]", int(Own) + 1000, 7);
  Total += Call("%.3e %g %a\n", 12345.678, 1e-10, 1.0);
  Total += Call("%lld %zu %%\n", -9000000000LL, size_t(77));
  Total += Call("%s\n%s", "two", "lines\n");
  int Counted = -1;
  Total += Call("abc%n", &Counted);
  return Total + Counted;
}

int RtPrint(void* Stream, const char* Format, va_list Arguments) {
  return vfprintf(static_cast<FILE*>(Stream), Format, Arguments);
}

int HostPrint(void* Stream, const char* Format, va_list Arguments) {
  return ::vfprintf(static_cast<::FILE*>(Stream), Format, Arguments);
}

class FprintfDifferentialTest : public LibcTest {};
INSTANTIATE_TEST_SUITE_P(BothShells, FprintfDifferentialTest,
                         ::testing::Values(ShellKind::Current, ShellKind::Legacy), ShellKindName);

TEST_P(FprintfDifferentialTest, SameBytesAsGlibcInEveryBufferingMode) {
  static char Small[16];
  for (const Buffering& Mode : Modes) {
    for (size_t Prefix : Prefixes) {
      SCOPED_TRACE(std::string(Mode.Name) + " after " + std::to_string(Prefix));
      char* Expected = nullptr;
      size_t ExpectedSize = 0;
      ::FILE* Host = open_memstream(&Expected, &ExpectedSize);
      ASSERT_NE(Host, nullptr);
      ::fputs(std::string(Prefix, 'p').c_str(), Host);
      const int HostTotal = Sequence(HostPrint, Host);
      ::fclose(Host);

      FILE* Stream = fopen("out.txt", "w");
      ASSERT_NE(Stream, nullptr);
      ASSERT_EQ(setvbuf(Stream, Mode.Size != 0 ? Small : nullptr, Mode.Mode, Mode.Size), 0);
      fputs(std::string(Prefix, 'p').c_str(), Stream);
      EXPECT_EQ(Sequence(RtPrint, Stream), HostTotal);
      EXPECT_EQ(fclose(Stream), 0);
      EXPECT_EQ(Vol->ContentsOnDisk("out.txt"), std::optional<std::string>(
                                                    std::string(Expected, ExpectedSize)));
      ::free(Expected);
    }
  }
}

TEST_P(FprintfDifferentialTest, AsprintfAgainstGlibc) {
  const char* Format = "%s-%08.3f-%x";
  char* Ours = nullptr;
  char* Theirs = nullptr;
  const int Length = asprintf(&Ours, Format, Long.c_str(), -2.5, 255u);
  ASSERT_EQ(Length, ::asprintf(&Theirs, Format, Long.c_str(), -2.5, 255u));
  EXPECT_STREQ(Ours, Theirs);
  free(Ours);
  ::free(Theirs);
}

}  // namespace
}  // namespace testing_support
}  // namespace rt

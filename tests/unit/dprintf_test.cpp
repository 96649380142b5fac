// dprintf onto a descriptor: output longer than its buffer arrives whole and
// in order, and a write that fails makes the call fail.
#include "libc_fixture.h"

#include <string>

#include "libc/open.h"
#include "libc/descriptors.h"
#include "libc/stdio/snprintf.h"

namespace rt {
namespace testing_support {
namespace {

class DprintfTest : public CurrentShellLibcTest {};

TEST_F(DprintfTest, WritesTheWholeOutput) {
  const int Fd = open("out.txt", O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(Fd, 0);
  const std::string Long(1000, 'x');
  EXPECT_EQ(dprintf(Fd, "%s|%d|%.3f|%600d\n", Long.c_str(), -5, 2.0625, 7), 1000 + 10 + 601);
  EXPECT_EQ(dprintf(Fd, "%s", ""), 0);
  EXPECT_EQ(close(Fd), 0);
  const std::string Expected = Long + "|-5|2.062|" + std::string(599, ' ') + "7\n";
  EXPECT_EQ(Vol->Contents("out.txt"), std::optional<std::string>(Expected));
}

TEST_F(DprintfTest, FailsWhenTheWriteFails) {
  errno = 0;
  EXPECT_EQ(dprintf(17, "%d", 5), -1);
  EXPECT_EQ(errno, EBADF);
  int Fd = open("in.txt", O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(Fd, 0);
  EXPECT_EQ(close(Fd), 0);
  Fd = open("in.txt", O_RDONLY);
  ASSERT_GE(Fd, 0);
  EXPECT_EQ(dprintf(Fd, "%s", "text"), -1);
  EXPECT_EQ(close(Fd), 0);
}

}  // namespace
}  // namespace testing_support
}  // namespace rt

// The status-to-errno mapping and the error texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <string>

#include "host_compat.h"
#include "libc/error_pair.h"
#include "libc/errno.h"
#include "libc/strerror.h"
#include "uefi/status.h"

namespace rt {
namespace {

// Checks the numbers and texts that link firmware statuses, errno and strerror. Tables give the
// expected errno for a status and the expected text for a number; a sweep over 0 to 100 then
// covers the numbers the tables leave out. The strerror_r tests fill the buffer with '#' first, so
// that a byte left alone can be told from a written one. The last test reads the public header
// from the source tree and compares it with the constants this test was compiled with. errno and
// last_efi_status outlive a test, so tests preset them where they matter.
struct StatusRow {
  EFI_STATUS Status;
  int Expected;
};

TEST(StatusToErrno, MapsEveryListedStatusAndEverythingElseToEio) {
  // Several statuses may share one errno, as EFI_NOT_FOUND and EFI_NO_MAPPING both give ENOENT, so
  // the status cannot be recovered from errno alone.
  const StatusRow Rows[] = {
      {EFI_SUCCESS, 0},
      {EFI_INVALID_PARAMETER, EINVAL},
      {EFI_UNSUPPORTED, ENODEV},
      {EFI_BAD_BUFFER_SIZE, EBUFFERTOOSMALL},
      {EFI_BUFFER_TOO_SMALL, EBUFFERTOOSMALL},
      {EFI_NOT_READY, EBUSY},
      {EFI_WRITE_PROTECTED, EROFS},
      {EFI_OUT_OF_RESOURCES, ENOMEM},
      {EFI_VOLUME_FULL, ENOSPC},
      {EFI_NOT_FOUND, ENOENT},
      {EFI_ACCESS_DENIED, EACCES},
      {EFI_NO_MAPPING, ENOENT},
      {EFI_TIMEOUT, ETIMEDOUT},
      {EFI_NOT_STARTED, EAGAIN},
      {EFI_ALREADY_STARTED, EALREADY},
      {EFI_ABORTED, EINTR},
      {EFI_ICMP_ERROR, EPROTO},
      {EFI_TFTP_ERROR, EPROTO},
      {EFI_PROTOCOL_ERROR, EPROTO},
      {EFI_INCOMPATIBLE_VERSION, EPERM},
      {EFI_SECURITY_VIOLATION, EACCES},
      // Not listed: EIO, never 0.
      {EFI_LOAD_ERROR, EIO},
      {EFI_DEVICE_ERROR, EIO},
      {EFI_VOLUME_CORRUPTED, EIO},
      {EFI_NO_MEDIA, EIO},
      {EFI_MEDIA_CHANGED, EIO},
      {EFI_NO_RESPONSE, EIO},
      {EFI_CRC_ERROR, EIO},
      {EfiErrorCode(0x1B), EIO},
      {EfiErrorCode(0x7FFF), EIO},
      {EFI_ERROR_BIT, EIO},
      {EFI_WARN_UNKNOWN_GLYPH, EIO},
      {EFI_WARN_BUFFER_TOO_SMALL, EIO},
      {EFI_WARN_STALE_DATA, EIO},
      // The low bits of a listed error without the error bit are a warning.
      {EFI_NOT_FOUND & ~EFI_ERROR_BIT, EIO},
  };
  for (const StatusRow& Row : Rows) {
    EXPECT_EQ(StatusToErrno(Row.Status), Row.Expected) << std::hex << Row.Status;
  }
}

TEST(StatusToErrno, LeavesTheErrorPairAlone) {
  // 77 and EFI_ABORTED are markers that differ from anything this call should produce; the mapping
  // only returns its result and leaves storing it to the caller.
  errno = 77;
  last_efi_status = EFI_ABORTED;
  EXPECT_EQ(StatusToErrno(EFI_NOT_FOUND), ENOENT);
  EXPECT_EQ(errno, 77);
  EXPECT_EQ(last_efi_status, EFI_ABORTED);
  // Puts the pair back to its neutral values so that later tests in the same process do not start
  // from the markers.
  errno = 0;
  last_efi_status = EFI_SUCCESS;
}

TEST(Strerror, TextsOfKnownNumbers) {
  const std::pair<int, const char*> Rows[] = {
      {0, "No Error Detected"},
      {1, "Operation not permitted"},
      {2, "No such file or directory"},
      {22, "Invalid argument"},
      {47, "Address family not supported by protocol family"},
      {59, "Too many references: can't splice"},
      {79, "Inappropriate file type or format"},
      {86, "Bad errno 86"},
      {97, "Protocol error"},
      {98, "Buffer too small to hold result"},
      {99, "State not recoverable"},
      {100, "Previous owner died"},
  };
  errno = 0;
  for (const auto& [Number, Text] : Rows) EXPECT_STREQ(strerror(Number), Text) << Number;
  EXPECT_EQ(errno, 0) << "a known number leaves errno alone";
}

TEST(Strerror, EveryNumberHasItsOwnTextThatFits) {
  size_t Longest = 0;
  std::string Previous;
  for (int Number = 0; Number <= 100; ++Number) {
    // Copied into a string at once, because a later strerror call may reuse the storage behind the
    // returned pointer.
    std::string Text = strerror(Number);
    EXPECT_FALSE(Text.empty()) << Number;
    // Compares direct neighbours only, which is enough to catch an entry that was entered twice in
    // a row.
    EXPECT_NE(Text, Previous) << "texts shifted at " << Number;
    EXPECT_EQ(Text.find("Unknown"), std::string::npos) << Number;
    Longest = std::max(Longest, Text.size());
    Previous = Text;
  }
  // The longest text is the one for 47, "Address family not supported by protocol family", with 47
  // characters before the terminator.
  EXPECT_EQ(Longest, 47u);
}

TEST(Strerror, UnknownNumbersGiveTheUnknownLineAndEinval) {
  // The last row is the smallest int, written as a subtraction because 2147483648 does not fit an
  // int. Its digits cannot be produced by simply negating the number, which would overflow.
  const std::pair<int, const char*> Rows[] = {
      {101, "Unknown Error: 101."},
      {102, "Unknown Error: 102."},
      {-1, "Unknown Error: -1."},
      {-2147483647 - 1, "Unknown Error: -2147483648."},
  };
  for (const auto& [Number, Text] : Rows) {
    // Cleared for each row, so that EINVAL must come from this call and not from the row before.
    errno = 0;
    EXPECT_STREQ(strerror(Number), Text);
    EXPECT_EQ(errno, EINVAL);
  }
  errno = 0;
}

TEST(StrerrorR, CopiesWithTheTerminatorOrReportsErange) {
  char Buffer[40];
  __builtin_memset(Buffer, '#', sizeof(Buffer));
  // The text has 25 characters, so 26 is the smallest length that also holds the terminator.
  EXPECT_EQ(strerror_r(2, Buffer, 26), 0);
  EXPECT_STREQ(Buffer, "No such file or directory");

  __builtin_memset(Buffer, '#', sizeof(Buffer));
  // One byte less: all 25 characters are stored, but there is no room for the terminator, so the
  // result is ERANGE and Buffer[25] keeps its '#'.
  EXPECT_EQ(strerror_r(2, Buffer, 25), ERANGE);
  EXPECT_EQ(std::string(Buffer, 26), "No such file or directory#") << "no terminator, nothing past";

  __builtin_memset(Buffer, '#', sizeof(Buffer));
  EXPECT_EQ(strerror_r(2, Buffer, 0), ERANGE);
  EXPECT_EQ(Buffer[0], '#');
}

TEST(StrerrorR, UnknownNumberIsCutAndTerminated) {
  char Buffer[16];
  __builtin_memset(Buffer, '#', sizeof(Buffer));
  // Length 10 leaves room for nine characters and a terminator at index 9. Unlike a known text
  // that is cut, this one ends with a terminator.
  EXPECT_EQ(strerror_r(200, Buffer, 10), EINVAL);
  EXPECT_STREQ(Buffer, "Unknown E");
  EXPECT_EQ(Buffer[10], '#');

  __builtin_memset(Buffer, '#', sizeof(Buffer));
  EXPECT_EQ(strerror_r(-5, Buffer, 0), EINVAL);
  EXPECT_EQ(Buffer[0], '#') << "length 0 stores nothing";
}

TEST(StrerrorR, LeavesErrnoAlone) {
  char Buffer[8];
  errno = 0;
  // Neither text fits in eight bytes. For an unknown number EINVAL wins over ERANGE, and both are
  // reported through the return value, not through errno as strerror does.
  EXPECT_EQ(strerror_r(300, Buffer, sizeof(Buffer)), EINVAL);
  EXPECT_EQ(strerror_r(5, Buffer, sizeof(Buffer)), ERANGE);
  EXPECT_EQ(errno, 0);
}

// <errno.h> as applications see it: every number it names has a text of its
// own, and a name that the library's code uses has the same number there.
TEST(PublicErrno, EveryNumberHasATextAndAgreesWithTheLibrary) {
  std::string Root(__FILE__);
  // Cuts this source's own path back to the directory above tests/unit/. The last occurrence is
  // used, so a checkout that lies below another directory of that name still works.
  Root.erase(Root.rfind("tests/unit/"));
  std::ifstream Header(Root + "libc/include/errno.h");
  ASSERT_TRUE(Header) << Root;
  std::map<std::string, int> Public;
  // Takes only lines that define a name as a plain decimal number. A name defined through another
  // name, or a line with anything after the number, does not match and is left out of the map.
  const std::regex Define(R"(^#define (E[A-Z0-9]+) (\d+)$)");
  for (std::string Line; std::getline(Header, Line);) {
    std::smatch Match;
    if (std::regex_match(Line, Match, Define)) Public[Match[1]] = std::stoi(Match[2]);
  }
  // Guards the loops below: if the header's layout changed and few lines matched, the checks would
  // otherwise pass on almost nothing.
  ASSERT_GT(Public.size(), 70u);
  for (const auto& [Name, Number] : Public) {
    const std::string Text = strerror(Number);
    EXPECT_EQ(Text.find("Unknown"), std::string::npos) << Name;
    EXPECT_EQ(Text.find("Bad errno"), std::string::npos) << Name;
  }
  const std::pair<const char*, int> Library[] = {
      {"EPERM", EPERM},     {"ENOENT", ENOENT}, {"EINTR", EINTR},   {"EIO", EIO},
      {"E2BIG", E2BIG},     {"EBADF", EBADF},   {"ENOMEM", ENOMEM}, {"EACCES", EACCES},
      {"EBUSY", EBUSY},     {"EEXIST", EEXIST}, {"EXDEV", EXDEV},   {"ENODEV", ENODEV},
      {"ENOTDIR", ENOTDIR}, {"EISDIR", EISDIR}, {"EINVAL", EINVAL}, {"ENFILE", ENFILE},
      {"EMFILE", EMFILE},   {"ENOTTY", ENOTTY}, {"EFBIG", EFBIG},   {"ENOSPC", ENOSPC},
      {"ESPIPE", ESPIPE},   {"EROFS", EROFS},   {"EDOM", EDOM},     {"ERANGE", ERANGE},
      {"EAGAIN", EAGAIN},   {"EALREADY", EALREADY}, {"ETIMEDOUT", ETIMEDOUT},
      {"ENAMETOOLONG", ENAMETOOLONG}, {"ENOTEMPTY", ENOTEMPTY}, {"ENOSYS", ENOSYS},
      {"EFTYPE", EFTYPE},   {"EOVERFLOW", EOVERFLOW}, {"EILSEQ", EILSEQ}, {"EPROTO", EPROTO},
  };
  for (const auto& [Name, Number] : Library) {
    // Must stop the test before the next line, because indexing the map with a missing name would
    // insert it with the number 0.
    ASSERT_TRUE(Public.count(Name)) << Name << " is missing from <errno.h>";
    EXPECT_EQ(Public[Name], Number) << Name;
  }
}

}  // namespace
}  // namespace rt

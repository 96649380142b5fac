// The multibyte conversions against the host's C.UTF-8 on every sequence of
// one and two bytes with a spread of third and fourth bytes, and every code
// point; the string forms with canaries; and the byte-a-character "C" locale.
#include <errno.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>

#include <string>
#include <vector>

// The host's values, before host_compat.h takes the macros away.
constexpr int HostLcAll = LC_ALL;
constexpr int HostEilseq = EILSEQ;

#include "host_compat.h"
#include "libc/errno.h"
#include "libc/locale/locale.h"
#include "libc/stdlib/multibyte.h"

namespace {

int& HostErrno() { return *__errno_location(); }

class Utf8 : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(rt::setlocale(rt::LC_ALL, "C.UTF-8"), nullptr);
    ASSERT_NE(::setlocale(HostLcAll, "C.UTF-8"), nullptr) << "the host has no C.UTF-8 locale";
  }
  void TearDown() override {
    rt::setlocale(rt::LC_ALL, "C");
    ::setlocale(HostLcAll, "C");
  }
};

// One character's conversion: the count, the character and whether errno says EILSEQ.
struct Decoded {
  int Count;
  wchar_t Character;
  bool Eilseq;
  bool operator==(const Decoded&) const = default;
};

std::ostream& operator<<(std::ostream& Out, const Decoded& Result) {
  return Out << "{" << Result.Count << ", U+" << std::hex << unsigned(Result.Character) << std::dec
             << (Result.Eilseq ? ", EILSEQ}" : "}");
}

Decoded OursDecode(const unsigned char* Bytes, size_t Length) {
  wchar_t Character = 0;
  rt::errno = 0;
  const int Count = rt::mbtowc(&Character, reinterpret_cast<const char*>(Bytes), Length);
  return {Count, Count > 0 ? Character : 0, rt::errno == rt::EILSEQ};
}

Decoded HostDecode(const unsigned char* Bytes, size_t Length) {
  wchar_t Character = 0;
  HostErrno() = 0;
  ::mbtowc(nullptr, nullptr, 0);  // a fresh conversion state
  const int Count = ::mbtowc(&Character, reinterpret_cast<const char*>(Bytes), Length);
  return {Count, Count > 0 ? Character : 0, Count < 0 && HostErrno() == HostEilseq};
}

TEST_F(Utf8, MbtowcDecodesEverySequenceAsTheHostDoes) {
  const unsigned char Tails[] = {0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0x41, 0x00};
  for (unsigned First = 0; First < 256; ++First) {
    for (unsigned Second = 0; Second < 256; ++Second) {
      for (unsigned char Third : Tails) {
        for (unsigned char Fourth : Tails) {
          const unsigned char Bytes[5] = {static_cast<unsigned char>(First), static_cast<unsigned char>(Second), Third,
                                          Fourth, 0};
          for (size_t Length : {size_t(4), size_t(1 + (Second + Third) % 4)}) {
            Decoded Expected = HostDecode(Bytes, Length);
            // glibc reads on past U+10FFFF (and takes 0xF5..0xFF for leads
            // of such characters), where RFC 3629 ends UTF-8.
            const bool PastUnicode = Expected.Count > 0 && unsigned(Expected.Character) > 0x10FFFF;
            if (PastUnicode || First >= 0xF5) Expected = {-1, 0, true};
            ASSERT_EQ(OursDecode(Bytes, Length), Expected)
                << std::hex << First << " " << Second << " " << unsigned(Third) << " " << unsigned(Fourth)
                << " within " << Length;
          }
        }
      }
    }
  }
  EXPECT_EQ(rt::mblen("\xE2\x82\xAC", 3), 3);
  EXPECT_EQ(rt::mblen("", 1), 0);
  EXPECT_EQ(rt::mblen(nullptr, 0), 0);  // no shift states
}

TEST_F(Utf8, WctombEncodesEveryCodePointAsTheHostDoes) {
  for (long Code = -1; Code <= 0x10FFFF; ++Code) {
    char Ours[8] = {}, Host[8] = {};
    rt::errno = 0;
    HostErrno() = 0;
    const int OurCount = rt::wctomb(Ours, wchar_t(Code));
    const int HostCount = ::wctomb(Host, wchar_t(Code));
    ASSERT_EQ(OurCount, HostCount) << std::hex << Code;
    ASSERT_EQ(std::string(Ours, 8), std::string(Host, 8)) << std::hex << Code;
    if (OurCount < 0) ASSERT_EQ(rt::errno, rt::EILSEQ) << std::hex << Code;
  }
  // glibc also writes values past U+10FFFF in the old six-byte scheme; RFC
  // 3629 ends UTF-8 at U+10FFFF.
  for (long Code : {0x110000L, 0x7FFFFFFFL}) {
    char Ours[8] = {};
    rt::errno = 0;
    EXPECT_EQ(rt::wctomb(Ours, wchar_t(Code)), -1) << std::hex << Code;
    EXPECT_EQ(rt::errno, rt::EILSEQ);
  }
  EXPECT_EQ(rt::wctomb(nullptr, L'a'), 0);
  EXPECT_EQ(rt::__mb_cur_max(), 4u);
}

struct StringRow {
  const char* Text;
  size_t Length;
};

TEST_F(Utf8, MbstowcsStoresWhatTheHostStoresAndNoMore) {
  const StringRow Rows[] = {{"", 4},           {"abc", 2},      {"abc", 3},    {"abc", 4},  {"a\xC3\xA9z", 8},
                            {"\xF0\x9F\x98\x80!", 1}, {"ok\xC3", 8}, {"\xED\xA0\x80", 8}, {"\xC0\xAF", 8}};
  for (const StringRow& Row : Rows) {
    std::vector<wchar_t> Ours(12, L'#'), Host(12, L'#');
    const size_t OurCount = rt::mbstowcs(Ours.data() + 2, Row.Text, Row.Length);
    const size_t HostCount = ::mbstowcs(Host.data() + 2, Row.Text, Row.Length);
    EXPECT_EQ(OurCount, HostCount) << Row.Text << " " << Row.Length;
    if (OurCount != size_t(-1)) EXPECT_EQ(Ours, Host) << Row.Text << " " << Row.Length;
    EXPECT_EQ(rt::mbstowcs(nullptr, Row.Text, 0), ::mbstowcs(nullptr, Row.Text, 0)) << Row.Text;
  }
}

TEST_F(Utf8, WcstombsNeverStoresPartOfACharacter) {
  const std::pair<std::wstring, size_t> Rows[] = {
      {L"", 4}, {L"abc", 2}, {L"abc", 3}, {L"abc", 4}, {L"a\u00E9z", 2}, {L"a\u00E9z", 3}, {L"\U0001F600", 3},
      {L"\U0001F600", 4}, {L"\u20AC\u20AC", 5}, {std::wstring(1, wchar_t(0xD800)), 8},
  };
  for (const auto& [Text, Length] : Rows) {
    std::string Ours(16, '#'), Host(16, '#');
    const size_t OurCount = rt::wcstombs(Ours.data() + 2, Text.c_str(), Length);
    const size_t HostCount = ::wcstombs(Host.data() + 2, Text.c_str(), Length);
    EXPECT_EQ(OurCount, HostCount) << Length;
    if (OurCount != size_t(-1)) EXPECT_EQ(Ours, Host) << Length;
    EXPECT_EQ(rt::wcstombs(nullptr, Text.c_str(), 0), ::wcstombs(nullptr, Text.c_str(), 0));
  }
  const wchar_t PastUnicode[] = {L'a', wchar_t(0x110000), 0};
  char Out[8];
  EXPECT_EQ(rt::wcstombs(Out, PastUnicode, sizeof(Out)), size_t(-1));
}

// In "C" a byte is one character, as the console writes it: every byte value
// converts both ways, and nothing above 255 has a byte.
TEST(CLocaleMultibyte, EveryByteIsOneCharacter) {
  ASSERT_STREQ(rt::setlocale(rt::LC_CTYPE, nullptr), "C");
  EXPECT_EQ(rt::__mb_cur_max(), 1u);
  for (unsigned Byte = 1; Byte < 256; ++Byte) {
    const char Text[2] = {char(Byte), 0};
    wchar_t Character = 0;
    ASSERT_EQ(rt::mbtowc(&Character, Text, 1), 1) << Byte;
    EXPECT_EQ(unsigned(Character), Byte);
    char Back[2] = {};
    ASSERT_EQ(rt::wctomb(Back, Character), 1);
    EXPECT_EQ(Back[0], Text[0]);
  }
  char Out[4];
  rt::errno = 0;
  EXPECT_EQ(rt::wctomb(Out, 0x100), -1);
  EXPECT_EQ(rt::errno, rt::EILSEQ);
  wchar_t Wide[4];
  EXPECT_EQ(rt::mbstowcs(Wide, "\xE9t\xE9", 4), 3u);
  EXPECT_EQ(Wide[0], 0xE9);
}

}  // namespace

// Console text, keys and names under C.UTF-8, against the "C" locale where a
// byte is a character: the decoding tables, characters split between writes
// and scratch pieces, keys larger than the read buffer, and names that are no
// UTF-8 refused before the firmware hears of them.
#include "descriptor_test.h"

#include <algorithm>

#include "base/utf8.h"
#include "libc/console_utf8.h"
#include "libc/locale/locale.h"

namespace rt {
namespace testing_support {

namespace {

constexpr char16_t Shade = u'\u2591';

// Chooses C.UTF-8 for the case (or only the category given) and gives the
// "C" locale back after it, so that no other case runs under it.
class Utf8Locale {
 public:
  explicit Utf8Locale(int Category = LC_ALL) { EXPECT_NE(setlocale(Category, "C.UTF-8"), nullptr); }
  ~Utf8Locale() { setlocale(LC_ALL, "C"); }
};

// --- names ---------------------------------------------------------------------

struct NameCase {
  const char* Name;
  int Result;
  std::u16string Wide;
};

TEST(widen_utf8_name, TakesUtf8AndRefusesWhatUcs2CannotCarry) {
  const NameCase Cases[] = {
      {"dir/a.txt", 0, u"dir/a.txt"},
      {"caf\xC3\xA9.txt", 0, u"caf\u00E9.txt"},
      {"\xCE\xA9mega", 0, u"\u03A9mega"},
      {"\xE2\x82\xAC and \xEF\xBF\xBD", 0, u"\u20AC and \uFFFD"},
      {"\xEF\xBF\xBF", 0, u"\uFFFF"},
      {"", 0, u""},
      {"smile\xF0\x9F\x98\x80", EINVAL, u""},  // above U+FFFF
      {"bad\xFF", EINVAL, u""},
      {"\x80lead", EINVAL, u""},
      {"cut\xC3", EINVAL, u""},
      {"cut\xE2\x82", EINVAL, u""},
      {"\xC3(", EINVAL, u""},
      {"\xC0\xAF", EINVAL, u""},          // overlong '/'
      {"\xE0\x80\xAF", EINVAL, u""},      // overlong '/'
      {"\xE0\x9F\xBF", EINVAL, u""},      // overlong U+07FF
      {"\xF0\x8F\xBF\xBF", EINVAL, u""},  // overlong U+FFFF
      {"\xED\xA0\x80", EINVAL, u""},      // a surrogate
      {"\xF4\x90\x80\x80", EINVAL, u""},  // above U+10FFFF
  };
  for (const NameCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    CHAR16 Wide[64];
    std::fill(std::begin(Wide), std::end(Wide), CHAR16(0x4242));
    ASSERT_EQ(widen_utf8_name(Case.Name, Wide, 64), Case.Result);
    if (Case.Result == 0) {
      EXPECT_EQ(std::u16string(Wide), Case.Wide);
    }
  }
}

TEST(widen_utf8_name, LengthCountsCharactersNotBytes) {
  std::string Name;
  for (int Index = 0; Index < 7; ++Index) Name += "\xC3\xA9";
  CHAR16 Wide[8];
  EXPECT_EQ(widen_utf8_name(Name.c_str(), Wide, 8), 0) << "7 characters and the terminator";
  EXPECT_EQ(std::u16string(Wide), std::u16string(7, u'\u00E9'));
  Name += "a";
  EXPECT_EQ(widen_utf8_name(Name.c_str(), Wide, 8), ENAMETOOLONG);
}

TEST_P(DescriptorTest, NamesAreUtf8UnderCUtf8AndBytesInTheCLocale) {
  {
    Utf8Locale Locale;
    for (const char* Name : {"caf\xC3\xA9.txt", "\xCE\xA9.txt"}) {
      const int Fd = open(Name, O_WRONLY | O_CREAT, 0644);
      ASSERT_GE(Fd, 0) << Name;
      EXPECT_EQ(close(Fd), 0);
    }
    std::vector<std::u16string> Names = Vol->List("");
    std::sort(Names.begin(), Names.end());
    EXPECT_EQ(Names, (std::vector<std::u16string>{u"caf\u00E9.txt", u"\u03A9.txt"}));
    const int Fd = open("caf\xC3\xA9.txt", O_RDONLY);
    ASSERT_GE(Fd, 0);
    EXPECT_EQ(close(Fd), 0);
  }
  // In the "C" locale the same bytes are two characters of their own.
  const int Fd = open("caf\xC3\xA9.txt", O_WRONLY | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(Fd, 0) << "another name than caf\u00E9.txt";
  EXPECT_EQ(close(Fd), 0);
  EXPECT_TRUE(Vol->Exists("caf\xC3\xA9.txt"));
}

TEST_P(DescriptorTest, ANameThatIsNoUtf8NeverReachesTheFirmware) {
  Utf8Locale Locale;
  for (const char* Name : {"bad\xFF.txt", "\xF0\x9F\x98\x80.txt", "cut\xC3", "dir/\xED\xA0\x80/x",
                           "stdout:\xC3"}) {
    SCOPED_TRACE(Name);
    for (int Flags : {O_RDONLY, O_WRONLY | O_CREAT | O_TRUNC}) {
      Fw.ClearCallLog();
      errno = UntouchedErrno;
      EXPECT_EQ(open(Name, Flags, 0644), -1);
      EXPECT_EQ(errno, EINVAL);
      EXPECT_EQ(Fw.CallNames(), std::vector<std::string>{});
      EXPECT_EQ(SlotsInUse(), 0u);
    }
  }
  EXPECT_EQ(Vol->List(""), std::vector<std::u16string>{});
}

TEST_P(DescriptorTest, OnlyLcCtypeChoosesUtf8Text) {
  {
    Utf8Locale Numeric(LC_NUMERIC);
    const int Fd = open("\xCE\xA9", O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(Fd, 0);
    EXPECT_EQ(close(Fd), 0);
    EXPECT_TRUE(Vol->Exists("\xCE\xA9")) << "two characters, as in the C locale";
  }
  Utf8Locale Ctype(LC_CTYPE);
  EXPECT_EQ(open("\xCE", O_RDONLY), -1);
  EXPECT_EQ(errno, EINVAL);
}

// --- console output ------------------------------------------------------------

struct TextCase {
  std::string Bytes;
  std::u16string Shown;
};

// Every maximal ill-formed part of a sequence shows as one shade, as does a
// character that UCS-2 cannot carry; the byte that breaks a sequence counts
// anew.
const TextCase Utf8Texts[] = {
    {"plain ASCII\n", u"plain ASCII\r\n"},
    {"caf\xC3\xA9", u"caf\u00E9"},
    {"\xCE\xA9 \xE2\x82\xAC \xEF\xBF\xBD", u"\u03A9 \u20AC \uFFFD"},
    {"\xF0\x9F\x98\x80!", u"\u2591!"},
    {"\xFF\xFE", u"\u2591\u2591"},
    {"\x80\xBF", u"\u2591\u2591"},
    {"\xE2\x82" "A", u"\u2591A"},
    {"\xE2\x82\n", u"\u2591\r\n"},
    {"\xC3\xC3\xA9", u"\u2591\u00E9"},
    {"\xC0\xAF", u"\u2591\u2591"},
    {"\xE0\x80\xAF", u"\u2591\u2591\u2591"},
    {"\xED\xA0\x80", u"\u2591\u2591\u2591"},
    {"\xF4\x90\x80\x80", u"\u2591\u2591\u2591\u2591"},
    {"\xF0\x9F\x98", u""},  // unfinished: waits for the next write
    {std::string("\xC3\xA9\0zz", 5), u"\u00E9"},
    {std::string("\xC3\0zz", 4), u""},  // the text ends unfinished
};

class ConsoleText : public DescriptorTest {
 protected:
  int OpenOut() {
    const int Fd = open("stdout:", O_WRONLY);
    EXPECT_GE(Fd, 0);
    Fw.ConOut().Clear();
    return Fd;
  }
  ssize_t Write(int Fd, std::string_view Bytes) { return write(Fd, Bytes.data(), Bytes.size()); }
};

TEST_P(ConsoleText, Utf8BecomesUcs2AndWhatIsNoCharacterAShade) {
  Utf8Locale Locale;
  const int Fd = OpenOut();
  for (const TextCase& Case : Utf8Texts) {
    SCOPED_TRACE(::testing::PrintToString(Case.Bytes));
    EXPECT_EQ(Write(Fd, Case.Bytes), static_cast<ssize_t>(Case.Bytes.size()));
    EXPECT_EQ(Fw.ConOut().Text, Case.Shown);
    // Nothing carries on to the next case.
    ASSERT_EQ(close(Fd), 0);
    ASSERT_EQ(OpenOut(), Fd);
  }
  EXPECT_EQ(close(Fd), 0);
}

TEST_P(ConsoleText, TheCLocaleShowsEveryByteAboveAsciiAsAShade) {
  const int Fd = OpenOut();
  EXPECT_EQ(Write(Fd, "caf\xC3\xA9\n"), 6);
  EXPECT_EQ(Fw.ConOut().Text, u"caf\u2591\u2591\r\n");
  EXPECT_EQ(close(Fd), 0);
}

// However the text is cut between writes, the console shows the same.
TEST_P(ConsoleText, ACharacterSplitBetweenWritesWaitsForItsRest) {
  Utf8Locale Locale;
  const std::string Text = "x\xF0\x9F\x98\x80y\xE2\x82\xACz\xC3\xA9\xCE\xA9\xE2\x82" "A\n";
  const std::u16string Shown = u"x\u2591y\u20ACz\u00E9\u03A9\u2591A\r\n";
  const int Fd = OpenOut();
  for (size_t Cut = 0; Cut <= Text.size(); ++Cut) {
    SCOPED_TRACE(Cut);
    Fw.ConOut().Clear();
    EXPECT_EQ(Write(Fd, std::string_view(Text).substr(0, Cut)), static_cast<ssize_t>(Cut));
    EXPECT_EQ(Write(Fd, std::string_view(Text).substr(Cut)), static_cast<ssize_t>(Text.size() - Cut));
    EXPECT_EQ(Fw.ConOut().Text, Shown);
  }
  Fw.ConOut().Clear();
  for (char Byte : Text) EXPECT_EQ(Write(Fd, std::string_view(&Byte, 1)), 1);
  EXPECT_EQ(Fw.ConOut().Text, Shown) << "a byte a write";
  EXPECT_EQ(close(Fd), 0);
}

// A write larger than the scratch area goes in pieces; a character cut by a
// piece's end is shown whole, and no piece overruns the scratch.
TEST_P(ConsoleText, ACharacterSplitBetweenScratchPiecesIsShownWhole) {
  Utf8Locale Locale;
  const int Fd = OpenOut();
  const std::pair<const char*, char16_t> Characters[] = {
      {"\xC3\xA9", u'\u00E9'}, {"\xE2\x82\xAC", u'\u20AC'}, {"\xF0\x9F\x98\x80", Shade}};
  for (const auto& [Character, Shown] : Characters) {
    for (size_t Lead = 248; Lead < 258; ++Lead) {
      SCOPED_TRACE(::testing::Message() << Lead << " bytes before " << ::testing::PrintToString(Character));
      std::string Text(Lead, 'a');
      std::u16string Expected(Lead, u'a');
      for (int Repeat = 0; Repeat < 300; ++Repeat) Text += Character;
      Text += "\n\n";
      Expected += std::u16string(300, Shown) + u"\r\n\r\n";
      Fw.ConOut().Clear();
      EXPECT_EQ(Write(Fd, Text), static_cast<ssize_t>(Text.size()));
      EXPECT_EQ(Fw.ConOut().Text, Expected);
      for (const sim::OutputCall& Output : Fw.ConOut().Outputs) {
        EXPECT_LT(Output.Text.size(), WideScratchLength);
      }
    }
  }
  EXPECT_EQ(close(Fd), 0);
}

// Each descriptor keeps its own unfinished character; a new open starts clean.
TEST_P(ConsoleText, TheUnfinishedCharacterIsTheDescriptors) {
  Utf8Locale Locale;
  const int First = OpenOut();
  const int Second = open("stdout:", O_WRONLY);
  ASSERT_GE(Second, 0);
  EXPECT_EQ(Write(First, "\xC3"), 1);
  EXPECT_EQ(Write(Second, "\xA9"), 1);
  EXPECT_EQ(Fw.ConOut().Text, std::u16string(1, Shade)) << "a continuation byte alone";
  EXPECT_EQ(Write(First, "\xA9"), 1);
  EXPECT_EQ(Fw.ConOut().Text, u"\u2591\u00E9");

  EXPECT_EQ(Write(First, "\xE2"), 1);
  EXPECT_EQ(Write(First, std::string_view("\0", 1)), 1);
  EXPECT_EQ(Write(First, "\x82\xAC"), 2);
  EXPECT_EQ(Fw.ConOut().Text, u"\u2591\u00E9\u2591\u2591") << "a NUL ended the text unfinished";

  Fw.ConOut().Clear();
  EXPECT_EQ(Write(First, "\xE2\x82"), 2);
  EXPECT_EQ(close(First), 0);
  ASSERT_EQ(open("stdout:", O_WRONLY), First);
  EXPECT_EQ(Write(First, "\xAC"), 1);
  EXPECT_EQ(Fw.ConOut().Text, std::u16string(1, Shade)) << "the closed descriptor's bytes are gone";
  EXPECT_EQ(close(First), 0);
  EXPECT_EQ(close(Second), 0);
}

// --- keys ----------------------------------------------------------------------

TEST_P(ConsoleText, KeysReadAsUtf8) {
  Utf8Locale Locale;
  const int Fd = open("stdin:", O_RDONLY);
  ASSERT_GE(Fd, 0);
  Fw.ConIn().Type(u"a\u00E9\u20AC" + std::u16string(1, char16_t(0xD800)) + u"\r");
  char Buffer[64];
  EXPECT_EQ(read(Fd, Buffer, sizeof Buffer), 10);
  EXPECT_EQ(std::string(Buffer, 10), "a\xC3\xA9\xE2\x82\xAC\xEF\xBF\xBD\r")
      << "a surrogate alone is no character";

  // One key for every three bytes of room: a read never holds more than fits.
  Fw.ConIn().Type(u"\u20AC\u20ACxyz");
  EXPECT_EQ(read(Fd, Buffer, 6), 6);
  EXPECT_EQ(std::string(Buffer, 6), "\xE2\x82\xAC\xE2\x82\xAC");
  EXPECT_EQ(read(Fd, Buffer, 5), 1);
  EXPECT_EQ(Buffer[0], 'x');
  EXPECT_EQ(Fw.ConIn().Keys.size(), 2u);
  Fw.ConIn().Keys.clear();
  EXPECT_EQ(close(Fd), 0);
}

// A buffer too small for a key's bytes gets what fits; the rest comes with
// the next reads, before any new key, as a terminal keeps what a read left.
TEST_P(ConsoleText, AKeyLargerThanTheBufferComesInTheNextReads) {
  Utf8Locale Locale;
  const int Fd = open("stdin:", O_RDONLY);
  ASSERT_GE(Fd, 0);
  Fw.ConIn().Type(u"\u20AC\u00E9!");
  struct Step {
    size_t Room;
    std::string Bytes;
    bool TakesKey;
  };
  const Step Steps[] = {{1, "\xE2", true}, {2, "\x82\xAC", false}, {1, "\xC3", true},
                        {2, "\xA9", false}, {2, "!", true}};
  char Buffer[2];
  for (const Step& Each : Steps) {
    SCOPED_TRACE(::testing::PrintToString(Each.Bytes));
    const size_t KeysBefore = Fw.ConIn().Keys.size();
    const ssize_t Count = read(Fd, Buffer, Each.Room);
    ASSERT_EQ(Count, static_cast<ssize_t>(Each.Bytes.size()));
    EXPECT_EQ(std::string(Buffer, Each.Bytes.size()), Each.Bytes);
    EXPECT_EQ(Fw.ConIn().Keys.size(), KeysBefore - (Each.TakesKey ? 1 : 0));
  }
  Fw.ClearCallLog();
  EXPECT_EQ(read(Fd, Buffer, 0), 0) << "no room takes no key";
  EXPECT_EQ(Fw.CallNames("ConIn"), std::vector<std::string>{});
  EXPECT_EQ(close(Fd), 0);

  const int Out = open("stdout:", O_RDWR);
  ASSERT_GE(Out, 0);
  EXPECT_EQ(read(Out, Buffer, sizeof Buffer), -1);
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(close(Out), 0);
}

INSTANTIATE_TEST_SUITE_P(BothShells, ConsoleText,
                         ::testing::Values(ShellKind::Current, ShellKind::Legacy), ShellKindName);

}  // namespace

}  // namespace testing_support
}  // namespace rt

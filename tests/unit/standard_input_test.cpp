// Standard input as the shell hands it over, on the simulated firmware under
// both shells: a table of cases for each form (`prog < f`, `prog <a f`, pipes
// of type and echo) with the bytes the program must read, in both locales and
// through reads of several sizes; then the keyboard, a line as a person types
// it; then fflush of an update stream that is reading.
#include "libc_fixture.h"

#include <iconv.h>

#include <random>
#include <string>
#include <vector>

#include "libc/console_utf8.h"
#include "libc/locale/locale.h"
#include "libc/standard_input.h"
#include "libc/stdio/block_io.h"
#include "libc/stdio/character_io.h"
#include "libc/stdio/fopen.h"
#include "libc/stdio/positioning.h"
#include "libc/stdio/scanf.h"
#include "libc/stdio/stream_state.h"

namespace rt {
namespace testing_support {
namespace {

using sim::InputForm;

class StandardInputTest : public LibcTest {
 protected:
  void TearDown() override {
    setlocale(LC_ALL, "C");
    console_read = nullptr;
    standard_input_calls = nullptr;
    LibcTest::TearDown();
  }

  // The standard streams as start-up opens them, standard input taken.
  void Start(bool Utf8 = false) {
    ASSERT_EQ(freopen("stdin:", "r", stdin), stdin);
    ASSERT_EQ(freopen("stdout:", "w", stdout), stdout);
    if (Utf8) ASSERT_NE(setlocale(LC_ALL, "C.UTF-8"), nullptr);
    take_standard_input();
  }

  // Every byte until a read gives 0, in reads of Piece bytes; "<error>" ends
  // the text when a read failed.
  static std::string ReadAll(size_t Piece) {
    std::string All;
    std::vector<char> Buffer(Piece);
    for (int Reads = 0; Reads < 100000; ++Reads) {
      const ssize_t Got = read(0, Buffer.data(), Piece);
      if (Got < 0) return All + "<error>";
      if (Got == 0) return All;
      EXPECT_LE(size_t(Got), Piece);
      All.append(Buffer.data(), size_t(Got));
    }
    return All + "<endless>";
  }

  std::string Shown() {
    std::string Out;
    for (char16_t Unit : Fw.ConOut().Text) Out += Unit < 0x80 ? char(Unit) : '#';
    return Out;
  }
};
INSTANTIATE_TEST_SUITE_P(BothShells, StandardInputTest,
                         ::testing::Values(ShellKind::Current, ShellKind::Legacy), ShellKindName);

std::string Lines(size_t Count) {
  std::string Text;
  for (size_t Line = 0; Line < Count; ++Line) {
    Text += "line " + std::to_string(Line) + std::string(Line % 7, '-') + "\n";
  }
  return Text;
}

// A first line whose CR is the last unit of the library's first 512-byte read
// of a pipe (the mark and 254 units before it), so that its LF comes in the next.
const std::string SplitLineEnd = std::string(254, 'a') + "\nb\n";

const std::string Mixed = "abc\nh\xC3\xA9llo\n\xFF\x80" "end\r\nlast";

struct FormCase {
  const char* Name;
  InputForm Form;
  std::string Bytes;     // what the shell hands over
  std::string CBytes;    // what the program reads in the "C" locale
  std::string Utf8Bytes; // and under C.UTF-8
};

std::string Units(std::u16string_view Text) {
  std::string Bytes = "\xFF\xFE";
  for (char16_t Unit : Text) {
    Bytes += char(Unit & 0xFF);
    Bytes += char(Unit >> 8);
  }
  return Bytes;
}

std::vector<FormCase> FormCases() {
  const std::string Long = Lines(300);
  return {
      {"file as it is", InputForm::File, Mixed, Mixed, Mixed},
      {"file of UCS-2 as it is", InputForm::File, Units(u"a\n"), Units(u"a\n"), Units(u"a\n")},
      {"empty file", InputForm::File, "", "", ""},
      {"<a file", InputForm::Widened, Mixed, Mixed, Mixed},
      {"<a file longer than a read", InputForm::Widened, Long, Long, Long},
      {"<a empty file", InputForm::Widened, "", "", ""},
      {"type of LF lines", InputForm::Pipe, sim::PipeOfType("x\ny\n\n"), "x\ny\n\n", "x\ny\n\n"},
      {"type of a line without its end", InputForm::Pipe, sim::PipeOfType("last"), "last\n",
       "last\n"},
      {"type of many lines", InputForm::Pipe, sim::PipeOfType(Long), Long, Long},
      {"type, CR LF split between reads", InputForm::Pipe, sim::PipeOfType(SplitLineEnd),
       SplitLineEnd, SplitLineEnd},
      {"type of CR LF and a lone CR", InputForm::Pipe, sim::PipeOfType("a\rb\r\nc\n"),
       "a\rb\nc\n", "a\rb\nc\n"},
      {"echo", InputForm::Pipe, sim::PipeOfEcho(u"hello"), "hello\n", "hello\n"},
      {"echo beyond ASCII", InputForm::Pipe, sim::PipeOfEcho(u"\u00E9\u20AC"), "\xE9?\n",
       "\xC3\xA9\xE2\x82\xAC\n"},
      {"surrogate pair and lone halves", InputForm::Pipe,
       sim::PipeOfEcho(u"\xD83D\xDE00|\xDE00|\xD83Dx"), "?|?|?x\n",
       "\xF0\x9F\x98\x80|\xEF\xBF\xBD|\xEF\xBF\xBDx\n"},
      {"pipe cut in a unit", InputForm::Pipe, Units(u"ab") + "c", "ab?", "ab\xEF\xBF\xBD"},
      {"pipe ending in CR", InputForm::Pipe, Units(u"a\r"), "a\r", "a\r"},
      {"pipe ending in a high half", InputForm::Pipe, Units(u"a\xD83D"), "a?", "a\xEF\xBF\xBD"},
      {"pipe of blank lines only", InputForm::Pipe, Units(u"\r\n\r\n\r\n"), "\n\n", "\n\n"},
      {"pipe without a mark", InputForm::Pipe, "plain\r\n", "plain\r\n", "plain\r\n"},
  };
}

TEST_P(StandardInputTest, EachFormReadsTheProgramsBytes) {
  for (const FormCase& Case : FormCases()) {
    for (bool Utf8 : {false, true}) {
      for (size_t Piece : {size_t(1), size_t(7), size_t(4096)}) {
        SCOPED_TRACE(std::string(Case.Name) + (Utf8 ? ", C.UTF-8" : ", C") + ", reads of " +
                     std::to_string(Piece));
        Fw.SetStandardInput(Case.Form, Case.Bytes);
        Start(Utf8);
        EXPECT_EQ(ReadAll(Piece), Utf8 ? Case.Utf8Bytes : Case.CBytes);
        // The end stays the end.
        char Byte = 0;
        EXPECT_EQ(read(0, &Byte, 1), 0);
        setlocale(LC_ALL, "C");
      }
    }
  }
  EXPECT_EQ(Fw.ConOut().Text, u"");
}

// glibc's iconv as the peer: UTF-16 text of every kind (ASCII, the rest of the
// BMP, pairs, CR LF, a lone CR) in a pipe reads as iconv's UTF-8 of it with CR
// LF as LF (and an empty last line dropped), through reads of random sizes.
std::string PeerUtf8(const std::u16string& Text) {
  std::string Bytes(reinterpret_cast<const char*>(Text.data()), 2 * Text.size());
  std::string Out(4 * Text.size() + 4, '\0');
  iconv_t Converter = iconv_open("UTF-8", "UTF-16LE");
  char* In = Bytes.data();
  char* To = Out.data();
  size_t InLeft = Bytes.size(), OutLeft = Out.size();
  const size_t Done = iconv(Converter, &In, &InLeft, &To, &OutLeft);
  iconv_close(Converter);
  EXPECT_NE(Done, size_t(-1));
  Out.resize(Out.size() - OutLeft);
  std::string Lines;
  for (size_t Index = 0; Index < Out.size(); ++Index) {
    if (Out[Index] == '\r' && Index + 1 < Out.size() && Out[Index + 1] == '\n') continue;
    Lines += Out[Index];
  }
  if (Lines.size() >= 2 && Lines.compare(Lines.size() - 2, 2, "\n\n") == 0) Lines.pop_back();
  return Lines;
}

TEST_P(StandardInputTest, RandomShellTextReadsAsTheIconvPeerHasIt) {
  std::mt19937 Random(26);
  const std::u16string Pieces[] = {u"a", u"Z ", u"\r\n", u"\r", u"\t", u"\u00E9", u"\u20AC",
                                   u"\uFFFD", u"\xD83D\xDE00", u"\xDBFF\xDFFF", u"\u4E2D"};
  for (int Case = 0; Case < 300; ++Case) {
    std::u16string Text;
    const int Count = std::uniform_int_distribution<int>(0, 600)(Random);
    for (int Index = 0; Index < Count; ++Index) {
      Text += Pieces[std::uniform_int_distribution<size_t>(0, std::size(Pieces) - 1)(Random)];
    }
    const size_t Piece = std::uniform_int_distribution<size_t>(1, 300)(Random);
    SCOPED_TRACE("case " + std::to_string(Case) + ", reads of " + std::to_string(Piece));
    Fw.SetStandardInput(InputForm::Pipe, Units(Text));
    Start(true);
    EXPECT_EQ(ReadAll(Piece), PeerUtf8(Text));
    setlocale(LC_ALL, "C");
  }
}

TEST_P(StandardInputTest, StreamsReadTheShellsText) {
  Fw.SetStandardInput(InputForm::Pipe, sim::PipeOfType("first line\nsecond\n"));
  Start();
  char Line[8];
  ASSERT_EQ(fgets(Line, sizeof Line, stdin), Line);
  EXPECT_STREQ(Line, "first l");
  ASSERT_EQ(fgets(Line, sizeof Line, stdin), Line);
  EXPECT_STREQ(Line, "ine\n");
  EXPECT_EQ(getchar(), 's');
  char Rest[16] = {};
  EXPECT_EQ(fread(Rest, 1, sizeof Rest, stdin), 6u);
  EXPECT_STREQ(Rest, "econd\n");
  EXPECT_EQ(getchar(), EOF);
  EXPECT_NE(feof(stdin), 0);
}

TEST_P(StandardInputTest, AFailedReadOfTheShellsHandleIsAnError) {
  Fw.SetStandardInput(InputForm::Pipe, sim::PipeOfEcho(u"text"));
  Start();
  Fw.FailCall(Legacy() ? "StdIn.Read" : "Shell.ReadFile", 1, EFI_DEVICE_ERROR);
  char Byte = 0;
  EXPECT_EQ(read(0, &Byte, 1), -1);
  EXPECT_EQ(errno, EIO);
  // The next read starts again.
  EXPECT_EQ(ReadAll(16), "text\n");
}

// The information of the shell's handle needs pool memory: without it a
// handle that has a position is still no keyboard.
TEST_P(StandardInputTest, APipeWithoutPoolForItsInformationIsStillAPipe) {
  Fw.SetStandardInput(InputForm::Pipe, sim::PipeOfEcho(u"text"));
  Start();
  Fw.FailAllocation(1);
  EXPECT_EQ(ReadAll(16), "text\n");
  EXPECT_EQ(Fw.FailedAllocations(), 1u);
  EXPECT_EQ(Fw.ConIn().ReadCount, 0u);
}

// --- the keyboard

struct KeyCase {
  const char* Name;
  std::u16string Keys;  // typed, one key a unit
  bool Utf8;
  std::vector<std::string> Reads;  // what each read of 64 bytes gives
  std::string Echo;                // what the console shows ('#' beyond ASCII)
};

std::vector<KeyCase> KeyCases() {
  return {
      {"a line", u"hello\r", false, {"hello\n"}, "hello\r\n"},
      {"backspace and delete", u"abx\bc\x7F" u"d\r", false, {"abd\n"},
       "abx\b \bc\b \bd\r\n"},
      {"backspace at the start of a line", u"\b\ba\r", false, {"a\n"}, "a\r\n"},
      {"two lines, one a read", u"one\rtwo\r", false, {"one\n", "two\n"}, "one\r\ntwo\r\n"},
      {"end of input at the start of a line", u"\x04x\r", false, {"", "x\n"}, "x\r\n"},
      {"Ctrl-Z likewise", u"\x1A", false, {""}, ""},
      {"end key inside a line", u"ab\x04" u"c\r", false, {"ab", "c\n"}, "abc\r\n"},
      {"tab kept, other control keys ignored", u"a\t\x03\x1B" u"b\r", false, {"a\tb\n"},
       "a\tb\r\n"},
      {"beyond ASCII in the C locale", u"\u00E9\u20AC\r", false, {"\xE9?\n"}, "##\r\n"},
      {"UTF-8", u"\u00E9\u20AC\r", true, {"\xC3\xA9\xE2\x82\xAC\n"}, "##\r\n"},
      {"backspace takes a whole UTF-8 character", u"h\u20AC\bi\r", true, {"hi\n"},
       "h#\b \bi\r\n"},
      {"a lone surrogate key", u"\xD800\r", true, {"\xEF\xBF\xBD\n"}, "#\r\n"},
  };
}

TEST_P(StandardInputTest, TheKeyboardGivesALineAsTyped) {
  for (const KeyCase& Case : KeyCases()) {
    for (bool Console : {false, true}) {
      SCOPED_TRACE(std::string(Case.Name) + (Console ? ", the shell's console" : ", no handle"));
      if (Console) {
        Fw.SetStandardInput(InputForm::Console);
      } else {
        Fw.Shell().Parameters.StdIn = nullptr;
        Fw.Legacy().Interface.StdIn = nullptr;
      }
      Fw.ConOut().Clear();
      Fw.ConIn().Type(Case.Keys);
      Start(Case.Utf8);
      for (const std::string& Expected : Case.Reads) {
        char Buffer[64];
        const ssize_t Got = read(0, Buffer, sizeof Buffer);
        ASSERT_GE(Got, 0);
        EXPECT_EQ(std::string(Buffer, size_t(Got)), Expected);
      }
      EXPECT_TRUE(Fw.ConIn().Keys.empty());
      EXPECT_EQ(Shown(), Case.Echo);
      setlocale(LC_ALL, "C");
    }
  }
}

TEST_P(StandardInputTest, KeysWithAScanCodeAreIgnored) {
  Start();
  Fw.ConIn().Type(u"a");
  Fw.ConIn().Press(SCAN_UP);
  Fw.ConIn().Press(SCAN_ESC);
  Fw.ConIn().Type(u"b\r");
  EXPECT_EQ(ReadAll(64).substr(0, 3), "ab\n");
  EXPECT_EQ(Shown(), "ab\r\n");
}

// The shell makes ConOut the file of a `>`: the keys then show on StdErr,
// and nowhere when that is redirected too.
TEST_P(StandardInputTest, KeysShowWhereTheConsoleIsStill) {
  struct {
    bool Output, Errors;
    std::u16string OnConOut, OnStdErr;
  } const Cases[] = {
      {false, true, u"ok\r\n", u""},
      {true, false, u"", u"ok\r\n"},
      {true, true, u"", u""},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(std::to_string(Case.Output) + std::to_string(Case.Errors));
    Fw.RedirectStandardOutput(Case.Output, Case.Errors);
    Fw.ConOut().Clear();
    Fw.StdErr().Clear();
    Fw.ConIn().Type(u"ok\r");
    Start();
    EXPECT_EQ(ReadAll(64), "ok\n<error>");
    EXPECT_EQ(Fw.ConOut().Text, Case.OnConOut);
    EXPECT_EQ(Fw.StdErr().Text, Case.OnStdErr);
  }
}

TEST_P(StandardInputTest, ALongLineComesOverSeveralReads) {
  Start();
  Fw.ConIn().Type(u"abcdefghij\r");
  std::vector<std::string> Reads;
  for (int Index = 0; Index < 3; ++Index) {
    char Buffer[4];
    const ssize_t Got = read(0, Buffer, sizeof Buffer);
    ASSERT_GT(Got, 0);
    Reads.emplace_back(Buffer, size_t(Got));
  }
  EXPECT_EQ(Reads, (std::vector<std::string>{"abcd", "efgh", "ij\n"}));
}

TEST_P(StandardInputTest, AFullLineRefusesMoreKeys) {
  Start();
  Fw.ConIn().Type(std::u16string(StandardInputLineBytes + 50, u'a') + u"\b\r");
  std::string Line;
  while (Line.empty() || Line.back() != '\n') {
    char Buffer[300];
    const ssize_t Got = read(0, Buffer, sizeof Buffer);
    ASSERT_GT(Got, 0);
    Line.append(Buffer, size_t(Got));
  }
  const size_t Kept = StandardInputLineBytes - 1;
  EXPECT_EQ(Line, std::string(Kept - 1, 'a') + "\n");
  EXPECT_EQ(Shown(), std::string(Kept, 'a') + "\b \b\r\n");
}

TEST_P(StandardInputTest, StreamsReadTypedLinesAndTheConsoleFailure) {
  Start();
  Fw.ConIn().Type(u"42 words\r");
  int Number = 0;
  char Word[16] = {};
  ASSERT_EQ(fscanf(stdin, "%d %15s", &Number, Word), 2);
  EXPECT_EQ(Number, 42);
  EXPECT_STREQ(Word, "words");
  EXPECT_EQ(getchar(), '\n');
  // No key will come: the simulated console says so as an error.
  EXPECT_EQ(getchar(), EOF);
  EXPECT_NE(ferror(stdin), 0);
  // Another console descriptor still refuses the read.
  char Byte = 0;
  EXPECT_EQ(read(1, &Byte, 1), -1);
  EXPECT_EQ(errno, EBADF);
}

// --- fflush of an update stream that is reading

TEST_P(StandardInputTest, FflushOfAReadingUpdateStreamGivesItsReadAheadBack) {
  Vol->AddFile("data.txt", "0123456789");
  FILE* Stream = fopen("data.txt", "r+");
  ASSERT_NE(Stream, nullptr);
  EXPECT_EQ(fgetc(Stream), '0');
  EXPECT_EQ(fgetc(Stream), '1');
  ASSERT_EQ(fflush(Stream), 0);
  // The descriptor stands where the stream does.
  EXPECT_EQ(lseek(fileno(Stream), 0, SEEK_CUR), 2);
  EXPECT_EQ(ftell(Stream), 2);
  EXPECT_EQ(fputc('X', Stream), 'X');
  // A pushed-back byte is given back too.
  ASSERT_EQ(fseek(Stream, 5, SEEK_SET), 0);
  EXPECT_EQ(fgetc(Stream), '5');
  EXPECT_EQ(ungetc('5', Stream), '5');
  ASSERT_EQ(fflush(Stream), 0);
  EXPECT_EQ(lseek(fileno(Stream), 0, SEEK_CUR), 5);
  EXPECT_EQ(fgetc(Stream), '5');
  ASSERT_EQ(fclose(Stream), 0);
  EXPECT_EQ(Vol->ContentsOnDisk("data.txt"), "01X3456789");
  // A stream only for reading still refuses.
  Stream = fopen("data.txt", "r");
  ASSERT_NE(Stream, nullptr);
  EXPECT_EQ(fgetc(Stream), '0');
  EXPECT_EQ(fflush(Stream), EOF);
  EXPECT_EQ(errno, EBADF);
  ASSERT_EQ(fclose(Stream), 0);
}

TEST_P(StandardInputTest, FflushWhoseSeekFailsIsAStreamError) {
  Vol->AddFile("data.txt", "0123456789");
  FILE* Stream = fopen("data.txt", "r+");
  ASSERT_NE(Stream, nullptr);
  EXPECT_EQ(fgetc(Stream), '0');
  Fw.FailCall(Legacy() ? "File.SetPosition" : "Shell.SetFilePosition", 1, EFI_DEVICE_ERROR);
  EXPECT_EQ(fflush(Stream), EOF);
  EXPECT_NE(ferror(Stream), 0);
  ASSERT_EQ(fclose(Stream), 0);
}

}  // namespace
}  // namespace testing_support
}  // namespace rt

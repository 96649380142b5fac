// The format engine's texts that are read a word at a time, strings and runs
// of literal text, at every alignment and length and up to the end of a page
// with no page behind it; and the texts of %g, %t and %r, which the engine
// builds itself, against the same fields through the engine's own language.
#include <gtest/gtest.h>
#include <inttypes.h>
#include <stdio.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "host_compat.h"
#include "print/format.h"
#include "uefi/status.h"

namespace rt {
namespace {

std::u16string Widen(const std::string& Text) {
  std::u16string Result;
  for (unsigned char Character : Text) Result.push_back(char16_t(Character));
  return Result;
}

// Formats in both output widths from an 8-bit format; the UCS-2 output is
// narrowed back, so that both are compared with one expected text.
std::vector<std::string> BothWidths(const CHAR8* Format, const VOID* Argument) {
  char Narrow[512];
  char16_t Wide[512];
  const UINT32 NarrowCount = FormatFlagged(Narrow, sizeof(Narrow), 0, Format, Argument);
  const UINT32 WideCount = FormatFlagged(Wide, 512, FmtOutUcs2, Format, Argument);
  std::string Widened;
  for (UINT32 Index = 0; Index < WideCount; ++Index) Widened.push_back(char(Wide[Index]));
  return {std::string(Narrow, NarrowCount), Widened};
}

// What a string item shows: precision P cuts the text to P characters and pads
// a shorter one on the left with spaces up to P.
std::string Shown(const std::string& Text, int Precision) {
  if (Precision < 0) return Text;
  const std::string Cut = Text.substr(0, std::min<size_t>(Text.size(), size_t(Precision)));
  return std::string(size_t(Precision) - Cut.size(), ' ') + Cut;
}

const int Precisions[] = {-1, 0, 1, 3, 4, 7, 8, 9, 15, 16, 17, 33};

// Every start within two words and every length up to five words, with the
// precisions around the word sizes: the count must stop at the terminator or
// the precision, whichever comes first, wherever the words fall.
TEST(FormatStrings, EveryAlignmentAndLengthCountsExactly) {
  alignas(16) char Narrow[96];
  alignas(16) char16_t Wide[96];
  for (size_t Start = 0; Start < 16; ++Start) {
    for (size_t Length = 0; Length <= 40; ++Length) {
      std::string Text;
      for (size_t Index = 0; Index < Length; ++Index) {
        Text.push_back(char('a' + (Start + Index) % 26));
      }
      std::fill(std::begin(Narrow), std::end(Narrow), 'Z');
      std::fill(std::begin(Wide), std::end(Wide), u'Z');
      __builtin_memcpy(Narrow + Start, Text.c_str(), Length + 1);
      std::u16string WideText = Widen(Text);
      __builtin_memcpy(Wide + Start, WideText.c_str(), 2 * (Length + 1));
      for (int Precision : Precisions) {
        SCOPED_TRACE("start " + std::to_string(Start) + ", length " + std::to_string(Length) +
                     ", precision " + std::to_string(Precision));
        const std::string Format =
            Precision < 0 ? "[%a]" : "[%." + std::to_string(Precision) + "a]";
        const std::string Expected = "[" + Shown(Text, Precision) + "]";
        for (const std::string& Got : BothWidths(Format.c_str(), Narrow + Start)) {
          EXPECT_EQ(Got, Expected);
        }
        std::string WideFormat = Format;
        WideFormat[WideFormat.size() - 2] = 's';
        for (const std::string& Got : BothWidths(WideFormat.c_str(), Wide + Start)) {
          EXPECT_EQ(Got, Expected);
        }
      }
    }
  }
}

// A string copied as it is measured stops at the end of the buffer: at every
// start and length, for every size of buffer that cuts it, the text stored is
// the whole text's first characters, terminated, with nothing stored past the
// buffer, in both widths, alone and in a left-aligned field; a UCS-2 string at
// an odd address, which cannot be read a word at a time, as well.
TEST(FormatStrings, EveryAlignmentLengthAndBufferSizeCutsExactly) {
  alignas(16) char Narrow[64];
  alignas(16) UINT8 WideBytes[2 * 64 + 1];
  for (size_t Start = 0; Start < 16; ++Start) {
    for (size_t Length = 0; Length <= 40; ++Length) {
      std::string Text;
      for (size_t Index = 0; Index < Length; ++Index) Text.push_back(char('a' + Index % 26));
      __builtin_memcpy(Narrow + Start, Text.c_str(), Length + 1);
      // Even starts are UCS-2 characters at their alignment, odd ones are not.
      const std::u16string WideText = Widen(Text);
      UINT8* const Wide = WideBytes + Start;
      __builtin_memcpy(Wide, WideText.c_str(), 2 * (Length + 1));
      for (const char* Field : {"", "-20"}) {
        const std::string Whole =
            *Field != 0 && Length < 20 ? Text + std::string(20 - Length, ' ') : Text;
        for (size_t Size = 1; Size <= Whole.size() + 2; ++Size) {
          SCOPED_TRACE("start " + std::to_string(Start) + ", length " + std::to_string(Length) +
                       ", field \"" + Field + "\", size " + std::to_string(Size));
          const std::string Expected = Whole.substr(0, std::min(Size - 1, Whole.size()));
          char Out8[48];
          std::fill(std::begin(Out8), std::end(Out8), '#');
          const std::string Format8 = std::string("%") + Field + "a";
          EXPECT_EQ(FormatFlagged(Out8, Size, 0, Format8.c_str(), Narrow + Start),
                    Expected.size());
          EXPECT_EQ(std::string(Out8), Expected);
          EXPECT_TRUE(std::all_of(Out8 + Size, std::end(Out8), [](char C) { return C == '#'; }));
          char16_t Out16[48];
          std::fill(std::begin(Out16), std::end(Out16), u'#');
          const std::u16string Format16 = Widen(std::string("%") + Field + "s");
          EXPECT_EQ(FormatFlagged(Out16, Size, FmtOutUcs2 | FmtFormatUcs2, Format16.c_str(), Wide),
                    Expected.size());
          EXPECT_EQ(std::u16string(Out16), Widen(Expected));
          EXPECT_TRUE(
              std::all_of(Out16 + Size, std::end(Out16), [](char16_t C) { return C == u'#'; }));
        }
      }
    }
  }
}

// Runs of literal text of every length at every start, ended by each thing
// that starts an item, in both format widths and both output widths.
TEST(FormatRuns, EveryAlignmentAndLengthEndsAtTheItem) {
  struct Ending {
    std::string Format;
    std::string Shown;
  };
  // Characters that start no item, those just below and above '%' among them.
  const std::string Plain = " !#$&'()*+,-./09:;<=>?@AZaz~\t\x7F\x80\xFF";
  const Ending Endings[] = {{"", ""},       {"%d", "42"}, {"%%", "%"},
                            {"\n", "\r\n"}, {"\r", "\r"}, {"\r\n", "\r\n"}};
  alignas(16) char Narrow[128];
  alignas(16) char16_t Wide[128];
  for (size_t Start = 0; Start < 16; ++Start) {
    for (size_t Length = 1; Length <= 48; ++Length) {
      for (const Ending& End : Endings) {
        std::string Run;
        for (size_t Index = 0; Index < Length; ++Index) Run.push_back(Plain[Index % Plain.size()]);
        const std::string Format = Run + End.Format + "|";
        const std::string Expected = Run + End.Shown + "|";
        __builtin_memcpy(Narrow + Start, Format.c_str(), Format.size() + 1);
        std::u16string WideFormat = Widen(Format);
        __builtin_memcpy(Wide + Start, WideFormat.c_str(), 2 * (WideFormat.size() + 1));
        SCOPED_TRACE("start " + std::to_string(Start) + ", length " + std::to_string(Length) +
                     ", ended by \"" + End.Format + "\"");
        char Out8[160];
        char16_t Out16[160];
        EXPECT_EQ(std::string(Out8, FormatNarrow(Out8, sizeof(Out8), Narrow + Start, 42)),
                  Expected);
        EXPECT_EQ(std::u16string(Out16, FormatFlagged(Out16, 160, FmtOutUcs2 | FmtFormatUcs2,
                                                      Wide + Start, 42)),
                  Widen(Expected));
        EXPECT_EQ(FormatFlagged(nullptr, 0, FmtMeasureOnly | FmtFormatUcs2, Wide + Start, 42),
                  Expected.size());
        EXPECT_EQ(FormatFlagged(nullptr, 0, FmtMeasureOnly, Narrow + Start, 42), Expected.size());
      }
    }
  }
}

// A page that can be read, with a page behind it that cannot.
class PageEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    Page = size_t(sysconf(_SC_PAGESIZE));
    void* Memory =
        mmap(nullptr, 2 * Page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(Memory, MAP_FAILED);
    Base = static_cast<UINT8*>(Memory);
    ASSERT_EQ(mprotect(Base + Page, Page, PROT_NONE), 0);
  }
  void TearDown() override { munmap(Base, 2 * Page); }

  // Where a text of Bytes bytes, terminator included, ends with the page.
  UINT8* Last(size_t Bytes) const { return Base + Page - Bytes; }

  size_t Page = 0;
  UINT8* Base = nullptr;
};

// The engine reads whole words only at their own alignment, so a text that ends
// with its page is read without a fault, however long it is.
TEST_F(PageEnd, TextsEndingWithTheirPageAreReadWithoutAFault) {
  for (size_t Length = 0; Length <= 40; ++Length) {
    SCOPED_TRACE("length " + std::to_string(Length));
    const std::string Text(Length, 'x');
    char* String = reinterpret_cast<char*>(Last(Length + 1));
    __builtin_memcpy(String, Text.c_str(), Length + 1);
    for (const std::string& Got : BothWidths("%a", String)) EXPECT_EQ(Got, Text);
    char* Format = String;  // the same bytes as a format of plain text
    char Out[64];
    EXPECT_EQ(std::string(Out, FormatNarrow(Out, sizeof(Out), Format)), Text);

    auto* Wide = reinterpret_cast<char16_t*>(Last(2 * (Length + 1)));
    const std::u16string WideText = Widen(Text);
    __builtin_memcpy(Wide, WideText.c_str(), 2 * (Length + 1));
    for (const std::string& Got : BothWidths("%s", Wide)) EXPECT_EQ(Got, Text);
    char16_t Out16[64];
    EXPECT_EQ(std::u16string(Out16, FormatFlagged(Out16, 64, FmtOutUcs2 | FmtFormatUcs2, Wide)),
              WideText);
  }
}

// --- the texts that the engine builds for %g, %t and %r ------------------------

// The same fields through the engine's own language, as the texts are defined.
std::string GuidThroughTheLanguage(const UINT8* Guid) {
  char Text[64];
  UINT32 Data1 = 0;
  UINT16 Data2 = 0;
  UINT16 Data3 = 0;
  __builtin_memcpy(&Data1, Guid, 4);
  __builtin_memcpy(&Data2, Guid + 4, 2);
  __builtin_memcpy(&Data3, Guid + 6, 2);
  FormatNarrow(Text, sizeof(Text), "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", Data1,
               unsigned(Data2), unsigned(Data3), unsigned(Guid[8]), unsigned(Guid[9]),
               unsigned(Guid[10]), unsigned(Guid[11]), unsigned(Guid[12]), unsigned(Guid[13]),
               unsigned(Guid[14]), unsigned(Guid[15]));
  return Text;
}

std::string TimeThroughTheLanguage(const EFI_TIME& Time) {
  char Text[64];
  FormatNarrow(Text, sizeof(Text), "%02d/%02d/%04d  %02d:%02d", unsigned(Time.Month),
               unsigned(Time.Day), unsigned(Time.Year), unsigned(Time.Hour), unsigned(Time.Minute));
  return Text;
}

TEST(FormatFirmwareTexts, GuidsAndTimesAsTheirFormatsWouldShowThem) {
  std::mt19937 Random(18);
  alignas(8) UINT8 Storage[24];
  for (int Round = 0; Round < 2000; ++Round) {
    UINT8* Guid = Storage + Round % 8;  // any alignment
    for (int Index = 0; Index < 16; ++Index) {
      Guid[Index] = Round < 2 ? UINT8(Round == 0 ? 0 : 0xFF) : UINT8(Random());
    }
    for (const std::string& Got : BothWidths("%g", Guid)) {
      ASSERT_EQ(Got, GuidThroughTheLanguage(Guid));
    }
  }
  // Fields beyond their calendar ranges take more digits than the minimum.
  const EFI_TIME Edges[] = {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                            {65535, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0},
                            {9999, 12, 31, 23, 59, 0, 0, 0, 0, 0, 0},
                            {10000, 100, 10, 9, 100, 0, 0, 0, 0, 0, 0},
                            {999, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}};
  for (const EFI_TIME& Time : Edges) {
    for (const std::string& Got : BothWidths("%t", &Time)) {
      EXPECT_EQ(Got, TimeThroughTheLanguage(Time));
    }
  }
  for (int Round = 0; Round < 2000; ++Round) {
    EFI_TIME Time = {UINT16(Random()),
                     UINT8(Random()),
                     UINT8(Random()),
                     UINT8(Random()),
                     UINT8(Random()),
                     0,
                     0,
                     0,
                     0,
                     0,
                     0};
    for (const std::string& Got : BothWidths("%t", &Time)) {
      ASSERT_EQ(Got, TimeThroughTheLanguage(Time));
    }
  }
}

// A status without a name shows eight hexadecimal digits at least, and every
// digit of its word beyond them, as "%08lX" of the whole word.
TEST(FormatFirmwareTexts, StatusesWithoutANameShowEveryDigitOfTheirWord) {
  std::vector<EFI_STATUS> Statuses = {
      5, 0xFF, 0x7FFFFFFF, 0xFFFFFFFF, EFI_ERROR_BIT, EFI_ERROR_BIT | 25, EFI_ERROR_BIT | 0xFFFF};
  if (sizeof(EFI_STATUS) == 8) {
    for (UINT64 Value : {0x100000000ull, 0xFFFFFFFFFull, 0x123456789ABull, 0x7FFFFFFFFFFFFFFFull}) {
      Statuses.push_back(EFI_STATUS(Value));
    }
  }
  for (EFI_STATUS Status : Statuses) {
    char Expected[32];
    char Through[32];
    snprintf(Expected, sizeof(Expected), "%08" PRIXPTR, Status);
    FormatNarrow(Through, sizeof(Through), "%08lX", UINT64(Status));
    ASSERT_STREQ(Expected, Through);
    char Text[32];
    FormatNarrow(Text, sizeof(Text), "%r", Status);
    EXPECT_STREQ(Text, Expected) << Status;
  }
}

}  // namespace
}  // namespace rt

// Console print over the simulated console and pool.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_compat.h"
#include "print/console_print.h"
#include "product_fixture.h"
#include "uefi/status.h"

namespace rt {
namespace {

using testing::ProductTest;

// Prints through the simulated firmware and compares the returned count, the text that reached a
// console and the pool calls in the log. The fixture's Fw holds the state they share: queued
// statuses and forced failures must be set before the print they affect, and the log keeps growing
// until it is cleared. Two variadic helpers reach the functions that take a va_list pointer.
class ConsolePrintTest : public ProductTest {
 protected:
  // One line buffer of 321 UCS-2 characters from the boot-services pool, given
  // back to FreePool before the call returned.
  void ExpectOneLineBufferFreed() {
    // Counts everything in the log, so exactly one print may have run since the log was last
    // cleared. The 642 bytes are 321 two-byte units: 320 characters and the terminator.
    std::vector<sim::Call> Allocations = Fw.Calls("AllocatePool");
    std::vector<sim::Call> Frees = Fw.Calls("FreePool");
    ASSERT_EQ(Allocations.size(), 1u) << Fw.DumpCallLog();
    EXPECT_EQ(Allocations[0].Arg, UINT64(EfiBootServicesData));
    EXPECT_EQ(Allocations[0].Arg2, 642u);
    ASSERT_EQ(Frees.size(), 1u) << Fw.DumpCallLog();
    EXPECT_EQ(Frees[0].Target, Allocations[0].Result);
  }
};

TEST_F(ConsolePrintTest, StringIsWrittenInOneCallAndCounted) {
  const CHAR16 Directory[] = u"FS0:\\EFI\\Tools";
  EXPECT_EQ(ConsolePrint(u"%s", Directory), 14u);
  ASSERT_EQ(Fw.ConOut().Outputs.size(), 1u);
  EXPECT_EQ(Fw.ConOut().Outputs[0].Text, u"FS0:\\EFI\\Tools");
  ExpectOneLineBufferFreed();
}

TEST_F(ConsolePrintTest, StartUpErrorLineHasCrLfLineEnds) {
  const std::u16string Expected =
      u"ERROR Initializing Standard IO: No such file or directory.\r\n    Not Found\r\n";
  // Each \n goes out as \r\n and the added carriage return is counted, so the result is the
  // expanded length.
  EXPECT_EQ(ConsolePrint(u"ERROR Initializing Standard IO: %a.\n    %r\n",
                         "No such file or directory", EFI_NOT_FOUND),
            Expected.size());
  EXPECT_EQ(Fw.ConOut().Text, Expected);
  EXPECT_EQ(Fw.ConOut().Outputs.size(), 1u);
}

TEST_F(ConsolePrintTest, EmptyTextMakesNoOutputCall) {
  EXPECT_EQ(ConsolePrint(u""), 0u);
  EXPECT_EQ(ConsolePrint(u"%a", ""), 0u);
  EXPECT_EQ(ConsolePrint(u"%.0s", u"hidden"), 0u);
  EXPECT_EQ(Fw.CallCount("ConOut.OutputString"), 0u);
  // Compares the two counts with each other, so the test holds whether or not empty text takes a
  // buffer.
  EXPECT_EQ(Fw.CallCount("AllocatePool"), Fw.CallCount("FreePool"));
}

TEST_F(ConsolePrintTest, LongTextIsCutAt320Characters) {
  std::u16string Format;
  // The cycling letters make a shifted or repeated part differ from the expected prefix.
  for (int Index = 0; Index < 400; ++Index) Format.push_back(char16_t(u'a' + Index % 26));
  EXPECT_EQ(ConsolePrint(Format.c_str()), 320u);
  ASSERT_EQ(Fw.ConOut().Outputs.size(), 1u);
  EXPECT_EQ(Fw.ConOut().Outputs[0].Text, Format.substr(0, 320));
  ExpectOneLineBufferFreed();
}

TEST_F(ConsolePrintTest, RefusedOutputCountsZeroAndStillFrees) {
  Fw.ConOut().OutputStatuses.push_back(EFI_DEVICE_ERROR);
  EXPECT_EQ(ConsolePrint(u"abc"), 0u);
  // The refused call is still recorded, which shows that the output was tried once.
  EXPECT_EQ(Fw.ConOut().Outputs.size(), 1u);
  ExpectOneLineBufferFreed();
}

TEST_F(ConsolePrintTest, WarningFromOutputKeepsTheCount) {
  Fw.ConOut().OutputStatuses.push_back(EFI_WARN_UNKNOWN_GLYPH);
  EXPECT_EQ(ConsolePrint(u"abc"), 3u);
}

TEST_F(ConsolePrintTest, NoPoolMeansNothingFormattedOrWritten) {
  Fw.FailAllocation(1);
  EXPECT_EQ(ConsolePrint(u"abc"), 0u);
  EXPECT_EQ(Fw.CallCount("ConOut.OutputString"), 0u);
  EXPECT_EQ(Fw.CallCount("FreePool"), 0u);
}

TEST_F(ConsolePrintTest, WithoutConOutNothingIsWrittenButTheCountStands) {
  EXPECT_EQ(ConsolePrint(u"first"), 5u);
  Fw.RemoveConOut();  // the system table is read again at each call
  // Drops the first print's pool calls, since the helper below accepts only one pair.
  Fw.ClearCallLog();
  EXPECT_EQ(ConsolePrint(u"%d", 12345), 5u);
  EXPECT_EQ(Fw.ConOut().Text, u"first");
  ExpectOneLineBufferFreed();
}

UINT32 PrintTo(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* Console, const CHAR16* Format, ...) {
  va_list Arguments;
  va_start(Arguments, Format);
  UINT32 Count = ConsolePrintTo(Format, &Arguments, Console);
  va_end(Arguments);
  return Count;
}

TEST_F(ConsolePrintTest, PrintToWritesToTheGivenConsole) {
  EXPECT_EQ(PrintTo(&Fw.StdErr().Protocol, u"%a %d", "code", -7), 7u);
  EXPECT_EQ(Fw.StdErr().Text, u"code -7");
  EXPECT_EQ(Fw.ConOut().Text, u"");
  // A null console still yields the count of 6, and its buffer is taken and freed too, hence two
  // pairs below.
  EXPECT_EQ(PrintTo(nullptr, u"%a", "unseen"), 6u);
  EXPECT_EQ(Fw.CallCount("AllocatePool"), 2u);
  EXPECT_EQ(Fw.CallCount("FreePool"), 2u);
}

UINT32 FormatLine(CHAR16* Buffer, const CHAR16* Format, ...) {
  va_list Arguments;
  va_start(Arguments, Format);
  UINT32 Count = FormatConsoleLine(Buffer, Format, &Arguments);
  va_end(Arguments);
  return Count;
}

TEST(FormatConsoleLine, FillsAtMost321CharactersWithTheTerminator) {
  CHAR16 Buffer[330];
  for (CHAR16& Unit : Buffer) Unit = u'#';
  // Width 400 puts 399 spaces before the x, so the cut at 320 leaves only spaces: neither x nor |
  // arrives.
  EXPECT_EQ(FormatLine(Buffer, u"%*c|", 400, u'x'), 320u);
  EXPECT_EQ(Buffer[319], u' ');
  EXPECT_EQ(Buffer[320], u'\0');
  EXPECT_EQ(Buffer[321], u'#') << "nothing past the line buffer";
  // One character plus \r\n gives 3.
  EXPECT_EQ(FormatLine(Buffer, u"%s\n", u"\u2541"), 3u);
  EXPECT_EQ(std::u16string(Buffer), u"\u2541\r\n");
}

}  // namespace
}  // namespace rt

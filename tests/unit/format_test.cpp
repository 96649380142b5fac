// The format engine: its language in both output widths and both format
// widths, measuring, argument arrays, cutting at every buffer size, and a
// comparison with the host's snprintf where the two languages agree.
#include <gtest/gtest.h>
#include <inttypes.h>
#include <stdio.h>

#include <random>
#include <string>
#include <vector>

#include "host_compat.h"
#include "print/format.h"
#include "print/format_item.h"
#include "uefi/status.h"

namespace rt {
namespace {

// --- calling the engine from a table ------------------------------------------

enum class Kind { U32, U64, Word, Pointer };

// Type decides which member counts: Address for Pointer, Value for the other kinds. It also fixes
// the C type in which CallVariadic passes the argument and the number of slots it takes.
struct Arg {
  Kind Type;
  UINT64 Value;
  const void* Address;
};

// The step through UINT32 keeps the upper half zero: I(-1) holds 0x00000000FFFFFFFF, not 64 one
// bits. Sign extension is thus left to the engine under test.
Arg I(INT32 Value) { return {Kind::U32, UINT64(UINT32(Value)), nullptr}; }
Arg L(INT64 Value) { return {Kind::U64, UINT64(Value), nullptr}; }
Arg W(UINTN Value) { return {Kind::Word, Value, nullptr}; }
Arg P(const void* Address) { return {Kind::Pointer, 0, Address}; }

// The argument slots of the array form: UINTN-wide; a 64-bit value takes two on
// IA32, low half first, and one on X64.
std::vector<UINTN> Slots(const std::vector<Arg>& Args) {
  // The result must match the order in which the engine consumes arguments. For L(0x100000000) on
  // IA32 the slots are 0 and then 1. On X64 one slot holds the whole value.
  std::vector<UINTN> Result;
  for (const Arg& A : Args) {
    switch (A.Type) {
      case Kind::U32: Result.push_back(UINTN(UINT32(A.Value))); break;
      case Kind::U64:
        if (sizeof(UINTN) == 4) {
          Result.push_back(UINTN(UINT32(A.Value)));
          Result.push_back(UINTN(UINT32(A.Value >> 32)));
        } else {
          Result.push_back(UINTN(A.Value));
        }
        break;
      case Kind::Word: Result.push_back(UINTN(A.Value)); break;
      case Kind::Pointer: Result.push_back(reinterpret_cast<UINTN>(A.Address)); break;
    }
  }
  Result.push_back(0);  // never read; keeps data() valid for an empty list
  return Result;
}

// Passes the arguments as real variable arguments, each in its own C type.
template <typename... Passed>
UINT32 CallVariadic(VOID* Buffer, UINTN Size, UINT32 Options, const VOID* Format,
                    const std::vector<Arg>& Args, size_t Next, Passed... Values) {
  // Each recursion step turns one table entry into a typed value at the end of the pack. Once Next
  // reaches the end of the list, the whole pack goes to the engine as ordinary variable arguments.
  if (Next == Args.size()) return FormatFlagged(Buffer, Size, Options, Format, Values...);
  // The compile-time bound ends the template recursion. With a run-time test alone, the compiler
  // would have to instantiate ever longer packs. Four arguments are the most that a table row may
  // have.
  if constexpr (sizeof...(Passed) < 4) {
    const Arg& A = Args[Next];
    switch (A.Type) {
      case Kind::U32:
        return CallVariadic(Buffer, Size, Options, Format, Args, Next + 1, Values..., UINT32(A.Value));
      case Kind::U64:
        return CallVariadic(Buffer, Size, Options, Format, Args, Next + 1, Values...,
                            static_cast<unsigned long long>(A.Value));
      case Kind::Word:
        return CallVariadic(Buffer, Size, Options, Format, Args, Next + 1, Values..., UINTN(A.Value));
      case Kind::Pointer:
        return CallVariadic(Buffer, Size, Options, Format, Args, Next + 1, Values..., A.Address);
    }
  }
  // A fifth argument lands here. The failure is recorded, since the returned 0 could pass for an
  // empty text.
  ADD_FAILURE() << "too many arguments for the variadic caller";
  return 0;
}

std::u16string Widen(const std::string& Text) {
  std::u16string Result;
  // Going through unsigned char keeps bytes from 0x80 up as 0x0080 to 0x00FF. A signed char would
  // widen 0x80 to 0xFF80.
  for (unsigned char Character : Text) Result.push_back(char16_t(Character));
  return Result;
}

// The format in the width that Options asks for, kept alive with the call.
struct FormatText {
  std::string Narrow;
  std::u16string Wide;
  // The pointer leads into this object's own strings, so the object has to outlive the engine
  // call. Callers keep it in a local variable for that reason.
  const VOID* For(UINT32 Options) const {
    return (Options & FmtFormatUcs2) != 0 ? static_cast<const VOID*>(Wide.c_str())
                                          : static_cast<const VOID*>(Narrow.c_str());
  }
};

FormatText MakeFormat(const std::string& Format) { return {Format, Widen(Format)}; }

// The stored characters, each widened to 16 bits, taken up to the result.
std::u16string Stored(const std::vector<UINT8>& Buffer, UINT32 Options, UINT32 Count) {
  // Count is in characters, not bytes. UCS-2 output is put together from its low byte and then its
  // high byte, so the character at Index starts at byte 2 * Index.
  std::u16string Result;
  for (UINT32 Index = 0; Index < Count; ++Index) {
    if ((Options & FmtOutUcs2) != 0) {
      Result.push_back(char16_t(Buffer[2 * Index] | (Buffer[2 * Index + 1] << 8)));
    } else {
      Result.push_back(char16_t(Buffer[Index]));
    }
  }
  return Result;
}

UINTN OutWidth(UINT32 Options) { return (Options & FmtOutUcs2) != 0 ? 2 : 1; }

constexpr UINT32 AllWidths[] = {0, FmtOutUcs2, FmtFormatUcs2, FmtOutUcs2 | FmtFormatUcs2};

std::string Describe(UINT32 Options) {
  return std::string((Options & FmtFormatUcs2) != 0 ? "UCS-2 format" : "8-bit format") + ", " +
         ((Options & FmtOutUcs2) != 0 ? "UCS-2 output" : "8-bit output");
}

// Formats into a buffer far larger than the text; checks the terminator.
std::u16string FormatUnlimited(UINT32 Options, const FormatText& Format,
                               const std::vector<Arg>& Args, bool UseArray) {
  // Size counts characters, so the byte buffer is twice as long and fits either output width. Rows
  // must stay shorter than 2048 characters, or the check on Count fails.
  constexpr UINTN Size = 2048;
  std::vector<UINT8> Buffer(Size * 2, 0xA5);
  std::vector<UINTN> Array = Slots(Args);
  // The array form passes a null variable-argument list together with the slots. The other form
  // passes real variable arguments. Both must give the same text.
  UINT32 Count = UseArray ? FormatEngine(Buffer.data(), Size, Options, Format.For(Options),
                                         nullptr, Array.data())
                          : CallVariadic(Buffer.data(), Size, Options, Format.For(Options), Args, 0);
  EXPECT_LT(Count, Size);
  // Reading one character beyond Count picks up the terminator. If it were missing, the 0xA5
  // filler would appear in its place.
  EXPECT_EQ(Stored(Buffer, Options, Count + 1).back(), u'\0') << "terminator after the text";
  return Stored(Buffer, Options, Count);
}

UINT32 Measure(UINT32 Options, const FormatText& Format, const std::vector<Arg>& Args) {
  // With a null buffer and size 0 next to the measure flag, the returned count cannot depend on
  // any storage.
  return CallVariadic(nullptr, 0, Options | FmtMeasureOnly, Format.For(Options), Args, 0);
}

// --- the table of the language ------------------------------------------------

struct Case {
  // Expected is plain 8-bit text and is widened for the comparison, so one row serves all four
  // width combinations.
  const char* Format;
  std::vector<Arg> Args;
  std::string Expected;
  const char* Guards;  // the fault that the row would show
};

// The first three GUID fields are stored low byte first and print as numbers, while the last eight
// bytes print in stored order. Misreading either part changes the expected text.
const UINT8 GuidBytes[16] = {0x61, 0xDF, 0xE4, 0x8B, 0xCA, 0x93, 0xD2, 0x11,
                             0xAA, 0x0D, 0x00, 0xE0, 0x98, 0x03, 0x2B, 0x8C};
// Month and day differ, so swapping them would show. The 59 seconds must neither be printed nor
// round the minute up.
const EFI_TIME SampleTime = {2024, 1, 2, 13, 5, 59, 0, 0, 0, 0, 0};
const char16_t WideAbc[] = u"abc";

// A status without a name prints all the digits of its word.
std::string HexStatus(EFI_STATUS Status) {
  char Text[32];
  // Eight digits are a minimum, not a limit. With a 64-bit status the error bit is the top bit, so
  // the text grows to 16 digits, while a 32-bit status gives 8. The rows that use it therefore
  // hold on both architectures.
  snprintf(Text, sizeof(Text), "%08" PRIXPTR, Status);
  return Text;
}

// The rows may hold bare pointers because these lead to string literals and namespace-scope
// constants, which outlive the returned vector.
std::vector<Case> LanguageCases() {
  // Some rows need a trace. In "%5\n" the line end counts as two characters, CR and LF, so three
  // spaces precede it. In "%.3 5d" the later 5 replaces the precision 3, giving five digits after
  // the space sign. For "%ld" with 10000000000000000000 the bits are read as signed: the value
  // minus 2^64 is -8446744073709551616. In the line-end row "\n", "\n\r" and "\r\n" each become
  // one CR LF, while a lone "\r" stays as it is.
  return {
      {"%d", {I(42)}, "42", "plain decimal"},
      {"%5d", {I(-42)}, "  -42", "width counts the sign"},
      {"%-5d", {I(7)}, "7    ", "left alignment"},
      {"%05d", {I(-42)}, "-0042", "zeros go after the sign"},
      {"%d", {I(INT32(0x80000000u))}, "-2147483648", "32-bit value is sign-extended"},
      {"%x", {I(255)}, "FF", "hex digits are upper case"},
      {"%X", {I(255)}, "FF", "X without width adds nothing"},
      {"%8x", {I(255)}, "      FF", "x fills with spaces"},
      {"%8X", {I(255)}, "000000FF", "X zero-fills"},
      {"%08x", {I(255)}, "000000FF", "0 flag on x"},
      {"%-8X", {I(255)}, "FF      ", "left alignment beats X's zeros"},
      {"%x", {I(-1)}, "FFFFFFFF", "32-bit hex is the 32-bit pattern"},
      {"%lx", {L(-1)}, "FFFFFFFFFFFFFFFF", "l takes 64 bits"},
      {"%lX", {L(0x123456789ABCDEF0)}, "123456789ABCDEF0", "64-bit hex digits in order"},
      {"%ld", {L(INT64_MIN)}, "-9223372036854775808", "most negative 64-bit value"},
      {"%ld", {L(-1)}, "-1", "64-bit all ones is -1"},
      {"%ld", {L(4294967296)}, "4294967296", "first value above 32 bits"},
      {"%ld", {L(10000000000000000000ull)}, "-8446744073709551616", "64-bit signed decimal"},
      {"%ld", {L(1000000000000000001)}, "1000000000000000001", "zeros inside a nine-digit chunk"},
      {"%,d", {I(1234567)}, "1,234,567", "grouping"},
      {"%,d", {I(-1234)}, "-1,234", "grouping with a sign"},
      {"%,d", {I(123)}, "123", "no comma below 1000"},
      {"%,d", {I(1000)}, "1,000", "comma at the first group"},
      {"%,ld", {L(INT64_MAX)}, "9,223,372,036,854,775,807", "grouping of 64-bit values"},
      {"%0,10d", {I(1234567)}, " 1,234,567", "grouping ignores the 0 flag"},
      {"%,.5d", {I(12)}, "12", "grouping ignores the precision"},
      {"%,x", {I(0x12345)}, "12345", "no commas in hex"},
      {"%+d", {I(5)}, "+5", "plus sign"},
      {"%+ d", {I(5)}, "+5", "plus wins over space"},
      {"% d", {I(5)}, " 5", "space sign"},
      {"% d", {I(-5)}, "-5", "minus replaces the space"},
      {"%+x", {I(255)}, "+FF", "hex takes a plus"},
      {"%+p", {W(0x1234)}, "1234", "p never takes a sign"},
      {"%.0d", {I(0)}, "", "zero with precision 0 prints no digit"},
      {"%.0x", {I(0)}, "", "same in hex"},
      {"%+.0d", {I(0)}, "+", "only the sign remains"},
      {"%5.0d", {I(0)}, "     ", "only the width remains"},
      {"%5.3d", {I(7)}, "  007", "precision gives zeros"},
      {"%-5.3d", {I(-7)}, "-007 ", "precision zeros after the sign, left aligned"},
      {"%05.3d", {I(7)}, "  007", "a precision disables zero fill"},
      {"%+05d", {I(42)}, "+0042", "zero fill after a plus"},
      {"%+08,d", {I(1234)}, "  +1,234", "grouping turns zero fill off"},
      {"%c", {I(0)}, " ", "a zero character prints a space"},
      {"%.0c", {I('A')}, "", "precision 0 hides the character"},
      {"%3c", {I('B')}, "  B", "character with width"},
      {"%.2a", {P("abc")}, "ab", "precision cuts a string"},
      {"%.5a", {P("abc")}, "  abc", "precision pads a string on the left"},
      {"%5.2a", {P("abc")}, "   ab", "width and cut"},
      {"%-6a", {P("abc")}, "abc   ", "left-aligned string"},
      {"%.a", {P("abc")}, "a", "a bare dot leaves the precision at 1"},
      {"%.0a", {P("abc")}, "", "precision 0 prints nothing"},
      {"%s", {P(WideAbc)}, "abc", "s is UCS-2"},
      {"%S", {P(WideAbc)}, "abc", "S is UCS-2"},
      {"%a", {P(nullptr)}, "<null string>", "null 8-bit string"},
      {"%s", {P(nullptr)}, "<null string>", "null UCS-2 string"},
      {"%S", {P(nullptr)}, "<null string>", "null UCS-2 string"},
      {"%15a", {P(nullptr)}, "  <null string>", "width applies to placeholders"},
      {"%g", {P(nullptr)}, "<null guid>", "null GUID"},
      {"%t", {P(nullptr)}, "<null time>", "null time"},
      {"%g", {P(GuidBytes)}, "8BE4DF61-93CA-11D2-AA0D-00E098032B8C", "GUID fields in order"},
      {"%40g", {P(GuidBytes)}, "    8BE4DF61-93CA-11D2-AA0D-00E098032B8C", "GUID with width"},
      {"%t", {P(&SampleTime)}, "01/02/2024  13:05", "time is month first"},
      {"%r", {W(EFI_SUCCESS)}, "Success", "success text"},
      {"%r", {W(EFI_WARN_BUFFER_TOO_SMALL)}, "Warning Buffer Too Small", "last warning text"},
      {"%r", {W(EFI_WARN_STALE_DATA)}, "00000005", "warning without a name"},
      {"%r", {W(EFI_LOAD_ERROR)}, "Load Error", "first error text"},
      {"%r", {W(EFI_NOT_FOUND)}, "Not Found", "error text"},
      {"%r", {W(EFI_PROTOCOL_ERROR)}, "Protocol Error", "last error text"},
      {"%r", {W(EFI_INCOMPATIBLE_VERSION)}, HexStatus(EFI_INCOMPATIBLE_VERSION),
       "error without a name keeps its error bit"},
      {"%r", {W(EFI_ERROR_BIT)}, HexStatus(EFI_ERROR_BIT), "the bare error bit"},
      {"%.3r", {W(EFI_INVALID_PARAMETER)}, "Inv", "precision cuts a status text"},
      {"%p", {W(0x1234)}, "1234", "p without width"},
      {"%8p", {W(0x1234)}, "00001234", "p zero-fills its width"},
      {"%lp", {W(0x1234), I(7)}, "1234", "p drops l and takes one slot"},
      {"%*d", {I(5), I(42)}, "   42", "width from an argument"},
      {"%.*d", {I(4), I(42)}, "0042", "precision from an argument"},
      {"%*.*d", {I(6), I(3), I(42)}, "   042", "both from arguments"},
      {"a\nb\n\rc\r\nd\re\r\rf", {}, "a\r\nb\r\nc\r\nd\re\r\rf", "line ends become CR LF"},
      {"%5\n", {}, "   \r\n", "a line end as a conversion"},
      {"%u%d", {I(5)}, "u5", "u takes no argument"},
      {"%i%o%d", {I(5)}, "io5", "i and o take no argument"},
      {"%%%d", {I(5)}, "%5", "%% prints one %"},
      {"%5%", {}, "    %", "width applies to %"},
      {"ab%", {}, "ab", "a % at the end prints nothing"},
      {"ab%5", {}, "ab     ", "width at the end gives spaces"},
      {"ab%-5", {}, "ab     ", "left width at the end gives spaces"},
      {"%5-d", {I(7)}, "7    ", "a late - still aligns left"},
      {"%l5d", {L(0x100000000)}, "4294967296", "an early l still selects 64 bits"},
      {"%.3 5d", {I(7)}, " 00007", "a later number replaces the precision"},
      {"%5.3d|%d", {I(7), I(8)}, "  007|8", "item state is reset between items"},
      {"%ld|%d|%a", {L(-2), I(-3), P("x")}, "-2|-3|x", "slots after a 64-bit value"},
  };
}

class FormatLanguage : public ::testing::TestWithParam<UINT32> {};

TEST_P(FormatLanguage, EveryRowMeasuredAndFromAnArray) {
  const UINT32 Options = GetParam();
  for (const Case& Row : LanguageCases()) {
    SCOPED_TRACE(std::string("format \"") + Row.Format + "\": " + Row.Guards);
    FormatText Format = MakeFormat(Row.Format);
    // The variadic result is checked against the table first. The measured length and the array
    // form are then compared with that result, so a wrong row may report several failures from one
    // cause.
    std::u16string Text = FormatUnlimited(Options, Format, Row.Args, false);
    EXPECT_EQ(Text, Widen(Row.Expected));
    EXPECT_EQ(Measure(Options, Format, Row.Args), Text.size()) << "measure mode";
    EXPECT_EQ(FormatUnlimited(Options, Format, Row.Args, true), Text) << "argument array";
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, FormatLanguage, ::testing::ValuesIn(AllWidths),
                         [](const auto& Info) {
                           std::string Name = Describe(Info.param);
                           // Test names may hold letters, digits and underscores. "UCS-2 format,
                           // 8-bit output" becomes "UCS_2_format__8_bit_output", and the four
                           // names stay distinct.
                           for (char& C : Name) C = isalnum(C) ? C : '_';
                           return Name;
                         });

TEST(FormatEngine, GuidNeedsNoAlignment) {
  alignas(8) UINT8 Storage[20] = {};
  // The storage is aligned to 8 bytes, so one byte further on is certain to be an odd address. The
  // length of 36 is 32 digits plus 4 hyphens.
  __builtin_memcpy(Storage + 1, GuidBytes, 16);
  char Text[40];
  EXPECT_EQ(FormatNarrow(Text, sizeof(Text), "%g", Storage + 1), 36u);
  EXPECT_STREQ(Text, "8BE4DF61-93CA-11D2-AA0D-00E098032B8C");
}

TEST(FormatEngine, CallerBitsBeyondTheThreeHaveNoEffect) {
  char Text[16];
  // These flags belong to the engine's state for a single item. If they leaked in from the caller,
  // 12 could print as the hex digit C or be padded.
  EXPECT_EQ(FormatFlagged(Text, sizeof(Text), FmtAlignLeft | FmtHasWidth | FmtHex, "%d|", 12), 3u);
  EXPECT_STREQ(Text, "12|");
}

// --- character widths ---------------------------------------------------------

TEST(FormatWidths, UcsTwoOutputKeepsSixteenBitValues) {
  const char16_t Format[] = u"\u4E2D%s%c%a";
  const char16_t Wide[] = u"\u00E9\u2541";
  const char Bytes[] = "\x80\xFF";
  char16_t Out[16];
  // The size 16 counts UCS-2 characters, not bytes. The six results are one literal, two from %s,
  // one from %c and two from %a, whose bytes 0x80 and 0xFF must widen without a sign.
  UINT32 Count = FormatFlagged(Out, 16, FmtOutUcs2 | FmtFormatUcs2, Format, Wide,
                               unsigned(0x263A), Bytes);
  ASSERT_EQ(Count, 6u);
  EXPECT_EQ(std::u16string(Out, Count), u"\u4E2D\u00E9\u2541\u263A\u0080\u00FF");
}

TEST(FormatWidths, EightBitOutputKeepsTheLowByte) {
  const char16_t Format[] = u"%c\u2500%s|";
  const char16_t Wide[] = u"\u2541";
  char Out[16];
  // Cutting to the low byte turns 0x2542 into 0x42 'B', U+2500 into a zero byte and U+2541 into
  // 0x41 'A'.
  UINT32 Count = FormatFlagged(Out, sizeof(Out), FmtFormatUcs2, Format, unsigned(0x2542), Wide);
  ASSERT_EQ(Count, 4u) << "a zero byte inside the output is still counted";
  // Explicit lengths are needed on both sides, because a comparison of C strings would stop at the
  // zero byte after the B. The fifth byte is the terminator.
  EXPECT_EQ(std::string(Out, Count + 1), std::string("B\0A|\0", 5));
}

// --- cutting at every size ----------------------------------------------------

TEST(FormatTruncation, EverySizeStoresAPrefixTerminatedAndNothingOutside) {
  const char16_t Wide[] = u"wide";
  // The formats place cuts inside line ends, sign and zero fills, commas, GUIDs, times, status
  // texts and trailing spaces, so that each kind of output gets split somewhere.
  const std::vector<std::pair<const char*, std::vector<Arg>>> Formats = {
      {"ab\ncd\r\n%5d|%-6a|%+,d|%r%%\n\r", {I(-42), P("xy"), I(-1234567), W(EFI_NOT_FOUND)}},
      {"%g|%.12r|%,ld", {P(GuidBytes), W(EFI_WRITE_PROTECTED), L(-12345678901)}},
      {"%08lX %.3s%*c", {L(0xABCDEF12345), P(Wide), I(4), I('Z')}},
      {"%-12t|%5", {P(&SampleTime)}},
  };
  constexpr UINTN Canary = 16;
  for (UINT32 Options : AllWidths) {
    for (const auto& [FormatString, Args] : Formats) {
      SCOPED_TRACE(Describe(Options) + ", format \"" + FormatString + "\"");
      FormatText Format = MakeFormat(FormatString);
      std::u16string Full = FormatUnlimited(Options, Format, Args, false);
      const UINTN Width = OutWidth(Options);
      // A size of Full.size() + 1 is the first that holds the whole text. The two sizes beyond it
      // show that spare room is left alone.
      for (UINTN Size = 0; Size <= Full.size() + 3; ++Size) {
        SCOPED_TRACE("size " + std::to_string(Size));
        // The buffer sits between two canaries of 16 characters each, scaled by the output width.
        // An overrun shows as a changed 0xA5.
        std::vector<UINT8> Memory((Size + 2 * Canary) * Width, 0xA5);
        UINT8* Buffer = Memory.data() + Canary * Width;
        UINT32 Count = CallVariadic(Buffer, Size, Options, Format.For(Options), Args, 0);
        std::vector<UINT8> Inside(Buffer, Buffer + Size * Width);
        // One character is reserved for the terminator, so a text of 10 characters in a size of 4
        // stores 3. Size 0 has no room even for that and must be split off before the unsigned
        // subtraction.
        UINTN Expected = Size == 0 ? 0 : std::min<UINTN>(Full.size(), Size - 1);
        ASSERT_EQ(Count, Expected);
        for (UINTN Byte = 0; Byte < Canary * Width; ++Byte) {
          ASSERT_EQ(Memory[Byte], 0xA5) << "stored before the buffer";
          ASSERT_EQ(Memory[Memory.size() - 1 - Byte], 0xA5) << "stored after the buffer";
        }
        // Without storage there is no terminator, so the checks that follow would read past the
        // end of Inside.
        if (Size == 0) continue;
        std::u16string Text = Stored(Inside, Options, Count + 1);
        EXPECT_EQ(Text.substr(0, Count), Full.substr(0, Count));
        EXPECT_EQ(Text[Count], u'\0') << "terminator";
        for (UINTN Byte = (Count + 1) * Width; Byte < Size * Width; ++Byte) {
          ASSERT_EQ(Inside[Byte], 0xA5) << "stored past the terminator";
        }
      }
    }
  }
}

TEST(FormatTruncation, CutLineEndKeepsOnlyItsCarriageReturn) {
  char Text[10];
  // Ten bytes hold nine characters and the terminator. Eight letters and the CR use them up, so
  // the LF is dropped and the pair is split. The second call shows the same cut in plain text.
  EXPECT_EQ(FormatNarrow(Text, sizeof(Text), "abcdefgh\nijklmn"), 9u);
  EXPECT_EQ(std::string(Text), "abcdefgh\r");
  EXPECT_EQ(FormatNarrow(Text, sizeof(Text), "abcdefghijklmnop"), 9u);
  EXPECT_EQ(std::string(Text), "abcdefghi");
}

// --- huge widths cost only what is stored -------------------------------------

// An engine that loops over a fill instead of stopping at the buffer's end would
// spend minutes on each of these.
TEST(FormatHugeFields, FillsStopAtTheEndOfTheBuffer) {
  char Text[16];
  // The width argument is taken as unsigned: 0xFFFFFFFF is a huge right-aligned field, not -1 with
  // left alignment. The digit lies far beyond the end, so the buffer holds nothing but spaces.
  EXPECT_EQ(FormatNarrow(Text, sizeof(Text), "%*d", 0xFFFFFFFFu, 5), 15u);
  EXPECT_EQ(std::string(Text), std::string(15, ' '));
  EXPECT_EQ(FormatNarrow(Text, sizeof(Text), "%-*d", 0xFFFFFFFFu, 5), 15u);
  EXPECT_EQ(std::string(Text), "5" + std::string(14, ' '));
  EXPECT_EQ(FormatNarrow(Text, sizeof(Text), "%.*d", 0xFFFFFFF0u, 5), 15u);
  EXPECT_EQ(std::string(Text), std::string(15, '0'));
  // The width in the format text is 2^31, one more than a signed 32-bit number can hold. It must
  // still be read as a large positive width.
  EXPECT_EQ(FormatNarrow(Text, sizeof(Text), "x%2147483648a", "abc"), 15u);
  EXPECT_EQ(std::string(Text), "x" + std::string(14, ' '));
}

TEST(FormatHugeFields, MeasureAddsFillsWithoutWalkingThem) {
  // The field is wider than the text, so the width alone is the count and the three letters add
  // nothing. The next check shows that UCS-2 output is counted in characters as well.
  EXPECT_EQ(FormatFlagged(nullptr, 0, FmtMeasureOnly, "%*a", 0x80000000u, "abc"), 0x80000000u);
  EXPECT_EQ(FormatFlagged(nullptr, 0, FmtMeasureOnly | FmtOutUcs2, "%*c", 0xFFFFFFFFu, 'A'),
            0xFFFFFFFFu);
  EXPECT_EQ(FormatFlagged(nullptr, 0, FmtMeasureOnly, "%.*d", 0xFFFFFFFFu, 1), 0xFFFFFFFFu);
  // More than a 32-bit count can hold: the measure saturates instead of wrapping.
  EXPECT_EQ(FormatFlagged(nullptr, 0, FmtMeasureOnly, "%*c%*c", 0xFFFFFFFFu, 'A', 0xFFFFFFFFu, 'B'),
            0xFFFFFFFFu);
}

TEST(FormatMeasure, MeasuresTheWholeTextWhateverTheSize) {
  char Text[4] = {'q', 'q', 'q', 'q'};
  EXPECT_EQ(FormatFlagged(nullptr, 0, FmtMeasureOnly, "%2d", 12345), 5u);
  EXPECT_EQ(FormatFlagged(nullptr, 0, FmtMeasureOnly, "%7d", 12345), 7u);
  EXPECT_EQ(FormatFlagged(Text, sizeof(Text), FmtMeasureOnly, "%7d", 12345), 7u);
  EXPECT_EQ(std::string(Text, 4), "qqqq") << "measure mode stores nothing";
  // A real buffer of size 0 gives 0, while a null buffer gives the full length further down even
  // though a size of 3 is passed. Callers that want a length need the flag or a null buffer, not
  // just size 0.
  EXPECT_EQ(FormatFlagged(Text, 0, 0, "%7d", 12345), 0u);
  EXPECT_EQ(std::string(Text, 4), "qqqq") << "size 0 stores nothing, not even a terminator";
  EXPECT_EQ(FormatFlagged(Text, 1, 0, "%7d", 12345), 0u);
  EXPECT_EQ(Text[0], '\0');
  EXPECT_EQ(FormatFlagged(nullptr, 3, 0, "%7d", 12345), 7u) << "a null buffer only measures";
  // Strings too, which are otherwise counted as they are copied.
  EXPECT_EQ(FormatFlagged(nullptr, 3, 0, "%a", "abcdef"), 6u);
  EXPECT_EQ(FormatFlagged(nullptr, 3, FmtOutUcs2 | FmtFormatUcs2, u"%s", u"abcdef"), 6u);
  char Untouched[4] = {'q', 'q', 'q', 'q'};
  EXPECT_EQ(FormatFlagged(Untouched, sizeof(Untouched), FmtMeasureOnly, "%a", "abcdef"), 6u);
  EXPECT_EQ(std::string(Untouched, 4), "qqqq") << "measuring a string stores nothing";
}

// --- FillChars and ValueToDigits ------------------------------------------------

TEST(FillChars, StoresLowThenHighByteAndStopsBeforeTheLimit) {
  UINT8 Memory[9];
  __builtin_memset(Memory, 0xEE, sizeof(Memory));
  // Seven bytes lie between the start and the limit, so three two-byte characters fit and one byte
  // stays free. The count is the largest INTN, and doubling it to get a byte count would overflow.
  UINT8* End = FillChars(Memory + 1, 0x1234, Memory + 8, INTN(~UINTN(0) >> 1), 2);
  EXPECT_EQ(End, Memory + 7) << "a character that does not fit whole is not stored";
  const UINT8 Expected[9] = {0xEE, 0x34, 0x12, 0x34, 0x12, 0x34, 0x12, 0xEE, 0xEE};
  EXPECT_EQ(std::vector<UINT8>(Memory, Memory + 9), std::vector<UINT8>(Expected, Expected + 9));
  // A count of zero or less stores nothing and returns the start, so a fill length that comes out
  // negative is harmless.
  EXPECT_EQ(FillChars(Memory, 'x', Memory + 8, 0, 1), Memory);
  EXPECT_EQ(FillChars(Memory, 'x', Memory + 8, -5, 1), Memory);
  __builtin_memset(Memory, 0xEE, sizeof(Memory));
  EXPECT_EQ(FillChars(Memory, 0x1234, Memory + 8, 3, 1), Memory + 3);
  EXPECT_EQ(Memory[0], 0x34) << "width 1 keeps the low byte";
  EXPECT_EQ(Memory[2], 0x34);
  EXPECT_EQ(Memory[3], 0xEE) << "the fourth byte is untouched";
}

TEST(ValueToDigits, DigitsLeastSignificantFirstAfterAZeroByte) {
  // The values sit at the edges: one and two decimal digits, both sides of 2^32, both sides of
  // 10^18 where a third nine-digit chunk begins, and the largest 64-bit number.
  const std::vector<uint64_t> Values = {0, 9, 10, 4294967295u, 4294967296u, 999999999999999999ull,
                                      1000000000000000000ull, 18446744073709551615ull};
  for (UINT64 Value : Values) {
    CHAR8 Buffer[24];
    __builtin_memset(Buffer, 'q', sizeof(Buffer));
    // The returned pointer is at the last digit stored, which is the most significant. For 10 the
    // buffer holds a zero byte, '0' and '1', and Top is Buffer + 2, so the distance equals the
    // number of digits.
    CHAR8* Top = ValueToDigits(Buffer, Value, 10);
    std::string Decimal = std::to_string(Value);
    ASSERT_EQ(UINTN(Top - Buffer), Decimal.size()) << Value;
    // The zero byte in front ends the number for code that walks down from Top.
    EXPECT_EQ(Buffer[0], '\0');
    EXPECT_EQ(std::string(Buffer + 1, Top + 1), std::string(Decimal.rbegin(), Decimal.rend()));
    EXPECT_EQ(Top[1], 'q') << "nothing stored past the last digit";

    // The buffer still holds the decimal digits. Hex never needs more digits than decimal, so the
    // comparison must stop at the new Top.
    Top = ValueToDigits(Buffer, Value, 16);
    char Hex[24];
    snprintf(Hex, sizeof(Hex), "%llX", static_cast<unsigned long long>(Value));
    std::string Expected(Hex);
    EXPECT_EQ(std::string(Buffer + 1, Top + 1), std::string(Expected.rbegin(), Expected.rend()));
  }
}

// --- against the host's snprintf ----------------------------------------------
//
// The part of the language that printf shares, once mapped: our d is the host's
// d (lld for l), our x and X are the host's X (llX for l: our hex digits are
// always upper case), and our X adds the host's 0 flag (it zero-fills a width).
// Flags - + space 0, widths 1..24 and precisions 0..24 mean the same in both.
// Left out because the languages differ: + and space on hex (we print them, the
// host ignores them), a '.' without a number (our precision stays 1, the host's
// becomes 0), the , flag (the host's grouping flag is ' and follows the locale).

TEST(FormatAgainstHost, AgreesOnTheSharedLanguage) {
  // The fixed seed makes each run produce the same formats and values, so a failure can be
  // repeated.
  std::mt19937_64 Random(20240102);
  const std::vector<uint64_t> Special = {0, 1, 7, 9, 10, 99, 100, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF,
                                       0x100000000, 999999999, 1000000000, 0x7FFFFFFFFFFFFFFF,
                                       0x8000000000000000, 0xFFFFFFFFFFFFFFFF, 10000000000000000000u};
  auto Pick = [&](UINT32 Limit) { return UINT32(Random() % Limit); };
  for (int Round = 0; Round < 30000; ++Round) {
    const char Conversion = "dxX"[Pick(3)];
    const bool Wide64 = Pick(2) == 1;
    std::string Flags;
    for (char Flag : std::string("-+ 0")) {
      // Each flag is drawn with a chance of one in three. Plus and space are dropped for hex,
      // where the two languages differ.
      if (Pick(3) == 0 && !(Conversion != 'd' && (Flag == '+' || Flag == ' '))) Flags += Flag;
    }
    std::string Width = Pick(3) == 0 ? "" : std::to_string(1 + Pick(24));
    std::string Precision = Pick(2) == 0 ? "" : "." + std::to_string(Pick(25));
    // A quarter of the values come from the edge list. The rest are shifted right by 0 to 63 bits,
    // because unshifted random numbers would nearly all have 19 or 20 digits.
    UINT64 Value = Pick(4) == 0 ? Special[Pick(UINT32(Special.size()))]
                                : Random() >> Pick(64);
    // Negating in unsigned arithmetic is defined for all values and gives small negative numbers a
    // fair share.
    if (Pick(2) == 0) Value = 0 - Value;

    std::string Ours = "%" + Flags + Width + Precision + (Wide64 ? "l" : "") + Conversion;
    // Ours "%8X" becomes "%08X" for the host. Where a minus or a precision is present, both sides
    // drop the zero fill, so the added 0 does no harm, and a repeated 0 changes nothing.
    std::string HostFlags = Flags + (Conversion == 'X' ? "0" : "");
    std::string Host = "%" + HostFlags + Width + Precision + (Wide64 ? "ll" : "") +
                       (Conversion == 'd' ? 'd' : 'X');
    char Expected[128];
    // The C type passed must match the length in the format on both sides, hence the separate
    // branches. Without l just the low 32 bits of the value are used.
    if (Wide64) {
      snprintf(Expected, sizeof(Expected), Host.c_str(), static_cast<unsigned long long>(Value));
    } else {
      snprintf(Expected, sizeof(Expected), Host.c_str(), unsigned(Value));
    }

    SCOPED_TRACE("ours \"" + Ours + "\", host \"" + Host + "\", value " + std::to_string(Value));
    char Narrow[128];
    char16_t WideOut[128];
    std::u16string WideFormat = Widen(Ours);
    if (Wide64) {
      FormatNarrow(Narrow, sizeof(Narrow), Ours.c_str(), static_cast<unsigned long long>(Value));
      FormatFlagged(WideOut, 128, FmtOutUcs2 | FmtFormatUcs2, WideFormat.c_str(),
                    static_cast<unsigned long long>(Value));
    } else {
      FormatNarrow(Narrow, sizeof(Narrow), Ours.c_str(), unsigned(Value));
      FormatFlagged(WideOut, 128, FmtOutUcs2 | FmtFormatUcs2, WideFormat.c_str(), unsigned(Value));
    }
    // The same expected text checks both widths, so a fault in one of them is told apart from a
    // fault in the shared number code.
    ASSERT_STREQ(Narrow, Expected);
    ASSERT_EQ(std::u16string(WideOut), Widen(Expected));
  }
}

}  // namespace
}  // namespace rt

// The format engine against glibc's snprintf (8-bit output) and swprintf (wide
// output), stb's stbsp_snprintf and {fmt}'s format_to_n (8-bit and wide, the
// format parsed at run time), on one mix of formats that give the same text in
// each. Every writer gets its format as an argument that the run loop hides
// from the compiler, so that no peer's call is folded into something cheaper
// (a constant "%s" into a copy). After the runs, one line per format with the
// ratios engine time / peer time; under callgrind, the instructions of every
// line and of the parts of a call (the call itself, literal runs, items).
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <fmt/xchar.h>
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include <stb/stb_sprintf.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "print/console_print.h"
#include "print/format.h"
#include "print/status_text.h"
#include "uefi/status.h"

namespace {

using namespace rt;

// The room that TimeWriter, CountOf and TextOf reserve for a writer's output. A Line's Size is
// passed on to the writer unchecked, so it must not exceed this; the longest text here, the
// console line, needs 320 characters and its terminator.
constexpr size_t Room = 400;
constexpr size_t CutSize = 16;  // the cut line keeps its first 15 characters

// A writer formats its format and fixed arguments into a buffer of the given
// size and returns the characters stored.
template <typename Char>
struct Writer {
  // Kept apart from Write instead of written into it, so that TimeWriter and CountOf can pass the
  // pointer through DoNotOptimize before each call.
  const Char* Format;
  // A plain function pointer, so the lambdas in the tables can capture nothing: the values to
  // format stand in their bodies.
  int (*Write)(Char* Buffer, size_t Size, const Char* Format);
};

// One format of the mix in every peer's language.
struct Line {
  // More than a label: it is part of the benchmark's name, and code below picks lines by it.
  // SingleItem, the firmware check, the cut line and the summary's mixed-line figures all compare
  // names, so a renamed line can drop out of them without an error.
  std::string Name;
  // The buffer size given to all seven writers, in characters and with the terminator, not in
  // bytes.
  size_t Size;
  Writer<char> Engine8;
  Writer<char16_t> Engine16;
  Writer<char> Glibc;
  Writer<wchar_t> GlibcWide;
  Writer<char> Stb;
  Writer<char> Fmt;
  Writer<wchar_t> FmtWide;
};

// The order is that of the table columns, 8-bit peers before wide ones, and indexes PeerNames and
// the arrays of times and counts. PeerCount has to stay last, and a new peer also needs a case in
// WithWriter.
enum Peer { Engine8, Glibc, Stb, Fmt, Engine16, GlibcWide, FmtWide, PeerCount };
// In the order of Peer. The names head the columns and end each benchmark's name, so a benchmark
// filter can select by them.
const char* const PeerNames[PeerCount] = {"engine8",  "snprintf", "stb",  "fmt",
                                          "engine16", "swprintf", "fmtw"};

// Gives the 16-bit engine a variadic call like the ones the other writers make, so that a lambda
// can pass its values directly. The argument list goes to FormatEngine by address.
int Ucs2(char16_t* Buffer, size_t Size, const char16_t* Format, ...) {
  va_list Arguments;
  va_start(Arguments, Format);
  UINT32 Count = FormatEngine(Buffer, Size, FmtOutUcs2 | FmtFormatUcs2, Format, &Arguments, nullptr);
  va_end(Arguments);
  return int(Count);
}

// Console print's own formatting step, into its line buffer of 321 characters.
int ConsoleLine(char16_t* Buffer, size_t, const char16_t* Format, ...) {
  // The size parameter has no name because FormatConsoleLine takes none. A line that uses this
  // writer must therefore give a buffer of ConsoleLineSize characters itself, as the console line
  // of the mix does.
  va_list Arguments;
  va_start(Arguments, Format);
  UINT32 Count = FormatConsoleLine(Buffer, Format, &Arguments);
  va_end(Arguments);
  return int(Count);
}

// {fmt} as a user who wants a terminated text in a fixed buffer calls it, the
// format given at run time (fmt's wide functions take it so as they stand).
template <typename Char, typename... Args>
int FmtTo(Char* Buffer, size_t Size, const Char* Format, const Args&... Arguments) {
  // A lambda called on the spot, because the two branches may return different types: only the
  // branch that is compiled for Char decides the type of Result.
  auto Result = [&] {
    if constexpr (sizeof(Char) == 1) {
      // format_to_n writes no terminator, so one character of Size is held back for it. Size must
      // be at least 1, or the subtraction wraps round.
      return fmt::format_to_n(Buffer, Size - 1, fmt::runtime(Format), Arguments...);
    } else {
      return fmt::format_to_n(Buffer, Size - 1, fmt::basic_string_view<Char>(Format), Arguments...);
    }
  }();
  *Result.out = 0;
  // Counts what was stored, not the full length that format_to_n reports in Result.size. With a
  // Size of 16 and a longer text, 15 characters are written, the terminator goes to index 15 and
  // the result is 15.
  return int(Result.out - Buffer);
}

// The same 20 characters in the three character types the writers take. A width of 30 puts 10
// spaces in front of them, and a precision of 8 leaves "twenty c".
const char Text20[] = "twenty characters ok";
const char16_t Wide20[] = u"twenty characters ok";
const wchar_t Host20[] = L"twenty characters ok";
// Used twice in the mixed line: padded on the right to 10 characters, then cut to "alp". The three
// forms must stay the same text, or CheckSameText ends the program.
const char Short[] = "alpha";
const char16_t WideShort[] = u"alpha";
const wchar_t HostShort[] = L"alpha";

// A directory of 320 characters, the most one console print shows.
template <typename Char>
const Char* Directory320() {
  // Built on the first call for each character type and then kept, so a writer's later calls pay
  // only for fetching the pointer. CheckSameText makes that first call before anything is timed.
  static const std::basic_string<Char> Text = [] {
    // 31 characters without the terminator, which is why the loop below takes its index modulo 31;
    // a changed piece needs a changed modulus. The index is the length built so far, so after the
    // four characters of "FS0:" copying starts at Piece[4], and the text begins
    // "FS0:\Tools\Firmware Update 2024\EFI\Tools".
    const char Piece[] = "\\EFI\\Tools\\Firmware Update 2024";
    std::basic_string<Char> Built = {'F', 'S', '0', ':'};
    while (Built.size() < ConsoleLineSize - 1) Built.push_back(Char(Piece[Built.size() % 31]));
    Built.resize(ConsoleLineSize - 1);
    return Built;
  }();
  return Text.c_str();
}

// The firmware line's arguments.
const EFI_STATUS Status = EFI_NOT_FOUND;
// This value, Status and Time are spelled out once more as text in the expected string that
// Registered passes to CheckSameText; change them together.
const EFI_GUID Guid = {0x8BE4DF61, 0x93CA, 0x11D2, {0xAA, 0x0D, 0x00, 0xE0, 0x98, 0x03, 0x2B, 0x8C}};
// Gives "01/02/2024  13:05", month first. Seconds and the fields after them do not appear in the
// text.
const EFI_TIME Time = {2024, 1, 2, 13, 5, 0, 0, 0, 0, 0, 0};
// The peers' nearest form: the status name looked up as a user would, and the
// fields of the GUID and the time one by one.
#define GUID_FIELDS                                                                           \
  unsigned(Guid.Data1), unsigned(Guid.Data2), unsigned(Guid.Data3), unsigned(Guid.Data4[0]), \
      unsigned(Guid.Data4[1]), unsigned(Guid.Data4[2]), unsigned(Guid.Data4[3]),              \
      unsigned(Guid.Data4[4]), unsigned(Guid.Data4[5]), unsigned(Guid.Data4[6]),              \
      unsigned(Guid.Data4[7])
// In the order in which the formats print them, not in the order of EFI_TIME, which starts with
// the year.
#define TIME_FIELDS \
  unsigned(Time.Month), unsigned(Time.Day), unsigned(Time.Year), unsigned(Time.Hour), unsigned(Time.Minute)
// Takes 17 arguments: the status text, the 11 of GUID_FIELDS and the 5 of TIME_FIELDS. The two
// spaces between date and time match the engine's %t. The wide glibc writer spells the format out
// again, since its string item has to be %ls.
#define FIRMWARE_PRINTF "%s %08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X %02u/%02u/%04u  %02u:%02u"
#define FIRMWARE_FMT \
  "{} {:08X}-{:04X}-{:04X}-{:02X}{:02X}-{:02X}{:02X}{:02X}{:02X}{:02X}{:02X} {:02}/{:02}/{:04}  {:02}:{:02}"
// Looks the status up and widens it once, then returns the same pointer. The 8-bit peers call
// FindEfiStatusText in every run, so their figures for the firmware line contain the lookup and
// those of the wide peers do not.
const wchar_t* StatusNameWide() {
  static const std::wstring Name = [] {
    std::wstring Wide;
    // Widening character by character is enough for ASCII text, where each char is one whole
    // character.
    for (const char* Text = FindEfiStatusText(Status); *Text != 0; ++Text) Wide.push_back(wchar_t(*Text));
    return Wide;
  }();
  return Name.c_str();
}

// Six values for the six items, S serving both the padded and the cut string. They give "alpha
// | -4711|00C0FFEE|-1234567890123|alp|   42" and a line end, 53 characters in all.
#define MIXED_ARGS(S) S, -4711, 0xC0FFEEu, INT64_C(-1234567890123), S, 42

// The list is built once and never changed afterwards. That matters because Registered hands out
// pointers to its elements, which the benchmarks use for as long as the program runs.
const std::vector<Line>& Mix() {
  static const std::vector<Line> Lines = [] {
    // The formats of a row differ where the languages do, while the text must not. The engine's %x
    // gives capital digits, so the peers use %X; its \n comes out as \r\n, which the peers write
    // out; its 8-bit output takes a char string with %a. {fmt} aligns strings to the left by
    // default and so needs '>' to pad in front.
    std::vector<Line> Built = {
        {"decimal 32 %12d", Room,
         {"%12d", [](char* B, size_t N, const char* F) { return int(FormatNarrow(B, N, F, -123456789)); }},
         {u"%12d", [](char16_t* B, size_t N, const char16_t* F) { return Ucs2(B, N, F, -123456789); }},
         {"%12d", [](char* B, size_t N, const char* F) { return snprintf(B, N, F, -123456789); }},
         {L"%12d", [](wchar_t* B, size_t N, const wchar_t* F) { return swprintf(B, N, F, -123456789); }},
         {"%12d", [](char* B, size_t N, const char* F) { return stbsp_snprintf(B, int(N), F, -123456789); }},
         {"{:12}", [](char* B, size_t N, const char* F) { return FmtTo(B, N, F, -123456789); }},
         {L"{:12}", [](wchar_t* B, size_t N, const wchar_t* F) { return FmtTo(B, N, F, -123456789); }}},
        {"hex 32 %08x", Room,
         {"%08x", [](char* B, size_t N, const char* F) { return int(FormatNarrow(B, N, F, 0xBEEF12u)); }},
         {u"%08x", [](char16_t* B, size_t N, const char16_t* F) { return Ucs2(B, N, F, 0xBEEF12u); }},
         {"%08X", [](char* B, size_t N, const char* F) { return snprintf(B, N, F, 0xBEEF12u); }},
         {L"%08X", [](wchar_t* B, size_t N, const wchar_t* F) { return swprintf(B, N, F, 0xBEEF12u); }},
         {"%08X", [](char* B, size_t N, const char* F) { return stbsp_snprintf(B, int(N), F, 0xBEEF12u); }},
         {"{:08X}", [](char* B, size_t N, const char* F) { return FmtTo(B, N, F, 0xBEEF12u); }},
         {L"{:08X}", [](wchar_t* B, size_t N, const wchar_t* F) { return FmtTo(B, N, F, 0xBEEF12u); }}},
        {"decimal 64 %22ld", Room,
         {"%22ld",
          [](char* B, size_t N, const char* F) {
            // Sign and 19 digits make 20 characters, so a width of 22 adds two spaces.
            return int(FormatNarrow(B, N, F, INT64_C(-1234567890123456789)));
          }},
         {u"%22ld",
          [](char16_t* B, size_t N, const char16_t* F) { return Ucs2(B, N, F, INT64_C(-1234567890123456789)); }},
         {"%22" PRId64,
          [](char* B, size_t N, const char* F) { return snprintf(B, N, F, INT64_C(-1234567890123456789)); }},
         {L"%22" PRId64,
          [](wchar_t* B, size_t N, const wchar_t* F) {
            return swprintf(B, N, F, INT64_C(-1234567890123456789));
          }},
         {"%22lld",
          [](char* B, size_t N, const char* F) {
            // The cast matches %lld exactly: where int64_t is long, INT64_C alone would give
            // another type than the format names.
            return stbsp_snprintf(B, int(N), F, (long long)INT64_C(-1234567890123456789));
          }},
         {"{:22}", [](char* B, size_t N, const char* F) { return FmtTo(B, N, F, INT64_C(-1234567890123456789)); }},
         {L"{:22}",
          [](wchar_t* B, size_t N, const wchar_t* F) { return FmtTo(B, N, F, INT64_C(-1234567890123456789)); }}},
        {"hex 64 %016lx", Room,
         {"%016lx",
          [](char* B, size_t N, const char* F) {
            // The value has 15 significant digits, so the width of 16 has one zero to fill.
            return int(FormatNarrow(B, N, F, UINT64_C(0x0123456789ABCDEF)));
          }},
         {u"%016lx",
          [](char16_t* B, size_t N, const char16_t* F) { return Ucs2(B, N, F, UINT64_C(0x0123456789ABCDEF)); }},
         {"%016" PRIX64,
          [](char* B, size_t N, const char* F) { return snprintf(B, N, F, UINT64_C(0x0123456789ABCDEF)); }},
         {L"%016" PRIX64,
          [](wchar_t* B, size_t N, const wchar_t* F) {
            return swprintf(B, N, F, UINT64_C(0x0123456789ABCDEF));
          }},
         {"%016llX",
          [](char* B, size_t N, const char* F) {
            return stbsp_snprintf(B, int(N), F, (unsigned long long)0x0123456789ABCDEFull);
          }},
         {"{:016X}", [](char* B, size_t N, const char* F) { return FmtTo(B, N, F, UINT64_C(0x0123456789ABCDEF)); }},
         {L"{:016X}",
          [](wchar_t* B, size_t N, const wchar_t* F) { return FmtTo(B, N, F, UINT64_C(0x0123456789ABCDEF)); }}},
        {"string %30a", Room,
         {"%30a", [](char* B, size_t N, const char* F) { return int(FormatNarrow(B, N, F, Text20)); }},
         {u"%30s", [](char16_t* B, size_t N, const char16_t* F) { return Ucs2(B, N, F, Wide20); }},
         {"%30s", [](char* B, size_t N, const char* F) { return snprintf(B, N, F, Text20); }},
         {L"%30ls", [](wchar_t* B, size_t N, const wchar_t* F) { return swprintf(B, N, F, Host20); }},
         {"%30s", [](char* B, size_t N, const char* F) { return stbsp_snprintf(B, int(N), F, Text20); }},
         {"{:>30}", [](char* B, size_t N, const char* F) { return FmtTo(B, N, F, Text20); }},
         {L"{:>30}", [](wchar_t* B, size_t N, const wchar_t* F) { return FmtTo(B, N, F, Host20); }}},
        {"string cut %.8a", Room,
         {"%.8a", [](char* B, size_t N, const char* F) { return int(FormatNarrow(B, N, F, Text20)); }},
         {u"%.8s", [](char16_t* B, size_t N, const char16_t* F) { return Ucs2(B, N, F, Wide20); }},
         {"%.8s", [](char* B, size_t N, const char* F) { return snprintf(B, N, F, Text20); }},
         {L"%.8ls", [](wchar_t* B, size_t N, const wchar_t* F) { return swprintf(B, N, F, Host20); }},
         {"%.8s", [](char* B, size_t N, const char* F) { return stbsp_snprintf(B, int(N), F, Text20); }},
         {"{:.8}", [](char* B, size_t N, const char* F) { return FmtTo(B, N, F, Text20); }},
         {L"{:.8}", [](wchar_t* B, size_t N, const wchar_t* F) { return FmtTo(B, N, F, Host20); }}},
        {"mixed line", Room,
         {"%-10a|%6d|%08x|%ld|%.3a|%5d\n",
          [](char* B, size_t N, const char* F) { return int(FormatNarrow(B, N, F, MIXED_ARGS(Short))); }},
         {u"%-10s|%6d|%08x|%ld|%.3s|%5d\n",
          [](char16_t* B, size_t N, const char16_t* F) { return Ucs2(B, N, F, MIXED_ARGS(WideShort)); }},
         {"%-10s|%6d|%08X|%" PRId64 "|%.3s|%5d\r\n",
          [](char* B, size_t N, const char* F) { return snprintf(B, N, F, MIXED_ARGS(Short)); }},
         {L"%-10ls|%6d|%08X|%" PRId64 "|%.3ls|%5d\r\n",
          [](wchar_t* B, size_t N, const wchar_t* F) { return swprintf(B, N, F, MIXED_ARGS(HostShort)); }},
         {"%-10s|%6d|%08X|%lld|%.3s|%5d\r\n",
          [](char* B, size_t N, const char* F) {
            // MIXED_ARGS written out by hand, because its 64-bit value has the type of INT64_C and
            // this format asks for long long. The values must stay those of the macro.
            return stbsp_snprintf(B, int(N), F, Short, -4711, 0xC0FFEEu, (long long)-1234567890123, Short, 42);
          }},
         {"{:<10}|{:6}|{:08X}|{}|{:.3}|{:5}\r\n",
          [](char* B, size_t N, const char* F) { return FmtTo(B, N, F, MIXED_ARGS(Short)); }},
         {L"{:<10}|{:6}|{:08X}|{}|{:.3}|{:5}\r\n",
          [](wchar_t* B, size_t N, const wchar_t* F) { return FmtTo(B, N, F, MIXED_ARGS(HostShort)); }}},
        {"firmware %r %g %t", Room,
         {"%r %g %t",
          [](char* B, size_t N, const char* F) { return int(FormatNarrow(B, N, F, Status, &Guid, &Time)); }},
         {u"%r %g %t",
          [](char16_t* B, size_t N, const char16_t* F) { return Ucs2(B, N, F, Status, &Guid, &Time); }},
         {FIRMWARE_PRINTF,
          [](char* B, size_t N, const char* F) {
            // The status lookup is part of this writer's work and is timed with it, as the engine
            // has to find the text for its %r too.
            return snprintf(B, N, F, FindEfiStatusText(Status), GUID_FIELDS, TIME_FIELDS);
          }},
         {L"%ls %08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X %02u/%02u/%04u  %02u:%02u",
          [](wchar_t* B, size_t N, const wchar_t* F) {
            return swprintf(B, N, F, StatusNameWide(), GUID_FIELDS, TIME_FIELDS);
          }},
         {FIRMWARE_PRINTF,
          [](char* B, size_t N, const char* F) {
            return stbsp_snprintf(B, int(N), F, FindEfiStatusText(Status), GUID_FIELDS, TIME_FIELDS);
          }},
         {FIRMWARE_FMT,
          [](char* B, size_t N, const char* F) {
            return FmtTo(B, N, F, FindEfiStatusText(Status), GUID_FIELDS, TIME_FIELDS);
          }},
         {L"" FIRMWARE_FMT,
          [](wchar_t* B, size_t N, const wchar_t* F) {
            return FmtTo(B, N, F, StatusNameWide(), GUID_FIELDS, TIME_FIELDS);
          }}},
        {"console line 320 %s", ConsoleLineSize,
         {"%a", [](char* B, size_t N, const char* F) { return int(FormatNarrow(B, N, F, Directory320<char>())); }},
         {u"%s",
          [](char16_t* B, size_t N, const char16_t* F) { return ConsoleLine(B, N, F, Directory320<char16_t>()); }},
         {"%s", [](char* B, size_t N, const char* F) { return snprintf(B, N, F, Directory320<char>()); }},
         {L"%ls",
          [](wchar_t* B, size_t N, const wchar_t* F) { return swprintf(B, N, F, Directory320<wchar_t>()); }},
         {"%s",
          [](char* B, size_t N, const char* F) { return stbsp_snprintf(B, int(N), F, Directory320<char>()); }},
         {"{}", [](char* B, size_t N, const char* F) { return FmtTo(B, N, F, Directory320<char>()); }},
         {L"{}", [](wchar_t* B, size_t N, const wchar_t* F) { return FmtTo(B, N, F, Directory320<wchar_t>()); }}},
    };
    // The cut line: the mixed line's writers into the small buffer.
    for (const Line& Entry : std::vector<Line>(Built)) {
      // The loop walks a copy, since the insert below would invalidate references into Built. The
      // name is compared whole, so no other line that merely starts alike is taken.
      if (Entry.Name != "mixed line") continue;
      Line Cut = Entry;
      Cut.Name = "mixed line cut to 15";
      // Everything but the name and this size stays that of the mixed line. The text that fits is
      // "alpha     | -47", 15 characters.
      Cut.Size = CutSize;
      // Position 7 is directly behind the mixed line, which is the seventh entry at index 6. A
      // line added above it shifts that; only the order of the rows depends on it.
      Built.insert(Built.begin() + 7, Cut);
    }
    return Built;
  }();
  return Lines;
}

// The parts of a call, counted under callgrind only: the call itself (an empty
// format), literal runs, and items of each family, each in two lengths, so
// that the fixed and the per-character or per-item parts can be told apart.
const std::vector<Line>& Anatomy() {
  // The order is a contract with PrintCounts, whose formulas pick these lines by index: 0 the
  // empty format, 1 and 2 the literals, 3 and 4 the %d lines, 5 and 6 the strings. A line inserted
  // in between would change what every later formula computes.
  static const std::vector<Line> Lines = {
      {"empty format", Room,
       {"", [](char* B, size_t N, const char* F) { return int(FormatNarrow(B, N, F)); }},
       {u"", [](char16_t* B, size_t N, const char16_t* F) { return Ucs2(B, N, F); }},
       {"", [](char* B, size_t N, const char* F) { return snprintf(B, N, F); }},
       {L"", [](wchar_t* B, size_t N, const wchar_t* F) { return swprintf(B, N, F); }},
       {"", [](char* B, size_t N, const char* F) { return stbsp_snprintf(B, int(N), F); }},
       {"", [](char* B, size_t N, const char* F) { return FmtTo(B, N, F); }},
       {L"", [](wchar_t* B, size_t N, const wchar_t* F) { return FmtTo(B, N, F); }}},
      {"literal 1", Room,
       {"x", [](char* B, size_t N, const char* F) { return int(FormatNarrow(B, N, F)); }},
       {u"x", [](char16_t* B, size_t N, const char16_t* F) { return Ucs2(B, N, F); }},
       {"x", [](char* B, size_t N, const char* F) { return snprintf(B, N, F); }},
       {L"x", [](wchar_t* B, size_t N, const wchar_t* F) { return swprintf(B, N, F); }},
       {"x", [](char* B, size_t N, const char* F) { return stbsp_snprintf(B, int(N), F); }},
       {"x", [](char* B, size_t N, const char* F) { return FmtTo(B, N, F); }},
       {L"x", [](wchar_t* B, size_t N, const wchar_t* F) { return FmtTo(B, N, F); }}},
#define LITERAL_101 \
  "a literal run of one hundred and one characters, which the engine copies as it stands to the output."
      {"literal 101", Room,
       {LITERAL_101, [](char* B, size_t N, const char* F) { return int(FormatNarrow(B, N, F)); }},
       {u"" LITERAL_101, [](char16_t* B, size_t N, const char16_t* F) { return Ucs2(B, N, F); }},
       {LITERAL_101, [](char* B, size_t N, const char* F) { return snprintf(B, N, F); }},
       {L"" LITERAL_101, [](wchar_t* B, size_t N, const wchar_t* F) { return swprintf(B, N, F); }},
       {LITERAL_101, [](char* B, size_t N, const char* F) { return stbsp_snprintf(B, int(N), F); }},
       {LITERAL_101, [](char* B, size_t N, const char* F) { return FmtTo(B, N, F); }},
       {L"" LITERAL_101, [](wchar_t* B, size_t N, const wchar_t* F) { return FmtTo(B, N, F); }}},
      {"one %d", Room,
       {"%d", [](char* B, size_t N, const char* F) { return int(FormatNarrow(B, N, F, 7)); }},
       {u"%d", [](char16_t* B, size_t N, const char16_t* F) { return Ucs2(B, N, F, 7); }},
       {"%d", [](char* B, size_t N, const char* F) { return snprintf(B, N, F, 7); }},
       {L"%d", [](wchar_t* B, size_t N, const wchar_t* F) { return swprintf(B, N, F, 7); }},
       {"%d", [](char* B, size_t N, const char* F) { return stbsp_snprintf(B, int(N), F, 7); }},
       {"{}", [](char* B, size_t N, const char* F) { return FmtTo(B, N, F, 7); }},
       {L"{}", [](wchar_t* B, size_t N, const wchar_t* F) { return FmtTo(B, N, F, 7); }}},
      {"five %d", Room,
       {"%d%d%d%d%d", [](char* B, size_t N, const char* F) { return int(FormatNarrow(B, N, F, 7, 7, 7, 7, 7)); }},
       {u"%d%d%d%d%d", [](char16_t* B, size_t N, const char16_t* F) { return Ucs2(B, N, F, 7, 7, 7, 7, 7); }},
       {"%d%d%d%d%d", [](char* B, size_t N, const char* F) { return snprintf(B, N, F, 7, 7, 7, 7, 7); }},
       {L"%d%d%d%d%d", [](wchar_t* B, size_t N, const wchar_t* F) { return swprintf(B, N, F, 7, 7, 7, 7, 7); }},
       {"%d%d%d%d%d",
        [](char* B, size_t N, const char* F) { return stbsp_snprintf(B, int(N), F, 7, 7, 7, 7, 7); }},
       {"{}{}{}{}{}", [](char* B, size_t N, const char* F) { return FmtTo(B, N, F, 7, 7, 7, 7, 7); }},
       {L"{}{}{}{}{}", [](wchar_t* B, size_t N, const wchar_t* F) { return FmtTo(B, N, F, 7, 7, 7, 7, 7); }}},
      {"string 1", Room,
       {"%a", [](char* B, size_t N, const char* F) { return int(FormatNarrow(B, N, F, "x")); }},
       {u"%s", [](char16_t* B, size_t N, const char16_t* F) { return Ucs2(B, N, F, u"x"); }},
       {"%s", [](char* B, size_t N, const char* F) { return snprintf(B, N, F, "x"); }},
       {L"%ls", [](wchar_t* B, size_t N, const wchar_t* F) { return swprintf(B, N, F, L"x"); }},
       {"%s", [](char* B, size_t N, const char* F) { return stbsp_snprintf(B, int(N), F, "x"); }},
       {"{}", [](char* B, size_t N, const char* F) { return FmtTo(B, N, F, "x"); }},
       {L"{}", [](wchar_t* B, size_t N, const wchar_t* F) { return FmtTo(B, N, F, L"x"); }}},
      {"string 101", Room,
       {"%a", [](char* B, size_t N, const char* F) { return int(FormatNarrow(B, N, F, LITERAL_101)); }},
       {u"%s", [](char16_t* B, size_t N, const char16_t* F) { return Ucs2(B, N, F, u"" LITERAL_101); }},
       {"%s", [](char* B, size_t N, const char* F) { return snprintf(B, N, F, LITERAL_101); }},
       {L"%ls", [](wchar_t* B, size_t N, const wchar_t* F) { return swprintf(B, N, F, L"" LITERAL_101); }},
       {"%s", [](char* B, size_t N, const char* F) { return stbsp_snprintf(B, int(N), F, LITERAL_101); }},
       {"{}", [](char* B, size_t N, const char* F) { return FmtTo(B, N, F, LITERAL_101); }},
       {L"{}", [](wchar_t* B, size_t N, const wchar_t* F) { return FmtTo(B, N, F, L"" LITERAL_101); }}},
  };
  return Lines;
}

// Lets texts of different character types be compared as one. Each character is cut down to a
// char, which loses nothing for the ASCII texts used here; Text must be terminated.
template <typename Char>
std::string Narrowed(const Char* Text) {
  std::string Result;
  for (; *Text != 0; ++Text) Result.push_back(char(*Text));
  return Result;
}

// Each writer runs once into a buffer with guard bytes behind its size. The
// text it stored, narrowed, and the count it returned.
template <typename Char>
std::string TextOf(const Writer<Char>& W, size_t Size, int* Count) {
  // The 8 extra characters are there for lines whose Size is Room itself; a smaller Size leaves
  // more of them, 392 for the cut line.
  Char Buffer[Room + 8];
  std::fill(Buffer, Buffer + Room + 8, Char('#'));
  *Count = W.Write(Buffer, Size, W.Format);
  // Anything but '#' at or after Size means that the writer went past its buffer. The message is
  // returned in place of the text, so it surfaces in CheckSameText as a text that differs.
  for (size_t Index = Size; Index < Room + 8; ++Index) {
    if (Buffer[Index] != Char('#')) return "(stored past its buffer)";
  }
  return Narrowed(Buffer);
}

// Every peer must give the engine's text, or the comparison means nothing; the
// firmware line must give the text its items stand for. glibc's swprintf fails
// a cut output with -1 and leaves no text to compare.
void CheckSameText(const Line& Entry, const char* Expected) {
  int Count = 0;
  const std::string Ours = TextOf(Entry.Engine8, Entry.Size, &Count);
  // Without an expected text, agreement between the engine and its peers is the whole test.
  bool Same = Expected == nullptr || Ours == Expected;
  // Has to come before the calls below, which store the peers' counts in the same variable. It
  // holds the engine to returning the characters stored, without the terminator, also when the
  // output is cut.
  if (size_t(Count) != Ours.size()) Same = false;
  std::vector<std::pair<const char*, std::string>> Texts = {
      {"engine16", TextOf(Entry.Engine16, Entry.Size, &Count)},
      {"snprintf", TextOf(Entry.Glibc, Entry.Size, &Count)},
      {"stb", TextOf(Entry.Stb, Entry.Size, &Count)},
      {"fmt", TextOf(Entry.Fmt, Entry.Size, &Count)},
      {"fmtw", TextOf(Entry.FmtWide, Entry.Size, &Count)},
  };
  // Leaves out the cut line, whose Size is CutSize. Its swprintf writer is not compared there but
  // is still timed, so that column shows the time of a call that fails.
  if (Entry.Size == Room || Entry.Size == ConsoleLineSize) {
    Texts.push_back({"swprintf", TextOf(Entry.GlibcWide, Entry.Size, &Count)});
  }
  for (const auto& [Peer, Text] : Texts) {
    if (Text != Ours) {
      fprintf(stderr, "%s: %s gives \"%s\", the engine \"%s\"\n", Entry.Name.c_str(), Peer, Text.c_str(),
              Ours.c_str());
      // The loop goes on after a mismatch, so that one run names every peer that differs on this
      // line.
      Same = false;
    }
  }
  if (!Same) {
    fprintf(stderr, "%s: the texts differ (engine: \"%s\", count %d)\n", Entry.Name.c_str(), Ours.c_str(), Count);
    // Reached from the initialiser of Registered, thus before main: with differing texts neither a
    // timing nor an instruction count starts.
    exit(1);
  }
}

template <typename Char>
void TimeWriter(benchmark::State& State, const Writer<Char>& W, size_t Size) {
  Char Buffer[Room];
  for (auto _ : State) {
    // Loaded anew in each iteration, because DoNotOptimize lets the compiler assume that the
    // variable it is given was changed.
    const Char* Format = W.Format;
    benchmark::DoNotOptimize(Format);  // never a constant format to the peer
    benchmark::DoNotOptimize(W.Write(Buffer, Size, Format));
    // Makes the compiler treat the characters in Buffer as read, so that the stores of a writer it
    // can see into are not dropped.
    benchmark::ClobberMemory();
  }
}

// Runs Work with the writer of Peer, whatever its character type.
template <typename Work>
auto WithWriter(const Line& Entry, int Which, Work&& Run) {
  // Run is a generic lambda, instantiated once per character type. All cases must give the same
  // return type, since the function deduces a single one: void when timing, double when counting.
  switch (Which) {
    case Engine8: return Run(Entry.Engine8);
    case Glibc: return Run(Entry.Glibc);
    case Stb: return Run(Entry.Stb);
    case Fmt: return Run(Entry.Fmt);
    case Engine16: return Run(Entry.Engine16);
    case GlibcWide: return Run(Entry.GlibcWide);
    // FmtWide, and also any value without a case of its own: a peer added to the enum but not here
    // would silently be measured as FmtWide.
    default: return Run(Entry.FmtWide);
  }
}

void Run(benchmark::State& State, const Line* Entry, int Which) {
  WithWriter(*Entry, Which, [&](const auto& W) { TimeWriter(State, W, Entry->Size); });
}

// The key that joins registration and summary, for example "format/hex 32 %08x/engine8".
// PrintRatios finds a time only if the benchmark library reports exactly this name, so options
// that append to the name, such as a fixed repetition count, would leave the table empty.
std::string BenchName(const Line& Entry, int Which) { return "format/" + Entry.Name + "/" + PeerNames[Which]; }

// Runs during static initialisation, so the benchmarks are known before main starts the library.
// It runs under --instructions too, which means that the counted lines have had their texts
// checked as well.
const bool Registered = [] {
  for (const Line& Entry : Mix()) {
    // rfind with position 0 can match only at the start, which makes this a test for a prefix.
    const bool Firmware = Entry.Name.rfind("firmware", 0) == 0;
    CheckSameText(Entry, Firmware ? "Not Found 8BE4DF61-93CA-11D2-AA0D-00E098032B8C 01/02/2024  13:05" : nullptr);
    for (int Which = 0; Which < PeerCount; ++Which) {
      // Entry refers into the static list of Mix, so its address remains valid until the benchmark
      // runs.
      benchmark::RegisterBenchmark(BenchName(Entry, Which).c_str(), Run, &Entry, Which)
          ->Unit(benchmark::kNanosecond);
    }
  }
  // These lines are checked but not registered: they are counted under callgrind and never timed.
  for (const Line& Entry : Anatomy()) CheckSameText(Entry, nullptr);
  return true;
}();

// The items of each line of the mix that holds one item, and of the mixed line.
constexpr int MixedItems = 6;
bool SingleItem(const Line& Entry) {
  // True for the first six lines of the mix, the two string lines included. The mixed, firmware
  // and console lines start with other words and stay out of the single-item mean.
  return Entry.Name.rfind("decimal", 0) == 0 || Entry.Name.rfind("hex", 0) == 0 ||
         Entry.Name.rfind("string", 0) == 0;
}

// The ratio columns: the engine's time over a peer's, and the goal each has
// (0 where none is set); a figure above its goal is marked with '*'.
constexpr int RatioColumns = 6;
// In the order of the Ratios array in PrintRatios. The 16-bit engine is set against stb's 8-bit
// output, as stb has no wide writer here.
constexpr const char* RatioNames[RatioColumns] = {"e8/glibc", "e8/stb", "e8/fmt", "e16/wide", "e16/stb", "e16/fmtw"};
constexpr int RatioWidths[RatioColumns] = {8, 6, 6, 8, 6, 6};
// The note under the table prints entries 0 and 2 as the goals for both character sizes, so
// entries 3 and 5 have to equal them.
constexpr double RatioGoals[RatioColumns] = {0.50, 0, 0.75, 0.50, 0, 0.75};

void PrintRatioRow(const double* Ratios) {
  for (int Index = 0; Index < RatioColumns; ++Index) {
    // Compares the unrounded ratio: 0.504 against a goal of 0.50 prints as "0.50*".
    const bool Missed = RatioGoals[Index] > 0 && Ratios[Index] > RatioGoals[Index];
    // The bar stands before columns 0 and 3 and so separates the 8-bit ratios from the 16-bit
    // ones. The last character is a star or a space, which keeps the columns in line.
    printf("%s %*.2f%c", Index % 3 == 0 ? " |" : "", RatioWidths[Index], Ratios[Index], Missed ? '*' : ' ');
  }
  printf("\n");
}

void PrintRatios(const bench::Times& Results) {
  // 0 stands for a benchmark that did not run, for instance because a filter left it out; the code
  // below relies on that.
  auto Time = [&](const Line& Entry, int Which) {
    auto Found = Results.find(BenchName(Entry, Which));
    return Found == Results.end() ? 0.0 : Found->second;
  };
  // Looks at the 8-bit engine alone, so a filter that excludes it suppresses the whole table even
  // when peers were timed.
  if (std::none_of(Mix().begin(), Mix().end(), [&](const Line& Entry) { return Time(Entry, Engine8) != 0; })) {
    return;  // every line filtered out
  }
  printf("\nFormat engine: ns per line (best of the repetitions), and engine time / peer time\n");
  printf("%-21s", "format");
  for (const char* Name : PeerNames) printf(" %8s", Name);
  for (int Index = 0; Index < RatioColumns; ++Index) {
    printf("%s %*s ", Index % 3 == 0 ? " |" : "", RatioWidths[Index], RatioNames[Index]);
  }
  printf("\n");
  double Worst[RatioColumns] = {};
  // In each pair, index 0 is the 8-bit engine and index 1 the 16-bit one.
  double MixedPerItem[2] = {}, SinglesSum[2] = {}, Cut[2] = {}, Uncut[2] = {};
  int Singles = 0;
  for (const Line& Entry : Mix()) {
    double T[PeerCount];
    bool Complete = true;
    for (int Which = 0; Which < PeerCount; ++Which) {
      T[Which] = Time(Entry, Which);
      // One missing peer drops the whole line, from the worst ratios and the means too. This also
      // keeps zeros out of the divisions below.
      if (T[Which] == 0) Complete = false;
    }
    if (!Complete) continue;  // filtered out
    printf("%-21s", Entry.Name.c_str());
    for (double Value : T) printf(" %8.1f", Value);
    // The order must follow RatioNames, RatioWidths and RatioGoals, which are read with the same
    // index.
    const double Ratios[RatioColumns] = {T[Engine8] / T[Glibc],      T[Engine8] / T[Stb],      T[Engine8] / T[Fmt],
                              T[Engine16] / T[GlibcWide], T[Engine16] / T[Stb], T[Engine16] / T[FmtWide]};
    PrintRatioRow(Ratios);
    for (int Index = 0; Index < RatioColumns; ++Index) Worst[Index] = std::max(Worst[Index], Ratios[Index]);
    if (SingleItem(Entry)) {
      SinglesSum[0] += T[Engine8];
      SinglesSum[1] += T[Engine16];
      ++Singles;
    }
    if (Entry.Name == "mixed line") {
      MixedPerItem[0] = T[Engine8] / MixedItems;
      MixedPerItem[1] = T[Engine16] / MixedItems;
      Uncut[0] = T[Engine8];
      Uncut[1] = T[Engine16];
    }
    if (Entry.Name == "mixed line cut to 15") {
      Cut[0] = T[Engine8];
      Cut[1] = T[Engine16];
    }
  }
  // Blank space under the time columns: each is a space and 8 characters wide, so seven take 63,
  // of which the space in the format itself supplies one.
  printf("%-21s %*s", "worst ratio", 9 * PeerCount - 1, "");
  PrintRatioRow(Worst);
  printf("(* misses its goal: engine / glibc at most %.2f, engine / {fmt} at most %.2f, in 8-bit and UCS-2)\n",
         RatioGoals[0], RatioGoals[2]);
  // Either part may have been filtered out; the test keeps both divisions below from dividing by
  // zero.
  if (Singles > 0 && Uncut[0] > 0) {
    printf("mixed line per item: %.1f / %.1f ns (8-bit / UCS-2); single-item lines' mean %.1f / %.1f ns\n",
           MixedPerItem[0], MixedPerItem[1], SinglesSum[0] / Singles, SinglesSum[1] / Singles);
    printf("mixed line cut to 15 / uncut: %.2f / %.2f (8-bit / UCS-2)\n", Cut[0] / Uncut[0], Cut[1] / Uncut[1]);
  }
}

// The constant exists for the call that initialises it, which registers PrintRatios before main
// runs the summaries.
const bool SummaryAdded = bench::AddSummary(PrintRatios);

// Instructions of one line for one peer, the call through its writer included.
double CountOf(const Line& Entry, int Which) {
  return WithWriter(Entry, Which, [&](const auto& W) {
    using Char = std::remove_const_t<std::remove_pointer_t<decltype(W.Format)>>;
    // One buffer serves all runs of the lambda below, so its setup lies outside the counted
    // stretches.
    Char Buffer[Room];
    return bench::Instructions([&] {
      // The same steps as in TimeWriter, so that the call counted is the call timed; the few
      // instructions of the loop and of hiding the format are in every peer's figure alike.
      const Char* Format = W.Format;
      benchmark::DoNotOptimize(Format);
      benchmark::DoNotOptimize(W.Write(Buffer, Entry.Size, Format));
    });
  });
}

// Prints two tables, the count of each line and then the parts derived from the anatomy lines. The
// counts come from callgrind dumps, so it works only under callgrind; main calls it for
// --instructions alone.
void PrintCounts() {
  printf("\nFormat engine: instructions per line\n%-21s", "format");
  for (const char* Name : PeerNames) printf(" %8s", Name);
  printf("\n");
  for (const std::vector<Line>* Lines : {&Mix(), &Anatomy()}) {
    for (const Line& Entry : *Lines) {
      printf("%-21s", Entry.Name.c_str());
      for (int Which = 0; Which < PeerCount; ++Which) printf(" %8.0f", CountOf(Entry, Which));
      printf("\n");
    }
  }
  // Where a call's instructions go, from the anatomy lines.
  const std::vector<Line>& A = Anatomy();
  struct Part {
    const char* Name;
    // Receives one peer's row of counts, indexed like the lines of Anatomy.
    double (*Of)(const double* Counts);
  };
  // Each formula isolates a part by subtraction. Five %d less one %d leaves four items, so counts
  // of 90 and 250 give 40 per item. What a run or a string costs in itself is the short line less
  // the empty call and less the share of its one character.
  const Part Parts[] = {
      {"per call (empty)", [](const double* C) { return C[0]; }},
      {"per literal run", [](const double* C) { return C[1] - C[0] - (C[2] - C[1]) / 100; }},
      {"per literal char", [](const double* C) { return (C[2] - C[1]) / 100; }},
      {"per %d item", [](const double* C) { return (C[4] - C[3]) / 4; }},
      {"per string item", [](const double* C) { return C[5] - C[0] - (C[6] - C[5]) / 100; }},
      {"per string char", [](const double* C) { return (C[6] - C[5]) / 100; }},
  };
  // The 7 is the number of lines in Anatomy. The loop below runs to A.size(), so an added line
  // needs a larger array here or its count is stored past the row.
  double Counts[PeerCount][7];
  for (int Which = 0; Which < PeerCount; ++Which) {
    // Counts the anatomy lines a second time, as the table above keeps none of its figures.
    for (size_t Index = 0; Index < A.size(); ++Index) Counts[Which][Index] = CountOf(A[Index], Which);
  }
  printf("\nFormat engine: where the instructions of a call go\n%-21s", "part");
  for (const char* Name : PeerNames) printf(" %8s", Name);
  printf("\n");
  for (const Part& P : Parts) {
    printf("%-21s", P.Name);
    // One decimal, unlike the whole numbers above, because the cost of a single character can be a
    // fraction of an instruction.
    for (int Which = 0; Which < PeerCount; ++Which) printf(" %8.1f", P.Of(Counts[Which]));
    printf("\n");
  }
}

// Registers PrintCounts before main, which looks through the counters only when --instructions is
// given.
const bool CounterAdded = bench::AddCounter(PrintCounts);

}  // namespace

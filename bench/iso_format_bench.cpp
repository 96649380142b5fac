// The ISO C formatter (rt::snprintf) against glibc's snprintf and {fmt}'s
// format_to_n on the integer, string and mixed lines of the engine's mix and
// on doubles, with {fmt}'s shortest round-trip output beside them; strtod
// against glibc's on 17-digit and short decimal strings. Every writer's text
// is checked against glibc's before the runs; after them, one line per case
// with the ratios rt time / peer time.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "libc/stdio/snprintf.h"
#include "libc/stdlib/strtod.h"

namespace {

// The longest text a double line writes is %f on Spread's largest value, just under 2e300: 301
// digits, the point and six decimals make 308 characters, 309 with the null.
constexpr size_t Room = 400;

// The values a line formats, one per call in turn: a spread of magnitudes
// keeps one value's digits from being the whole measure.
struct Values {
  std::vector<double> Doubles;
  std::vector<std::string> Texts;  // for strtod
};

const std::string& Directory320() {
  static const std::string Text = [] {
    std::string Built;
    const char Piece[] = "\\EFI\\Tools\\Subfolder\\Deeper\\x";
    while (Built.size() < 320) Built += Piece[Built.size() % 31];
    return Built;
  }();
  return Text;
}

// These values index Line::Write and PeerNames, so both macros below list their writers in this
// order. A new peer goes before PeerCount and needs a name and a writer in each macro.
enum Peer { Rt, Glibc, FmtPeer, FmtShortest, PeerCount };
const char* const PeerNames[PeerCount] = {"rt", "snprintf", "fmt", "fmt {}"};

// One line: the same text from each peer (FmtShortest only for doubles).
struct Line {
  std::string Name;
  int (*Write[PeerCount])(char* Buffer, size_t Size, size_t Index);
};

// Gives {fmt} the shape of snprintf so that it fits in Line::Write. Size must be at least 1, since
// Size - 1 would wrap at 0. On truncation it returns the length written, where snprintf returns
// the length the full text would have had.
template <typename... A>
int Fmt(char* Buffer, size_t Size, fmt::string_view Format, const A&... Arguments) {
  // One byte is held back because format_to_n writes no terminator; Result.out then points at most
  // at the last byte of Buffer. fmt::runtime is needed because the format is not a compile-time
  // constant here.
  auto Result = fmt::format_to_n(Buffer, Size - 1, fmt::runtime(Format), Arguments...);
  *Result.out = 0;
  return int(Result.out - Buffer);
}

// The values of the double lines: 1e-300 to 1e300, and prices.
const std::vector<double>& Spread() {
  // Built once from a fixed seed, so each peer formats the same 256 values; the callers' index
  // modulo 256 relies on that size.
  static const std::vector<double> Values = [] {
    std::vector<double> Built;
    std::mt19937_64 Random(300);
    for (int Index = 0; Index < 256; ++Index) {
      // The exponent moves in steps of 0.006 from -300 to just below 300, and the factor runs from
      // 1 to 1.999. A first draw of 50000 gives exponent 0, so a value from 1 to 1.999. No value
      // is zero, negative or infinite.
      Built.push_back(std::pow(10.0, -300 + 600.0 * double(Random() % 100000) / 100000) *
                      (1 + double(Random() % 1000) / 1000));
    }
    return Built;
  }();
  return Values;
}

const std::vector<double>& Prices() {
  static const std::vector<double> Values = [] {
    std::vector<double> Built;
    std::mt19937_64 Random(3);
    // Whole thousandths from 0 to 9999.999: a draw of 1234567 becomes 1234.567, which %.3f prints
    // back digit for digit.
    for (int Index = 0; Index < 256; ++Index) Built.push_back(double(Random() % 10000000) / 1000);
    return Built;
  }();
  return Values;
}

// The format, hidden from the compiler so that no call is folded.
template <typename T>
T Hidden(T Value) {
  // A literal passed by value arrives as a const char*, and after this line the optimizer can
  // assume nothing about it. For {fmt} that means the format's length is also measured at run
  // time, inside the timed call.
  benchmark::DoNotOptimize(Value);
  return Value;
}

// The three expressions are pasted into lambdas and must use the names B and N for the buffer and
// its size. The lambdas capture nothing, which lets them convert to the plain function pointers of
// Write. The last writer is null: no shortest form here.
#define RT_LINE(Name, Rt, Glibc, Fmt) \
  Line { Name, { [](char* B, size_t N, size_t I) { (void)I; return Rt; }, [](char* B, size_t N, size_t I) { (void)I; return Glibc; }, [](char* B, size_t N, size_t I) { (void)I; return Fmt; }, nullptr } }
#define RT_DOUBLE_LINE(Name, Values, Spec, FmtSpec) \
  Line { Name, { [](char* B, size_t N, size_t I) { return rt::snprintf(B, N, Hidden(Spec), Values()[I % 256]); }, \
                 [](char* B, size_t N, size_t I) { return snprintf(B, N, Hidden(Spec), Values()[I % 256]); }, \
                 [](char* B, size_t N, size_t I) { return Fmt(B, N, Hidden(FmtSpec), Values()[I % 256]); }, \
                 [](char* B, size_t N, size_t I) { return Fmt(B, N, Hidden("{}"), Values()[I % 256]); } } }

// The benchmarks keep pointers to these elements, so the vector must live through the runs and
// never change after it is built.
const std::vector<Line>& Lines() {
  // {fmt} aligns numbers right but strings left by default, so %12d is {:12} while %30s has to be
  // {:>30}. Each pair of formats must give identical text or CheckSameText stops the program.
  static const std::vector<Line> Built = {
      RT_LINE("decimal %12d", rt::snprintf(B, N, Hidden("%12d"), -123456789),
              snprintf(B, N, Hidden("%12d"), -123456789), Fmt(B, N, Hidden("{:12}"), -123456789)),
      RT_LINE("hex 32 %08X", rt::snprintf(B, N, Hidden("%08X"), 0xBEEF12u),
              snprintf(B, N, Hidden("%08X"), 0xBEEF12u), Fmt(B, N, Hidden("{:08X}"), 0xBEEF12u)),
      RT_LINE("decimal 64 %22lld", rt::snprintf(B, N, Hidden("%22lld"), -1234567890123456789LL),
              snprintf(B, N, Hidden("%22lld"), -1234567890123456789LL),
              Fmt(B, N, Hidden("{:22}"), -1234567890123456789LL)),
      RT_LINE("hex 64 %016llX", rt::snprintf(B, N, Hidden("%016llX"), 0xFEDCBA9876543210ULL),
              snprintf(B, N, Hidden("%016llX"), 0xFEDCBA9876543210ULL),
              Fmt(B, N, Hidden("{:016X}"), 0xFEDCBA9876543210ULL)),
      RT_LINE("string %30s", rt::snprintf(B, N, Hidden("%30s"), "a text of twenty ch."),
              snprintf(B, N, Hidden("%30s"), "a text of twenty ch."),
              Fmt(B, N, Hidden("{:>30}"), "a text of twenty ch.")),
      RT_LINE("string %.8s", rt::snprintf(B, N, Hidden("%.8s"), "a text of twenty ch."),
              snprintf(B, N, Hidden("%.8s"), "a text of twenty ch."),
              Fmt(B, N, Hidden("{:.8}"), "a text of twenty ch.")),
      RT_LINE("string 320", rt::snprintf(B, N, Hidden("%s"), Directory320().c_str()),
              snprintf(B, N, Hidden("%s"), Directory320().c_str()),
              Fmt(B, N, Hidden("{}"), Directory320().c_str())),
      RT_LINE("mixed line",
              rt::snprintf(B, N, Hidden("%-10s|%6d|%08X|%lld|%.3s|%5d\r\n"), "name", 42, 0xBEEFu, -77LL, "abcdef", 7),
              snprintf(B, N, Hidden("%-10s|%6d|%08X|%lld|%.3s|%5d\r\n"), "name", 42, 0xBEEFu, -77LL, "abcdef", 7),
              Fmt(B, N, Hidden("{:<10}|{:6}|{:08X}|{}|{:.3}|{:5}\r\n"), "name", 42, 0xBEEFu, -77LL, "abcdef", 7)),
      RT_DOUBLE_LINE("double %.17g", Spread, "%.17g", "{:.17g}"),
      RT_DOUBLE_LINE("double %g", Spread, "%g", "{:g}"),
      RT_DOUBLE_LINE("double %f", Spread, "%f", "{:f}"),
      RT_DOUBLE_LINE("double %e", Spread, "%e", "{:e}"),
      RT_DOUBLE_LINE("price %.3f", Prices, "%.3f", "{:.3f}"),
  };
  return Built;
}

// rt and {fmt} must write glibc's text (fmt's shortest form is another text).
void CheckSameText(const Line& Entry) {
  // One pass over the 256 table values; the lines with fixed arguments just repeat the same check.
  for (size_t Index = 0; Index < 256; ++Index) {
    char Theirs[Room], Mine[Room], Peer[Room];
    Entry.Write[Glibc](Theirs, Room, Index);
    Entry.Write[Rt](Mine, Room, Index);
    Entry.Write[FmtPeer](Peer, Room, Index);
    // Only the text is compared; the returned lengths are not.
    if (strcmp(Mine, Theirs) != 0 || strcmp(Peer, Theirs) != 0) {
      fprintf(stderr, "%s: rt \"%s\", fmt \"%s\", glibc \"%s\"\n", Entry.Name.c_str(), Mine, Peer, Theirs);
      exit(1);
    }
  }
}

// Entry must outlive the run. Each writer is called through a pointer, so the peers bear the same
// call overhead.
void TimeLine(benchmark::State& State, const Line* Entry, int Which) {
  char Buffer[Room];
  size_t Index = 0;
  for (auto _ : State) {
    // Using the result and clobbering memory keeps the compiler from dropping the call or the
    // writes to Buffer.
    benchmark::DoNotOptimize(Entry->Write[Which](Buffer, Room, Index++));
    benchmark::ClobberMemory();
  }
}

// Registration and PrintRatios both build the key here, for example "iso/price %.3f/snprintf", so
// a result is found only while the two agree.
std::string BenchName(const std::string& Line, int Which) { return "iso/" + Line + "/" + PeerNames[Which]; }

// strtod: 17-digit strings (what %.17g writes) and short ones.
const std::vector<std::string>& DecimalTexts(bool Long) {
  static const std::vector<std::string> Built[2] = {
      [] {
        std::vector<std::string> Short;
        std::mt19937_64 Random(17);
        char Text[64];
        for (int Index = 0; Index < 256; ++Index) {
          // Zero to three decimals of a value from 0 to 999.99: a draw of 12345 with three
          // decimals gives "123.450", with none "123".
          snprintf(Text, sizeof Text, "%.*f", int(Random() % 4), double(Random() % 100000) / 100);
          Short.push_back(Text);
        }
        return Short;
      }(),
      [] {
        std::vector<std::string> Full;
        char Text[64];
        for (double Value : Spread()) {
          snprintf(Text, sizeof Text, "%.17g", Value);
          Full.push_back(Text);
        }
        return Full;
      }()};
  return Built[Long ? 1 : 0];
}

void TimeStrtod(benchmark::State& State, bool Long, bool Ours) {
  // Fetched before the loop so that building the table is not timed.
  const std::vector<std::string>& Texts = DecimalTexts(Long);
  size_t Index = 0;
  for (auto _ : State) {
    const char* Text = Texts[Index++ % 256].c_str();
    benchmark::DoNotOptimize(Ours ? rt::strtod(Text, nullptr) : strtod(Text, nullptr));
  }
}

// Runs during static initialization, before main, so the benchmarks are registered when the
// library starts and a mismatch ends the program before anything is timed.
const bool Registered = [] {
  for (const Line& Entry : Lines()) {
    CheckSameText(Entry);
    for (int Which = 0; Which < PeerCount; ++Which) {
      if (Entry.Write[Which] == nullptr) continue;
      benchmark::RegisterBenchmark(BenchName(Entry.Name, Which).c_str(), TimeLine, &Entry, Which)
          ->Unit(benchmark::kNanosecond);
    }
  }
  for (const bool Long : {false, true}) {
    for (const std::string& Text : DecimalTexts(Long)) {
      // An exact comparison without tolerance: a last-bit difference from glibc counts as a
      // failure.
      if (rt::strtod(Text.c_str(), nullptr) != strtod(Text.c_str(), nullptr)) {
        fprintf(stderr, "strtod \"%s\" differs\n", Text.c_str());
        exit(1);
      }
    }
    // PrintRatios looks these two names up as literals, so a change here must be made there too.
    const std::string Name = Long ? "strtod 17 digits" : "strtod short";
    for (const bool Ours : {true, false}) {
      benchmark::RegisterBenchmark(BenchName(Name, Ours ? Rt : Glibc).c_str(), TimeStrtod, Long, Ours)
          ->Unit(benchmark::kNanosecond);
    }
  }
  return true;
}();

void PrintRatios(const bench::Times& Results) {
  // Returns 0 for a benchmark without a result, such as one left out by a filter; the loops below
  // skip a line when rt or glibc has none.
  auto Time = [&](const std::string& Name, int Which) {
    auto Found = Results.find(BenchName(Name, Which));
    return Found == Results.end() ? 0.0 : Found->second;
  };
  printf("\nISO formatter: ns per call, and rt time / peer time (goals: glibc 0.50; fmt 0.75 for the "
         "integer, string and mixed lines)\n");
  printf("%-20s %9s %9s %9s %9s | %9s %7s\n", "line", "rt", "snprintf", "fmt", "fmt {}", "rt/glibc", "rt/fmt");
  for (const Line& Entry : Lines()) {
    // Listed in the order of Peer, because T is indexed by it.
    const double T[PeerCount] = {Time(Entry.Name, Rt), Time(Entry.Name, Glibc), Time(Entry.Name, FmtPeer),
                                 Time(Entry.Name, FmtShortest)};
    if (T[Rt] == 0 || T[Glibc] == 0) continue;
    const bool Double = Entry.Write[FmtShortest] != nullptr;
    const double ToGlibc = T[Rt] / T[Glibc], ToFmt = T[Rt] / T[FmtPeer];
    // With rt at 40 ns, glibc at 100 and {fmt} at 50, the ratios are 0.40 and 0.80: a miss on an
    // integer line, but not on a double line, where the {fmt} ratio is shown without a goal.
    const bool Miss = ToGlibc > 0.5 || (!Double && ToFmt > 0.75);
    // The shortest-form time is made into text so that other lines can show "-": 123.456789 is cut
    // to "123.456". That temporary string lives until the printf call ends.
    printf("%-20s %9.1f %9.1f %9.1f %9s | %9.2f %7.2f%s\n", Entry.Name.c_str(), T[Rt], T[Glibc], T[FmtPeer],
           Double ? std::to_string(T[FmtShortest]).substr(0, 7).c_str() : "-", ToGlibc, ToFmt,
           Miss ? "  MISS" : "");
  }
  for (const char* Name : {"strtod short", "strtod 17 digits"}) {
    const double Ours = Time(Name, Rt), Theirs = Time(Name, Glibc);
    if (Ours == 0 || Theirs == 0) continue;
    printf("%-20s %9.1f %9.1f %9s %9s | %9.2f %7s%s\n", Name, Ours, Theirs, "-", "-", Ours / Theirs, "-",
           Ours / Theirs > 0.5 ? "  MISS" : "");
  }
}

// The variable exists for its initializer, which hands PrintRatios over before main runs.
const bool SummaryAdded = bench::AddSummary(PrintRatios);

}  // namespace

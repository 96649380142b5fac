// The format engine against glibc's snprintf (8-bit output) and swprintf (wide
// output), and against stb's stbsp_snprintf, on one mix of formats that give the
// same text in each. After the runs, one line per format with the ratios
// engine time / peer time.
#include <benchmark/benchmark.h>
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include <stb/stb_sprintf.h>

#include <string>
#include <vector>

#include "bench/bench.h"
#include "print/format.h"

namespace {

using namespace rt;

constexpr size_t Room = 128;
constexpr size_t CutSize = 16;  // the cut line keeps its first 15 characters

const char Text20[] = "twenty characters ok";
const char16_t Wide20[] = u"twenty characters ok";
const wchar_t Host20[] = L"twenty characters ok";
const char Short[] = "alpha";
const char16_t WideShort[] = u"alpha";
const wchar_t HostShort[] = L"alpha";

// One format of the mix in every peer's language. Each writer returns the
// characters it stored (or would store) in a buffer of the given size.
struct Line {
  const char* Name;
  size_t Size;
  UINT32 (*Engine8)(char* Buffer, size_t Size);
  UINT32 (*Engine16)(char16_t* Buffer, size_t Size);
  int (*Glibc)(char* Buffer, size_t Size);
  int (*GlibcWide)(wchar_t* Buffer, size_t Size);
  int (*Stb)(char* Buffer, size_t Size);
};

UINT32 Ucs2(char16_t* Buffer, size_t Size, const char16_t* Format, ...) {
  va_list Arguments;
  va_start(Arguments, Format);
  UINT32 Count = FormatEngine(Buffer, Size, FmtOutUcs2 | FmtFormatUcs2, Format, &Arguments, nullptr);
  va_end(Arguments);
  return Count;
}

#define MIXED8 "%-10a|%6d|%08x|%ld|%.3a|%5d\n"
#define MIXED16 u"%-10s|%6d|%08x|%ld|%.3s|%5d\n"
#define MIXED_HOST "%-10s|%6d|%08X|%" PRId64 "|%.3s|%5d\r\n"
#define MIXED_WIDE L"%-10ls|%6d|%08X|%" PRId64 "|%.3ls|%5d\r\n"
#define MIXED_STB "%-10s|%6d|%08X|%lld|%.3s|%5d\r\n"
#define MIXED_ARGS(S) S, -4711, 0xC0FFEEu, INT64_C(-1234567890123), S, 42

const std::vector<Line>& Mix() {
  static const std::vector<Line> Lines = {
      {"decimal 32 %12d", Room,
       [](char* B, size_t N) { return FormatNarrow(B, N, "%12d", -123456789); },
       [](char16_t* B, size_t N) { return Ucs2(B, N, u"%12d", -123456789); },
       [](char* B, size_t N) { return snprintf(B, N, "%12d", -123456789); },
       [](wchar_t* B, size_t N) { return swprintf(B, N, L"%12d", -123456789); },
       [](char* B, size_t N) { return stbsp_snprintf(B, int(N), "%12d", -123456789); }},
      {"hex 32 %08x", Room,
       [](char* B, size_t N) { return FormatNarrow(B, N, "%08x", 0xBEEF12u); },
       [](char16_t* B, size_t N) { return Ucs2(B, N, u"%08x", 0xBEEF12u); },
       [](char* B, size_t N) { return snprintf(B, N, "%08X", 0xBEEF12u); },
       [](wchar_t* B, size_t N) { return swprintf(B, N, L"%08X", 0xBEEF12u); },
       [](char* B, size_t N) { return stbsp_snprintf(B, int(N), "%08X", 0xBEEF12u); }},
      {"decimal 64 %22ld", Room,
       [](char* B, size_t N) { return FormatNarrow(B, N, "%22ld", INT64_C(-1234567890123456789)); },
       [](char16_t* B, size_t N) { return Ucs2(B, N, u"%22ld", INT64_C(-1234567890123456789)); },
       [](char* B, size_t N) {
         return snprintf(B, N, "%22" PRId64, INT64_C(-1234567890123456789));
       },
       [](wchar_t* B, size_t N) {
         return swprintf(B, N, L"%22" PRId64, INT64_C(-1234567890123456789));
       },
       [](char* B, size_t N) {
         return stbsp_snprintf(B, int(N), "%22lld", (long long)INT64_C(-1234567890123456789));
       }},
      {"hex 64 %016lx", Room,
       [](char* B, size_t N) { return FormatNarrow(B, N, "%016lx", UINT64_C(0x0123456789ABCDEF)); },
       [](char16_t* B, size_t N) { return Ucs2(B, N, u"%016lx", UINT64_C(0x0123456789ABCDEF)); },
       [](char* B, size_t N) { return snprintf(B, N, "%016" PRIX64, UINT64_C(0x0123456789ABCDEF)); },
       [](wchar_t* B, size_t N) {
         return swprintf(B, N, L"%016" PRIX64, UINT64_C(0x0123456789ABCDEF));
       },
       [](char* B, size_t N) {
         return stbsp_snprintf(B, int(N), "%016llX", (unsigned long long)0x0123456789ABCDEFull);
       }},
      {"string %30a", Room,
       [](char* B, size_t N) { return FormatNarrow(B, N, "%30a", Text20); },
       [](char16_t* B, size_t N) { return Ucs2(B, N, u"%30s", Wide20); },
       [](char* B, size_t N) { return snprintf(B, N, "%30s", Text20); },
       [](wchar_t* B, size_t N) { return swprintf(B, N, L"%30ls", Host20); },
       [](char* B, size_t N) { return stbsp_snprintf(B, int(N), "%30s", Text20); }},
      {"string cut %.8a", Room,
       [](char* B, size_t N) { return FormatNarrow(B, N, "%.8a", Text20); },
       [](char16_t* B, size_t N) { return Ucs2(B, N, u"%.8s", Wide20); },
       [](char* B, size_t N) { return snprintf(B, N, "%.8s", Text20); },
       [](wchar_t* B, size_t N) { return swprintf(B, N, L"%.8ls", Host20); },
       [](char* B, size_t N) { return stbsp_snprintf(B, int(N), "%.8s", Text20); }},
      {"mixed line", Room,
       [](char* B, size_t N) { return FormatNarrow(B, N, MIXED8, MIXED_ARGS(Short)); },
       [](char16_t* B, size_t N) { return Ucs2(B, N, MIXED16, MIXED_ARGS(WideShort)); },
       [](char* B, size_t N) { return snprintf(B, N, MIXED_HOST, MIXED_ARGS(Short)); },
       [](wchar_t* B, size_t N) { return swprintf(B, N, MIXED_WIDE, MIXED_ARGS(HostShort)); },
       [](char* B, size_t N) {
         return stbsp_snprintf(B, int(N), MIXED_STB, Short, -4711, 0xC0FFEEu,
                               (long long)-1234567890123, Short, 42);
       }},
      {"mixed line cut to 15", CutSize, nullptr, nullptr, nullptr, nullptr, nullptr},
  };
  return Lines;
}

// The cut line runs the mixed line's writers with the small size.
const Line& Writers(const Line& Entry) {
  return Entry.Engine8 != nullptr ? Entry : Mix()[Mix().size() - 2];
}

std::string Narrowed(const char16_t* Text) {
  std::string Result;
  for (; *Text != 0; ++Text) Result.push_back(char(*Text));
  return Result;
}

std::string Narrowed(const wchar_t* Text) {
  std::string Result;
  for (; *Text != 0; ++Text) Result.push_back(char(*Text));
  return Result;
}

// Every peer must give the engine's text, or the comparison means nothing.
// glibc's swprintf fails a cut output with -1 and leaves no text to compare.
void CheckSameText(const Line& Entry) {
  const Line& W = Writers(Entry);
  char Ours[Room], Glibc[Room], Stb[Room];
  char16_t Ours16[Room];
  wchar_t Wide[Room] = {};
  W.Engine8(Ours, Entry.Size);
  W.Engine16(Ours16, Entry.Size);
  W.Glibc(Glibc, Entry.Size);
  W.GlibcWide(Wide, Entry.Size);
  W.Stb(Stb, int(Entry.Size));
  std::vector<std::string> Texts = {Glibc, Narrowed(Ours16), Stb};
  if (Entry.Size == Room) Texts.push_back(Narrowed(Wide));
  for (const std::string& Text : Texts) {
    if (Text != Ours) {
      fprintf(stderr, "%s: \"%s\" differs from the engine's \"%s\"\n", Entry.Name, Text.c_str(), Ours);
      exit(1);
    }
  }
}

const char* const Peers[] = {"engine8", "snprintf", "stb", "engine16", "swprintf"};

void Run(benchmark::State& State, const Line* Entry, int Peer) {
  const Line& W = Writers(*Entry);
  const size_t Size = Entry->Size;
  char Narrow[Room];
  char16_t Ours16[Room];
  wchar_t Wide[Room];
  for (auto _ : State) {
    switch (Peer) {
      case 0: benchmark::DoNotOptimize(W.Engine8(Narrow, Size)); break;
      case 1: benchmark::DoNotOptimize(W.Glibc(Narrow, Size)); break;
      case 2: benchmark::DoNotOptimize(W.Stb(Narrow, Size)); break;
      case 3: benchmark::DoNotOptimize(W.Engine16(Ours16, Size)); break;
      case 4: benchmark::DoNotOptimize(W.GlibcWide(Wide, Size)); break;
    }
    benchmark::ClobberMemory();
  }
}

std::string BenchName(const Line& Entry, int Peer) {
  return std::string("format/") + Entry.Name + "/" + Peers[Peer];
}

const bool Registered = [] {
  for (const Line& Entry : Mix()) {
    CheckSameText(Entry);
    for (int Peer = 0; Peer < 5; ++Peer) {
      benchmark::RegisterBenchmark(BenchName(Entry, Peer).c_str(), Run, &Entry, Peer)
          ->Unit(benchmark::kNanosecond);
    }
  }
  return true;
}();

void PrintRatios(const bench::Times& Results) {
  auto Time = [&](const Line& Entry, int Peer) {
    auto Found = Results.find(BenchName(Entry, Peer));
    return Found == Results.end() ? 0.0 : Found->second;
  };
  printf("\nFormat engine: ns per line (best of the repetitions), and engine time / peer time\n");
  printf("%-22s %8s %8s %8s %8s %8s | %9s %9s %9s %9s\n", "format", "engine8", "snprintf", "stb",
         "engine16", "swprintf", "e8/glibc", "e8/stb", "e16/wide", "e16/stb");
  for (const Line& Entry : Mix()) {
    double E8 = Time(Entry, 0), Glibc = Time(Entry, 1), Stb = Time(Entry, 2);
    double E16 = Time(Entry, 3), Wide = Time(Entry, 4);
    if (E8 == 0 || Glibc == 0 || Stb == 0 || E16 == 0 || Wide == 0) continue;  // filtered out
    printf("%-22s %8.1f %8.1f %8.1f %8.1f %8.1f | %9.2f %9.2f %9.2f %9.2f\n", Entry.Name, E8,
           Glibc, Stb, E16, Wide, E8 / Glibc, E8 / Stb, E16 / Wide, E16 / Stb);
  }
}

const bool SummaryAdded = bench::AddSummary(PrintRatios);

}  // namespace

// regcomp and regexec against glibc's on a few typical patterns: compiling
// (regcomp and regfree) and matching a line of about 1 KiB with three
// submatches asked for. Before timing, both must give the same offsets.
#include <benchmark/benchmark.h>
#include <regex.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

namespace host {
// The host's calls, before tests/host_compat.h takes its macros away.
int Compile(const char* Pattern, int Extended) {
  regex_t R;
  // The pattern is freed only after a successful compile, since a failed regcomp leaves nothing
  // that regfree may be given.
  if (regcomp(&R, Pattern, Extended != 0 ? REG_EXTENDED : 0) != 0) return -1;
  regfree(&R);
  return 0;
}
// Wraps the host's regex_t so that code below the later includes can hold a compiled host pattern
// by pointer without naming that type.
struct Compiled {
  regex_t R;
};
Compiled* Make(const char* Pattern, int Extended) {
  auto* C = new Compiled;
  if (regcomp(&C->R, Pattern, Extended != 0 ? REG_EXTENDED : 0) != 0) abort();
  return C;
}
// Offsets must have room for six values, a start and end pair for the whole match and for each of
// two groups. It is written only on a match; a group that took no part gives -1, so "needle" fills
// just the first pair with real positions.
long Match(Compiled* C, const char* Subject, long* Offsets) {
  regmatch_t M[3];
  if (regexec(&C->R, Subject, 3, M, 0) != 0) return -1;
  for (int Index = 0; Index < 3; ++Index) {
    Offsets[2 * Index] = M[Index].rm_so;
    Offsets[2 * Index + 1] = M[Index].rm_eo;
  }
  return 0;
}
}  // namespace host

#include "tests/host_compat.h"

#include "bench/bench.h"
#include "base/firmware.h"
#include "libc/regex/regex.h"

namespace {

struct Case {
  const char* Name;
  const char* Pattern;
  int Extended;
};

// Registered benchmarks keep pointers to these entries, so the table has to outlive registration.
const Case Cases[] = {
    {"literal", "needle", 1},
    {"assignment", "([A-Za-z_][A-Za-z0-9_]*)=([0-9]+)", 1},
    {"alternation", "(foo|bar|baz)+(qux)", 1},
    {"basic line", "^\\(.*\\):\\([0-9]*\\)$", 0},
};

// Each filler sentence is 57 bytes, so the loop stops after 18 copies at 1026 bytes and the
// 35-byte tail makes 1061. The three unanchored patterns first match in that tail: "needle" is
// found at 1051 to 1057, after the whole filler has been scanned.
std::string Subject() {
  std::string Text;
  while (Text.size() < 1000) Text += "the quick brown fox jumps over the lazy dog, foo bar 42; ";
  return Text + "foobarbazqux name_1=2027 needle:123";
}

rt::EFI_STATUS EFIAPI BenchAllocatePool(rt::EFI_MEMORY_TYPE, rt::UINTN Size, rt::VOID** Buffer) {
  *Buffer = malloc(Size);
  return *Buffer != nullptr ? rt::EFI_SUCCESS : rt::EFI_OUT_OF_RESOURCES;
}
rt::EFI_STATUS EFIAPI BenchFreePool(rt::VOID* Buffer) {
  free(Buffer);
  return rt::EFI_SUCCESS;
}
rt::EFI_BOOT_SERVICES BenchBootServices = {};

// Called before the first rt::regcomp of each run. Repeating it matters because
// bench/time_bench.cpp points the same context field at its own table.
void UsePool() {
  BenchBootServices.AllocatePool = BenchAllocatePool;
  BenchBootServices.FreePool = BenchFreePool;
  rt::FirmwareContext.BootServices = &BenchBootServices;
}

// Fills Offsets in the same layout as host::Match, widened to long, so the two arrays compare
// element by element.
long OurMatch(const rt::regex_t& R, const char* Text, long* Offsets) {
  rt::regmatch_t M[3];
  if (rt::regexec(&R, Text, 3, M, 0) != 0) return -1;
  for (int Index = 0; Index < 3; ++Index) {
    Offsets[2 * Index] = long(M[Index].rm_so);
    Offsets[2 * Index + 1] = long(M[Index].rm_eo);
  }
  return 0;
}

// Both sides find the same match in the subject, or the benchmark stops.
void CheckSame(const Case& C) {
  UsePool();
  const std::string Text = Subject();
  rt::regex_t R;
  if (rt::regcomp(&R, C.Pattern, C.Extended != 0 ? rt::REG_EXTENDED : 0) != 0) abort();
  long Ours[6];
  long Host[6];
  const long OurResult = OurMatch(R, Text.c_str(), Ours);
  host::Compiled* H = host::Make(C.Pattern, C.Extended);
  const long HostResult = host::Match(H, Text.c_str(), Host);
  rt::regfree(&R);
  bool Same = OurResult == HostResult;
  // Offsets are compared only when both sides matched, because neither array is filled after a -1.
  for (int Index = 0; Index < 6 && Same && OurResult == 0; ++Index) Same = Ours[Index] == Host[Index];
  if (!Same) {
    fprintf(stderr, "regex_bench: %s: the answers differ from glibc's\n", C.Name);
    abort();
  }
}

void RunCompile(benchmark::State& State, const Case* C, int Which) {
  UsePool();
  for (auto _ : State) {
    if (Which == 0) {
      rt::regex_t R;
      benchmark::DoNotOptimize(rt::regcomp(&R, C->Pattern, C->Extended != 0 ? rt::REG_EXTENDED : 0));
      rt::regfree(&R);
    } else {
      benchmark::DoNotOptimize(host::Compile(C->Pattern, C->Extended));
    }
  }
}

void RunMatch(benchmark::State& State, const Case* C, int Which) {
  UsePool();
  // The check and both compilations stay outside the timed loop, which leaves only matching and
  // the copying of offsets to be measured.
  CheckSame(*C);
  const std::string Text = Subject();
  long Offsets[6];
  rt::regex_t R;
  if (rt::regcomp(&R, C->Pattern, C->Extended != 0 ? rt::REG_EXTENDED : 0) != 0) abort();
  host::Compiled* H = host::Make(C->Pattern, C->Extended);
  for (auto _ : State) {
    benchmark::DoNotOptimize(Which == 0 ? OurMatch(R, Text.c_str(), Offsets)
                                        : host::Match(H, Text.c_str(), Offsets));
  }
  rt::regfree(&R);
}

const char* const PeerNames[] = {"rt", "glibc"};

// Registration and the summary both build their keys here, for example "regex/match literal/rt",
// so a lookup finds exactly what was registered.
std::string Name(const char* What, const Case& C, int Which) {
  return std::string("regex/") + What + " " + C.Name + "/" + PeerNames[Which];
}

// The initializer runs before main, which is what gets the benchmarks registered.
const bool Registered = [] {
  for (const Case& C : Cases) {
    for (int Which = 0; Which < 2; ++Which) {
      benchmark::RegisterBenchmark(Name("compile", C, Which).c_str(), RunCompile, &C, Which)
          ->Unit(benchmark::kNanosecond);
      benchmark::RegisterBenchmark(Name("match", C, Which).c_str(), RunMatch, &C, Which)
          ->Unit(benchmark::kNanosecond);
    }
  }
  return true;
}();

// Returns 0 for a benchmark with no result, which PrintRegex shows as a dash instead of dividing
// by it.
double TimeOf(const bench::Times& Results, const std::string& Key) {
  auto Found = Results.find(Key);
  return Found == Results.end() ? 0 : Found->second;
}

void PrintRegex(const bench::Times& Results) {
  printf("\nregcomp+regfree and regexec (1 KiB line, 3 submatches): ns ours / glibc (ratio ours/glibc)\n");
  for (const Case& C : Cases) {
    printf("%-12s", C.Name);
    for (const char* What : {"compile", "match"}) {
      const double Ours = TimeOf(Results, Name(What, C, 0));
      const double Host = TimeOf(Results, Name(What, C, 1));
      if (Ours == 0 || Host == 0) {
        printf("  %s -", What);
        continue;
      }
      printf("  %s %8.0f / %8.0f (%5.2f)", What, Ours, Host, Ours / Host);
    }
    printf("\n");
  }
}

const bool SummaryAdded = bench::AddSummary(PrintRegex);

}  // namespace

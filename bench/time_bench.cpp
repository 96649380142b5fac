// mktime and the local conversion against the host C library's mktime and
// localtime_r, under the same explicit "TZ" rule and on the same dates; prints
// ours / host for each. Before timing, every answer is checked against the
// plain bisection (probing local_seconds_to_tm, scanning the table) and
// against the host.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "entry/firmware.h"
#include "libc/runtime_block.h"
#include "shell/shell_context.h"
#include "time/calendar.h"
#include "time/zone_index.h"
#include "time/zone_rules.h"

namespace {

constexpr const char* Rule = "EST5EDT4,M3.2.0/2,M11.1.0/2";
constexpr char16_t RuleWide[] = u"EST5EDT4,M3.2.0/2,M11.1.0/2";
constexpr size_t Count = 4096;

// Just enough firmware and shell for tzset: "TZ" from GetEnv, pool from malloc.
const rt::CHAR16* EFIAPI BenchGetEnv(const rt::CHAR16* Name) {
  return Name[0] == u'T' && Name[1] == u'Z' && Name[2] == 0 ? RuleWide : nullptr;
}
rt::EFI_STATUS EFIAPI BenchAllocatePool(rt::EFI_MEMORY_TYPE, rt::UINTN Size, rt::VOID** Buffer) {
  *Buffer = malloc(Size);
  return *Buffer != nullptr ? rt::EFI_SUCCESS : rt::EFI_OUT_OF_RESOURCES;
}
rt::EFI_SHELL_PROTOCOL BenchShell = {};
rt::EFI_BOOT_SERVICES BenchBootServices = {};
rt::RuntimeBlock BenchBlock = {};

std::vector<rt::INT32> Instants;
std::vector<rt::tm> OurRecords;
std::vector<struct ::tm> HostRecords;

bool AnswersMatch = false;
size_t CheckedDifferences = 0;
size_t CheckedRepeated = 0;

bool CheckAnswers();

// Once, before the first timing: the zone on both sides, the dates, and the
// check of every answer.
bool SetUp = false;

void SetUpOnce() {
  if (SetUp) return;
  SetUp = true;
  BenchShell.GetEnv = BenchGetEnv;
  BenchBootServices.AllocatePool = BenchAllocatePool;
  rt::FirmwareContext.BootServices = &BenchBootServices;
  rt::ShellContext.ShellProtocol = &BenchShell;
  rt::runtime_block = &BenchBlock;
  rt::tzset();
  setenv("TZ", Rule, 1);
  ::tzset();

  std::mt19937 Random(5);
  for (size_t Index = 0; Index < Count; ++Index) {
    const rt::INT32 Time = rt::INT32(Random() % 2145916800u);  // 1970 through 2037
    Instants.push_back(Time);
    const ::time_t HostTime = Time;
    struct ::tm Host = {};
    localtime_r(&HostTime, &Host);
    Host.tm_isdst = -1;
    HostRecords.push_back(Host);
    rt::tm Ours = {};
    Ours.tm_year = Host.tm_year;
    Ours.tm_mon = Host.tm_mon;
    Ours.tm_mday = Host.tm_mday;
    Ours.tm_hour = Host.tm_hour;
    Ours.tm_min = Host.tm_min;
    Ours.tm_sec = Host.tm_sec;
    Ours.tm_isdst = -1;
    OurRecords.push_back(Ours);
  }
  AnswersMatch = CheckAnswers();
}

bool InRepeatedHour(rt::INT32 Time) {
  const rt::zone_rules* Zone = rt::local_zone;
  for (rt::INT32 Index = 1; Index < Zone->transition_count; Index += 2) {
    const rt::INT32 End = Zone->transition_times[Index];
    if (Time >= End - 3600 && Time < End + 3600) return true;
  }
  return false;
}

// Every answer of the fast searches equals the plain bisection's, and the
// host's, except where tm_isdst -1 names a clock time of the repeated hour:
// which of its two instants comes back is each library's own choice.
bool CheckAnswers() {
  size_t Differences = 0;
  size_t Repeated = 0;
  for (size_t Index = 0; Index < Count; ++Index) {
    rt::tm Fast = OurRecords[Index];
    const rt::INT32 FastTime = rt::mktime(&Fast);
    rt::tm FastLocal = {};
    rt::local_seconds_to_tm(Instants[Index], &FastLocal);

    rt::index_zone_rules(nullptr);
    rt::tm Plain = OurRecords[Index];
    const rt::INT32 PlainTime = rt::resolve_local_time(&Plain);
    rt::tm PlainLocal = {};
    rt::local_seconds_to_tm(Instants[Index], &PlainLocal);
    rt::index_zone_rules(rt::local_zone);

    struct ::tm Host = HostRecords[Index];
    const ::time_t HostTime = ::mktime(&Host);
    const bool Repeats = InRepeatedHour(Instants[Index]);
    Repeated += Repeats ? 1 : 0;
    if (FastTime != PlainTime || memcmp(&Fast, &Plain, sizeof(Fast)) != 0 ||
        memcmp(&FastLocal, &PlainLocal, sizeof(FastLocal)) != 0 ||
        (!Repeats && FastTime != HostTime) || FastLocal.tm_hour != HostRecords[Index].tm_hour ||
        FastLocal.tm_mday != HostRecords[Index].tm_mday) {
      ++Differences;
    }
  }
  CheckedDifferences = Differences;
  CheckedRepeated = Repeated;
  return Differences == 0;
}

void BM_ours_mktime(benchmark::State& State) {
  SetUpOnce();
  size_t Index = 0;
  for (auto _ : State) {
    rt::tm Record = OurRecords[Index];
    benchmark::DoNotOptimize(rt::mktime(&Record));
    benchmark::DoNotOptimize(Record);
    Index = (Index + 1) % Count;
  }
}

void BM_host_mktime(benchmark::State& State) {
  SetUpOnce();
  size_t Index = 0;
  for (auto _ : State) {
    struct ::tm Record = HostRecords[Index];
    benchmark::DoNotOptimize(::mktime(&Record));
    benchmark::DoNotOptimize(Record);
    Index = (Index + 1) % Count;
  }
}

void BM_ours_local(benchmark::State& State) {
  SetUpOnce();
  size_t Index = 0;
  rt::tm Record = {};
  for (auto _ : State) {
    rt::local_seconds_to_tm(Instants[Index], &Record);
    benchmark::DoNotOptimize(Record);
    Index = (Index + 1) % Count;
  }
}

void BM_host_localtime_r(benchmark::State& State) {
  SetUpOnce();
  size_t Index = 0;
  struct ::tm Record = {};
  for (auto _ : State) {
    const ::time_t Time = Instants[Index];
    benchmark::DoNotOptimize(localtime_r(&Time, &Record));
    benchmark::DoNotOptimize(Record);
    Index = (Index + 1) % Count;
  }
}

BENCHMARK(BM_ours_mktime);
BENCHMARK(BM_host_mktime);
BENCHMARK(BM_ours_local);
BENCHMARK(BM_host_localtime_r);

void PrintRatios(const bench::Times& Results) {
  auto Ratio = [&](const char* Ours, const char* Host, const char* What) {
    const auto OursTime = Results.find(Ours);
    const auto HostTime = Results.find(Host);
    if (OursTime == Results.end() || HostTime == Results.end()) return;
    printf("time: %-32s ours %7.1f ns, host %7.1f ns, ours / host %.2f\n", What, OursTime->second,
           HostTime->second, OursTime->second / HostTime->second);
  };
  if (!SetUp) return;  // every time benchmark filtered out
  printf("time: TZ=%s, %zu dates from 1970 through 2037\n", Rule, Count);
  Ratio("BM_ours_mktime", "BM_host_mktime", "mktime");
  Ratio("BM_ours_local", "BM_host_localtime_r", "local conversion / localtime_r");
  printf("time: answers checked on all %zu dates: %zu differ from the plain bisection or the host "
         "(%zu clock times of a repeated hour compared with the plain bisection only)\n",
         Count, CheckedDifferences, CheckedRepeated);
  if (!AnswersMatch) printf("time: ANSWERS DIFFER, the figures above mean nothing\n");
}

const bool SummaryAdded = bench::AddSummary(PrintRatios);

}  // namespace

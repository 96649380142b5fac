// mktime and the local conversion against the host C library's mktime and
// localtime_r, under the same explicit "TZ" rule and on the same dates, and the
// UTC conversion against gmtime_r; prints ours / host for each. Before timing,
// every answer is checked against the plain bisection (probing
// local_seconds_to_tm, scanning the table) and against the host. Then the
// civil-date step alone (days from a date, the date from days) against the
// published algorithms of Hinnant and of Neri and Schneider, each written here
// from its paper and checked to give our answers on every day of the range.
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
#include "base/firmware.h"
#include "libc/runtime_block.h"
#include "shell/shell_context.h"
#include "time/calendar.h"
#include "time/civil.h"
#include "time/zone_index.h"
#include "time/local_zone.h"
#include "time/zone_rules.h"

namespace {

constexpr const char* Rule = "EST5EDT4,M3.2.0/2,M11.1.0/2";
// Aligned as the pool gives it: a shell keeps its variables in pool memory.
alignas(8) constexpr char16_t RuleWide[] = u"EST5EDT4,M3.2.0/2,M11.1.0/2";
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

void BM_ours_utc(benchmark::State& State) {
  SetUpOnce();
  size_t Index = 0;
  rt::tm Record = {};
  for (auto _ : State) {
    rt::utc_seconds_to_tm(Instants[Index], &Record);
    benchmark::DoNotOptimize(Record);
    Index = (Index + 1) % Count;
  }
}

void BM_host_gmtime_r(benchmark::State& State) {
  SetUpOnce();
  size_t Index = 0;
  struct ::tm Record = {};
  for (auto _ : State) {
    const ::time_t Time = Instants[Index];
    benchmark::DoNotOptimize(gmtime_r(&Time, &Record));
    benchmark::DoNotOptimize(Record);
    Index = (Index + 1) % Count;
  }
}

BENCHMARK(BM_ours_mktime);
BENCHMARK(BM_host_mktime);
BENCHMARK(BM_ours_local);
BENCHMARK(BM_host_localtime_r);
BENCHMARK(BM_ours_utc);
BENCHMARK(BM_host_gmtime_r);

// --- The civil-date step alone ------------------------------------------------

// A date with a 1-based month, as both papers count.
struct Ymd {
  int32_t Year;
  uint32_t Month;  // 1..12
  uint32_t Day;
};

// H. Hinnant, "chrono-Compatible Low-Level Date Algorithms" (2013): eras of
// 400 years, the year of the era from the day of the era, months from March.
inline int32_t HinnantDaysFromCivil(int32_t Year, uint32_t Month, uint32_t Day) {
  Year -= Month <= 2;
  const int32_t Era = (Year >= 0 ? Year : Year - 399) / 400;
  const uint32_t YearOfEra = uint32_t(Year - Era * 400);
  const uint32_t DayOfYear = (153 * (Month > 2 ? Month - 3 : Month + 9) + 2) / 5 + Day - 1;
  const uint32_t DayOfEra = YearOfEra * 365 + YearOfEra / 4 - YearOfEra / 100 + DayOfYear;
  return Era * 146097 + int32_t(DayOfEra) - 719468;
}

inline Ymd HinnantCivilFromDays(int32_t Days) {
  Days += 719468;
  const int32_t Era = (Days >= 0 ? Days : Days - 146096) / 146097;
  const uint32_t DayOfEra = uint32_t(Days - Era * 146097);
  const uint32_t YearOfEra = (DayOfEra - DayOfEra / 1460 + DayOfEra / 36524 - DayOfEra / 146096) / 365;
  const uint32_t DayOfYear = DayOfEra - (365 * YearOfEra + YearOfEra / 4 - YearOfEra / 100);
  const uint32_t MonthFromMarch = (5 * DayOfYear + 2) / 153;
  const uint32_t Day = DayOfYear - (153 * MonthFromMarch + 2) / 5 + 1;
  const uint32_t Month = MonthFromMarch < 10 ? MonthFromMarch + 3 : MonthFromMarch - 9;
  return {int32_t(YearOfEra) + Era * 400 + (Month <= 2), Month, Day};
}

// C. Neri and L. Schneider, "Euclidean affine functions and their application
// to calendar algorithms" (2022), in 32-bit arithmetic: the days shifted by
// 82 eras so that every count is positive, then the century, the year of the
// century and its day, month and day each from one affine function.
constexpr uint32_t NeriShift = 82;
constexpr uint32_t NeriDays = 719468 + 146097 * NeriShift;
constexpr uint32_t NeriYears = 400 * NeriShift;

inline int32_t NeriDaysFromCivil(int32_t Year, uint32_t Month, uint32_t Day) {
  const uint32_t January = Month <= 2;
  const uint32_t Y = uint32_t(Year) + NeriYears - January;
  const uint32_t M = January ? Month + 12 : Month;
  const uint32_t C = Y / 100;
  const uint32_t YearDays = 1461 * Y / 4 - C + C / 4;
  const uint32_t MonthDays = (979 * M - 2919) / 32;
  return int32_t(YearDays + MonthDays + Day - 1 - NeriDays);
}

inline Ymd NeriCivilFromDays(int32_t Days) {
  const uint32_t N = uint32_t(Days) + NeriDays;
  const uint32_t N1 = 4 * N + 3;
  const uint32_t C = N1 / 146097;
  const uint32_t NC = N1 % 146097 / 4;
  const uint32_t N2 = 4 * NC + 3;
  const uint64_t P2 = uint64_t(2939745) * N2;
  const uint32_t Z = uint32_t(P2 >> 32);
  const uint32_t NY = uint32_t(P2) / 2939745 / 4;
  const uint32_t N3 = 2141 * NY + 197913;
  const uint32_t M = N3 >> 16;
  const uint32_t D = (N3 & 0xFFFF) / 2141;
  const uint32_t J = NY >= 306;
  return {int32_t(100 * C + Z - NeriYears + J), J ? M - 12 : M, D + 1};
}

// Every day that a 32-bit instant moved by any 32-bit offset reaches.
constexpr int32_t CivilFirstDay = -49711;
constexpr int32_t CivilLastDay = 49710;

std::vector<int32_t> CivilDays;
std::vector<Ymd> CivilDates;
size_t CivilDifferences = 0;

// All three agree on every day of the range, both ways, or the figures mean nothing.
void SetUpCivilOnce() {
  if (!CivilDays.empty()) return;
  for (int32_t Day = CivilFirstDay; Day <= CivilLastDay; ++Day) {
    const rt::civil_date Ours = rt::civil_from_days(Day);
    const Ymd Hinnant = HinnantCivilFromDays(Day);
    const Ymd Neri = NeriCivilFromDays(Day);
    const int32_t Back = rt::days_from_civil(Ours.year, Ours.month, Ours.day);
    const int32_t JanuaryFirst = rt::days_from_civil(Ours.year, 0, 1);
    if (Hinnant.Year != Ours.year || Hinnant.Month != uint32_t(Ours.month + 1) ||
        Hinnant.Day != uint32_t(Ours.day) || Neri.Year != Hinnant.Year || Neri.Month != Hinnant.Month ||
        Neri.Day != Hinnant.Day || Back != Day || Day - JanuaryFirst != Ours.year_day ||
        HinnantDaysFromCivil(Hinnant.Year, Hinnant.Month, Hinnant.Day) != Day ||
        NeriDaysFromCivil(Hinnant.Year, Hinnant.Month, Hinnant.Day) != Day) {
      ++CivilDifferences;
    }
  }
  std::mt19937 Random(7);
  for (size_t Index = 0; Index < Count; ++Index) {
    const int32_t Day = CivilFirstDay + int32_t(Random() % uint32_t(CivilLastDay - CivilFirstDay + 1));
    CivilDays.push_back(Day);
    CivilDates.push_back(HinnantCivilFromDays(Day));
  }
}

// Independent conversions, one after another: the cost of one where many are
// made, not the latency of a chain.
template <typename Convert>
void CivilFromDaysLoop(benchmark::State& State, Convert&& Run) {
  SetUpCivilOnce();
  size_t Index = 0;
  for (auto _ : State) {
    auto Date = Run(CivilDays[Index]);
    benchmark::DoNotOptimize(Date);
    Index = (Index + 1) % Count;
  }
}

template <typename Convert>
void DaysFromCivilLoop(benchmark::State& State, Convert&& Run) {
  SetUpCivilOnce();
  size_t Index = 0;
  for (auto _ : State) {
    const Ymd& Date = CivilDates[Index];
    benchmark::DoNotOptimize(Run(Date.Year, Date.Month, Date.Day));
    Index = (Index + 1) % Count;
  }
}

void BM_civil_from_days_ours(benchmark::State& State) {
  CivilFromDaysLoop(State, [](int32_t Days) { return rt::civil_from_days(Days); });
}
void BM_civil_from_days_hinnant(benchmark::State& State) {
  CivilFromDaysLoop(State, [](int32_t Days) { return HinnantCivilFromDays(Days); });
}
void BM_civil_from_days_neri(benchmark::State& State) {
  CivilFromDaysLoop(State, [](int32_t Days) { return NeriCivilFromDays(Days); });
}
void BM_days_from_civil_ours(benchmark::State& State) {
  DaysFromCivilLoop(State, [](int32_t Year, uint32_t Month, uint32_t Day) {
    return rt::days_from_civil(Year, int32_t(Month) - 1, int32_t(Day));
  });
}
void BM_days_from_civil_hinnant(benchmark::State& State) {
  DaysFromCivilLoop(State, [](int32_t Year, uint32_t Month, uint32_t Day) {
    return HinnantDaysFromCivil(Year, Month, Day);
  });
}
void BM_days_from_civil_neri(benchmark::State& State) {
  DaysFromCivilLoop(State, [](int32_t Year, uint32_t Month, uint32_t Day) {
    return NeriDaysFromCivil(Year, Month, Day);
  });
}

BENCHMARK(BM_civil_from_days_ours);
BENCHMARK(BM_civil_from_days_hinnant);
BENCHMARK(BM_civil_from_days_neri);
BENCHMARK(BM_days_from_civil_ours);
BENCHMARK(BM_days_from_civil_hinnant);
BENCHMARK(BM_days_from_civil_neri);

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
  Ratio("BM_ours_utc", "BM_host_gmtime_r", "UTC conversion / gmtime_r");
  printf("time: answers checked on all %zu dates: %zu differ from the plain bisection or the host "
         "(%zu clock times of a repeated hour compared with the plain bisection only)\n",
         Count, CheckedDifferences, CheckedRepeated);
  if (!AnswersMatch) printf("time: ANSWERS DIFFER, the figures above mean nothing\n");
}

void PrintCivil(const bench::Times& Results) {
  if (CivilDays.empty()) return;  // filtered out
  auto Time = [&](const std::string& Name) {
    const auto Found = Results.find(Name);
    return Found == Results.end() ? 0.0 : Found->second;
  };
  printf("civil-date step alone, ns per conversion of %zu random days of %d..%d: ours (Neri-Schneider, "
         "with the day of the year), Hinnant, Neri-Schneider as published\n",
         Count, CivilFirstDay, CivilLastDay);
  for (const char* Step : {"civil_from_days", "days_from_civil"}) {
    const std::string Prefix = std::string("BM_") + Step + "_";
    printf("civil: %-16s ours %5.2f ns, Hinnant %5.2f ns, Neri-Schneider %5.2f ns\n", Step,
           Time(Prefix + "ours"), Time(Prefix + "hinnant"), Time(Prefix + "neri"));
  }
  printf("civil: all %d days checked both ways: %zu differ\n", CivilLastDay - CivilFirstDay + 1,
         CivilDifferences);
  if (CivilDifferences != 0) printf("civil: ANSWERS DIFFER, the figures above mean nothing\n");
}

const bool CivilSummaryAdded = bench::AddSummary(PrintCivil);

// Instructions per call under callgrind, ours and the host's.
void PrintTimeCounts() {
  SetUpOnce();
  SetUpCivilOnce();
  size_t Index = 0;
  auto Next = [&] { return Index = (Index + 1) % Count; };
  rt::tm Ours = {};
  struct ::tm Host = {};
  struct Row {
    const char* Name;
    bench::Counts Ours;
    bench::Counts Host;
  };
  const Row Rows[] = {
      {"mktime", bench::CountsOf([&] {
         Ours = OurRecords[Next()];
         benchmark::DoNotOptimize(rt::mktime(&Ours));
       }),
       bench::CountsOf([&] {
         Host = HostRecords[Next()];
         benchmark::DoNotOptimize(::mktime(&Host));
       })},
      {"local conversion", bench::CountsOf([&] {
         rt::local_seconds_to_tm(Instants[Next()], &Ours);
         benchmark::DoNotOptimize(Ours);
       }),
       bench::CountsOf([&] {
         const ::time_t Time = Instants[Next()];
         benchmark::DoNotOptimize(localtime_r(&Time, &Host));
       })},
      {"UTC conversion", bench::CountsOf([&] {
         rt::utc_seconds_to_tm(Instants[Next()], &Ours);
         benchmark::DoNotOptimize(Ours);
       }),
       bench::CountsOf([&] {
         const ::time_t Time = Instants[Next()];
         benchmark::DoNotOptimize(gmtime_r(&Time, &Host));
       })},
  };
  printf("\ntime: instructions (and mispredicted branches) per call, ours and the host's"
         " (<0.01: none to two decimals)\n");
  for (const Row& Entry : Rows) {
    printf("time: %-20s ours %6.0f (%s), host %6.0f (%s)\n", Entry.Name, Entry.Ours.Instructions,
           bench::MispredictedText(Entry.Ours.Mispredicted).c_str(), Entry.Host.Instructions,
           bench::MispredictedText(Entry.Host.Mispredicted).c_str());
  }
  auto CivilCount = [&](auto&& Convert) {
    return bench::CountsOf([&] { benchmark::DoNotOptimize(Convert(CivilDays[Next()])); });
  };
  auto DaysCount = [&](auto&& Convert) {
    return bench::CountsOf([&] {
      const Ymd& Date = CivilDates[Next()];
      benchmark::DoNotOptimize(Convert(Date.Year, Date.Month, Date.Day));
    });
  };
  const bench::Counts Civil[2][3] = {
      {CivilCount([](int32_t Days) { return rt::civil_from_days(Days); }), CivilCount(HinnantCivilFromDays),
       CivilCount(NeriCivilFromDays)},
      {DaysCount([](int32_t Year, uint32_t Month, uint32_t Day) {
         return rt::days_from_civil(Year, int32_t(Month) - 1, int32_t(Day));
       }),
       DaysCount(HinnantDaysFromCivil), DaysCount(NeriDaysFromCivil)},
  };
  printf("civil: instructions (and mispredicted branches) per conversion: ours, Hinnant, Neri-Schneider"
         " (<0.01: none to two decimals)\n");
  for (int Step = 0; Step < 2; ++Step) {
    printf("civil: %-16s", Step == 0 ? "civil_from_days" : "days_from_civil");
    for (const bench::Counts& Of : Civil[Step]) {
      printf(" %5.1f (%s)", Of.Instructions, bench::MispredictedText(Of.Mispredicted).c_str());
    }
    printf("\n");
  }
}

const bool CounterAdded = bench::AddCounter(PrintTimeCounts);

const bool SummaryAdded = bench::AddSummary(PrintRatios);

}  // namespace

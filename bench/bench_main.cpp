// Runs every registered benchmark with the console reporter, keeps the best
// time of each over its repetitions, then prints the summaries that the
// benchmark files registered. With --instructions=FILE it times nothing and
// prints the instruction counts of the registered counters instead.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <valgrind/callgrind.h>

#include <string>
#include <vector>

#include "bench/bench.h"

namespace bench {
namespace {

std::vector<Summary>& Summaries() {
  static std::vector<Summary> List;
  return List;
}

std::vector<Counter>& Counters() {
  static std::vector<Counter> List;
  return List;
}

class KeepingReporter : public benchmark::ConsoleReporter {
 public:
  explicit KeepingReporter(Times& Results) : Results_(Results) {}
  void ReportRuns(const std::vector<Run>& Runs) override {
    for (const Run& Entry : Runs) {
      if (Entry.run_type != Run::RT_Iteration) continue;
      // The fastest repetition: the machine's other work only ever adds time.
      double Time =
          Entry.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(Entry.time_unit) * 1e9;
      auto Found = Results_.find(Entry.benchmark_name());
      if (Found == Results_.end() || Time < Found->second) Results_[Entry.benchmark_name()] = Time;
    }
    ConsoleReporter::ReportRuns(Runs);
  }

 private:
  Times& Results_;
};

// Callgrind writes each dump to FILE.1, FILE.2, ... before the request returns.
std::string DumpFile;
int Dumps = 0;

// The "summary:" line of a dump, read by the names of its "events:" line.
Counts ReadDump(int Number) {
  const std::string Name = DumpFile + "." + std::to_string(Number);
  FILE* File = fopen(Name.c_str(), "r");
  if (File == nullptr) {
    fprintf(stderr, "rt_bench: no callgrind dump %s (run under callgrind with "
                    "--callgrind-out-file=%s)\n", Name.c_str(), DumpFile.c_str());
    exit(1);
  }
  char Line[512];
  std::vector<std::string> Events;
  Counts Result = {-1, 0};
  while (fgets(Line, sizeof(Line), File) != nullptr) {
    if (strncmp(Line, "events:", 7) == 0) {
      Events.clear();
      for (char* Word = strtok(Line + 7, " \n"); Word != nullptr; Word = strtok(nullptr, " \n")) {
        Events.push_back(Word);
      }
    }
    if (strncmp(Line, "summary:", 8) != 0) continue;
    char* Cursor = Line + 8;
    for (const std::string& Event : Events) {
      const double Value = strtod(Cursor, &Cursor);
      if (Event == "Ir") Result.Instructions = Value;
      if (Event == "Bcm" || Event == "Bim") Result.Mispredicted += Value;
    }
  }
  fclose(File);
  remove(Name.c_str());
  if (Result.Instructions < 0) {
    fprintf(stderr, "rt_bench: callgrind dump %s has no instruction count\n", Name.c_str());
    exit(1);
  }
  return Result;
}

}  // namespace

bool AddSummary(Summary Print) {
  Summaries().push_back(Print);
  return true;
}

bool AddCounter(Counter Print) {
  Counters().push_back(Print);
  return true;
}

__attribute__((noinline)) void BeginCount() { CALLGRIND_ZERO_STATS; }

__attribute__((noinline)) Counts EndCount() {
  CALLGRIND_DUMP_STATS;
  return ReadDump(++Dumps);
}

}  // namespace bench

int main(int Argc, char** Argv) {
  constexpr char CountOption[] = "--instructions=";
  if (Argc == 2 && strncmp(Argv[1], CountOption, strlen(CountOption)) == 0) {
    if (RUNNING_ON_VALGRIND == 0) {
      fprintf(stderr, "rt_bench: --instructions needs valgrind --tool=callgrind\n");
      return 1;
    }
    bench::DumpFile = Argv[1] + strlen(CountOption);
    printf("\nInstructions per call (callgrind), %d-bit build\n", int(sizeof(void*) * 8));
    for (bench::Counter Print : bench::Counters()) Print();
    return 0;
  }
  benchmark::Initialize(&Argc, Argv);
  if (benchmark::ReportUnrecognizedArguments(Argc, Argv)) return 1;
  bench::Times Results;
  bench::KeepingReporter Reporter(Results);
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  benchmark::Shutdown();
  printf("\nSummaries of the benchmarks, %d-bit build\n", int(sizeof(void*) * 8));
  for (bench::Summary Print : bench::Summaries()) Print(Results);
  return 0;
}

// Runs every registered benchmark with the console reporter, keeps the best
// time of each over its repetitions,
// then prints the summaries that the benchmark files registered.
#include <benchmark/benchmark.h>

#include <stdio.h>

#include <vector>

#include "bench/bench.h"

namespace bench {
namespace {

std::vector<Summary>& Summaries() {
  static std::vector<Summary> List;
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

}  // namespace

bool AddSummary(Summary Print) {
  Summaries().push_back(Print);
  return true;
}

}  // namespace bench

int main(int Argc, char** Argv) {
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

// Shared by the benchmark files: the times of every run, summaries that are
// printed once all benchmarks have run, and instruction counts under callgrind.
#pragma once

#include <stdio.h>

#include <map>
#include <string>

namespace bench {

// Real time per iteration in nanoseconds, by benchmark name.
using Times = std::map<std::string, double>;

using Summary = void (*)(const Times& Results);

// Call at namespace scope: static const bool Registered = AddSummary(Print);
bool AddSummary(Summary Print);

// Instruction counts. `rt_bench --instructions=FILE`, run under
// `valgrind --tool=callgrind --callgrind-out-file=FILE`, runs no timing but
// every registered counter, which prints its own table.
using Counter = void (*)();
bool AddCounter(Counter Print);

// What callgrind counted: instructions, and the branches that its model of
// a predictor missed (conditional and indirect; 0 without --branch-sim=yes).
struct Counts {
  double Instructions;
  double Mispredicted;
};

// Starts or ends a counted stretch; End returns what callgrind counted since
// Begin. Both are out of line, so that their cost is the same wherever they
// are used.
void BeginCount();
Counts EndCount();

// Per call of Work, from two runs of different lengths, so that what a
// stretch costs to start and end drops out.
template <typename Work>
Counts CountsOf(Work&& Run) {
  constexpr int Short = 50;
  constexpr int Long = 250;
  Run();  // first-use costs (lazy binding, cold tables) are not the call's
  BeginCount();
  for (int Index = 0; Index < Short; ++Index) Run();
  const Counts ShortCount = EndCount();
  BeginCount();
  for (int Index = 0; Index < Long; ++Index) Run();
  const Counts LongCount = EndCount();
  return {(LongCount.Instructions - ShortCount.Instructions) / (Long - Short),
          (LongCount.Mispredicted - ShortCount.Mispredicted) / (Long - Short)};
}

// A mispredicted-branch figure per call, for a table. It is a difference of
// two runs, so where a call mispredicts nothing the predictor model's noise can
// put it a little below zero: a figure below what two decimals show (negative
// ones included) reads "<0.01", never a negative count.
inline std::string MispredictedText(double PerCall) {
  if (PerCall < 0.005) return "<0.01";
  char Text[32];
  snprintf(Text, sizeof Text, "%.2f", PerCall);
  return Text;
}

template <typename Work>
double Instructions(Work&& Run) {
  return CountsOf(Run).Instructions;
}

}  // namespace bench

// Shared by the benchmark files: the times of every run, and summaries that
// are printed once all benchmarks have run.
#pragma once

#include <map>
#include <string>

namespace bench {

// Real time per iteration in nanoseconds, by benchmark name.
using Times = std::map<std::string, double>;

using Summary = void (*)(const Times& Results);

// Call at namespace scope: static const bool Registered = AddSummary(Print);
bool AddSummary(Summary Print);

}  // namespace bench

// The machinery of the fault sweeps: each run in a child process of its own,
// so that a crash is counted against the fault that caused it rather than
// ending the sweep; the faults a run injects; what fired in the run; and the
// checks every run ends with (nothing leaked, nothing left open but what a
// refused free or close leaves behind).
#pragma once

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "simfw/simfw.h"

namespace sweep {

using namespace rt;

// One fault of a run: the Nth pool allocation, or the Nth call of a name
// answering Status; once, or from then on.
struct Fault {
  enum class Kind { Allocation, Call };
  Kind What = Kind::Allocation;
  size_t Nth = 1;
  sim::Repeat How = sim::Repeat::Once;
  std::string Name;  // calls
  EFI_STATUS Status = EFI_SUCCESS;

  std::string Label() const;
  void Arm(sim::Firmware& Fw) const;
};

// The statuses a failing firmware or shell call is given in the call sweeps.
const std::vector<EFI_STATUS>& CallStatuses();

// Both modes for every N from 1 to Count.
std::vector<Fault> AllocationFaults(size_t Count);
// Every call of the log from Mark on that Include accepts, each occurrence of
// its name failing with each of CallStatuses(), in both modes.
std::vector<Fault> CallFaults(const sim::Firmware& Fw, size_t Mark,
                              const std::function<bool(const sim::Call&)>& Include);

// What the firmware was refused to do in a run after the marks were taken:
// the pool blocks, file handles and protocol opens that refused frees and
// closes leave behind.
struct Fired {
  std::set<const void*> RefusedFrees;
  size_t RefusedFileCloses = 0;
  std::set<std::pair<const void*, std::string>> RefusedProtocolCloses;  // handle, GUID name
};

struct Marks {
  size_t Log = 0;
  size_t Requests = 0;
  static Marks Now(const sim::Firmware& Fw) {
    return {Fw.CallLog().size(), Fw.AllocationRequests().size()};
  }
};

Fired WhatFired(const sim::Firmware& Fw, Marks From);

// Findings of one run, by kind; empty when all held.
struct Findings {
  std::vector<std::string> Leaks;
  std::vector<std::string> Wrong;
  void Expect(bool Holds, const std::string& What) {
    if (!Holds) Wrong.push_back(What);
  }
  template <typename A, typename B>
  void ExpectEq(const A& Actual, const B& Expected, const std::string& What);
  std::string Encode() const;
};

std::string Show(const std::u16string& Text);
std::string Show(const std::string& Text);
std::string Show(long long Value);
std::string Show(unsigned long long Value);
inline std::string Show(int Value) { return Show(static_cast<long long>(Value)); }
inline std::string Show(long Value) { return Show(static_cast<long long>(Value)); }
inline std::string Show(unsigned Value) { return Show(static_cast<unsigned long long>(Value)); }
inline std::string Show(unsigned long Value) { return Show(static_cast<unsigned long long>(Value)); }
inline std::string Show(bool Value) { return Value ? "true" : "false"; }

template <typename A, typename B>
void Findings::ExpectEq(const A& Actual, const B& Expected, const std::string& What) {
  if (!(Actual == Expected)) {
    Wrong.push_back(What + ": " + Show(Actual) + ", expected " + Show(Expected));
  }
}

// The end-of-run checks: no pool block left but the allowed ones and those of
// refused frees, no FreePool fault or misuse, no file handle open but those of
// refused closes, and no shell interface left open on a handle but those whose
// close was refused or that AllowedOpen names.
void CheckNothingLeft(const sim::Firmware& Fw, const Fired& What, Findings& Found,
                      const std::function<bool(const void*, const EFI_GUID&)>& AllowedOpen = {});

// Runs Body in a child process. Body returns its findings; a child that dies
// or exits without reporting them is a crash, with its error output kept.
struct Outcome {
  bool Crashed = false;
  Findings Found;
  std::string CrashOutput;
};
Outcome RunIsolated(const std::function<Findings()>& Body);

// Counts the runs of one sweep and prints its summary line.
class Tally {
 public:
  explicit Tally(std::string Name) : Name_(std::move(Name)) {}
  // Count: the runs the outcome stands for (a child that went through many inputs).
  void Add(const std::string& Label, const Outcome& Result, size_t Count = 1);
  // "sweep: <name>: N runs, 0 crashes, 0 leaks, 0 wrong results"; printed on
  // standard output, and the first failures reported to the test.
  void Finish() const;
  size_t Runs() const { return Runs_; }

 private:
  std::string Name_;
  size_t Runs_ = 0, Crashes_ = 0, Leaks_ = 0, Wrong_ = 0;
  std::vector<std::string> Failures_;
};

// Every process-wide value of the product back at its load state, for a run
// that starts the system afresh in this process.
void ResetProductState();

}  // namespace sweep

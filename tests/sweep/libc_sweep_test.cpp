// The C library's calls that a program makes first (open, write, fstat, freopen,
// fflush, tzset, malloc and its kin, rename and mkdir) under both shell generations, with every allocation and every
// firmware and shell call that the call makes failing in turn, once or from
// then on. Each scenario (libc_scenarios.h) states what its call must give for
// each failure: the result, errno and last_efi_status the call gives for it,
// what reached the file or the console, and no slot, handle or pool block left
// behind.
#include <gtest/gtest.h>

#include "sweep/libc_scenarios.h"

namespace rt::libc_sweep {
namespace {

const std::string Width = std::to_string(8 * sizeof(void*)) + "-bit";

const Scenario* const Scenarios[] = {
    &OpenCreate,   &OpenTruncate,   &WriteFile,     &WriteAppend,       &WriteConsole,
    &WriteConsoleUtf8, &FlushAll,     &FstatFile,     &FstatConsole,      &FreopenRegular,
    &FreopenStdout, &TzsetTwice,    &CloseAtExit,   &MallocFirstBlocks, &ReallocDoubling,
    &StreamWriteRead, &ReaddirToTheEnd, &RenameOverFile, &MkdirReadOnly};

// --- running them -----------------------------------------------------------

void Start(Run& R, bool Legacy) {
  R.Legacy = Legacy;
  R.Vol = StartLibc(R.Fw, Legacy);
}

Findings RunScenario(const Scenario& S, bool Legacy, const std::optional<Fault>& Injected) {
  ResetProductState();
  Findings Found;
  sim::Firmware Fw;
  Run R(Fw);
  Start(R, Legacy);
  S.Setup(R);
  Marks From = Marks::Now(Fw);
  if (Injected) Injected->Arm(Fw);
  S.Act(R);
  Fw.ClearAllocationFailures();
  Fw.ClearCallFailures();
  S.Check(R, From, EventsSince(Fw, From), Found);
  S.Cleanup(R);
  StopLibc(Fw);
  CheckNothingLeft(Fw, WhatFired(Fw, From), Found);
  size_t ZoneRecords = 0;
  for (const sim::PoolBlock& Block : Fw.Blocks()) ZoneRecords += Block.Type == EfiLoaderData;
  Found.Expect(ZoneRecords <= 1, "more than one zone record");
  return Found;
}

void SweepScenarios(const std::string& Name, bool Calls) {
  Tally Count(Name);
  for (const Scenario* S : Scenarios) {
    for (bool Legacy : {false, true}) {
      const std::string Label = std::string(S->Name) + (Legacy ? ", legacy shell" : ", current shell");
      std::vector<Fault> Faults;
      {
        ResetProductState();
        sim::Firmware Fw;
        Run R(Fw);
        Start(R, Legacy);
        S->Setup(R);
        Marks From = Marks::Now(Fw);
        S->Act(R);
        Faults = Calls ? CallFaults(Fw, From.Log, [](const sim::Call&) { return true; })
                       : AllocationFaults(Fw.AllocationCount() - From.Requests);
        S->Cleanup(R);
      }
      Count.Add(Label + ", no fault", RunIsolated([&] { return RunScenario(*S, Legacy, std::nullopt); }));
      for (const Fault& One : Faults) {
        Count.Add(Label + ", " + One.Label(),
                  RunIsolated([&] { return RunScenario(*S, Legacy, One); }));
      }
    }
  }
  Count.Finish();
}

TEST(LibcSweep, EveryAllocationFailingOnceAndFromThenOn) {
  SweepScenarios("allocation failures, C library, " + Width, false);
}

TEST(LibcSweep, EveryCallFailingWithEachStatus) {
  SweepScenarios("call failures, C library, " + Width, true);
}

}  // namespace
}  // namespace rt::libc_sweep

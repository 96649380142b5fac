// Whole starts of the application in this process, with every allocation and
// every firmware and shell call of the start failing in turn.
#include <gtest/gtest.h>

#include <string>

#include "sweep/fault_sweep.h"
#include "sweep/start_sweep.h"

namespace sweep {
namespace {

const std::string Width = std::to_string(8 * sizeof(void*)) + "-bit";

bool InProcess(sim::Firmware& Fw, EFI_STATUS& Status) {
  ResetProductState();
  Status = sim::RunImageEntry(Fw);
  return true;
}

TEST(StartSweep, EveryAllocationFailingOnceAndFromThenOn) {
  SweepStartAllocations("allocation failures, whole start, in-process " + Width, InProcess);
}

TEST(StartSweep, EveryCallFailingWithEachStatus) {
  SweepStartCalls("call failures, whole start, in-process " + Width, InProcess);
}

}  // namespace
}  // namespace sweep

// The built IA32 image, started with every allocation and every firmware and
// shell call of its start failing in turn: the artifact itself, from its
// load-time state in each run.
#include <gtest/gtest.h>

#include "sweep/fault_sweep.h"
#include "sweep/start_sweep.h"
#include "tests/image/built_image.h"

namespace sweep {
namespace {

bool BuiltImage(sim::Firmware& Fw, EFI_STATUS& Status) {
  return static_cast<bool>(pe::RunBuiltIa32Image(Fw, Status));
}

TEST(BuiltImageSweep, EveryAllocationFailingOnceAndFromThenOn) {
  SweepStartAllocations("allocation failures, whole start, built IA32 image", BuiltImage);
}

TEST(BuiltImageSweep, EveryCallFailingWithEachStatus) {
  SweepStartCalls("call failures, whole start, built IA32 image", BuiltImage);
}

}  // namespace
}  // namespace sweep

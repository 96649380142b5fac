// A fixture for tests that run the system's code against the simulated
// firmware: a fresh firmware and cleared process-wide values for each case,
// and the checks that every case ends with: no pool leaked, no FreePool of a
// foreign pointer, no file handle left open, no misuse seen by the firmware.
#pragma once

#include <gtest/gtest.h>

#include "base/firmware.h"
#include "shell/file_ops.h"
#include "shell/shell_context.h"
#include "simfw/simfw.h"

namespace rt::testing {

inline void ClearProductState() {
  FirmwareContext = {};
  ShellContext = {};
  FileOpTable = {};
}

class ProductTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearProductState();
    Fw.Attach();
  }
  void TearDown() override {
    EXPECT_EQ(Fw.Problems(), "") << Fw.DumpCallLog();
    ClearProductState();
  }

  sim::Firmware Fw;
};

}  // namespace rt::testing

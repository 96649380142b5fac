// The built IA32 image, run in this 32-bit process against the simulated
// firmware: each run maps a fresh copy, so every run starts from the image's
// load-time state, as a start by the firmware would.
#pragma once

#include <gtest/gtest.h>

#include "tests/simfw/simfw.h"

namespace pe {

// Loads ${RT_IMAGE_DIR}/<ImageName>, the product unless named otherwise, calls
// its entry point with Fw's image handle and system table, and unloads it;
// Status receives what it returned.
testing::AssertionResult RunBuiltIa32Image(sim::Firmware& Fw, rt::EFI_STATUS& Status,
                                           const char* ImageName = "pwd-ia32.efi");

}  // namespace pe

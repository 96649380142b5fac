// The built IA32 image started by the simulated firmware, with no usable shell:
// the real artifact's entry point, library lists and every argument it passes
// across the firmware's calling convention.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/image/built_image.h"
#include "tests/simfw/simfw.h"

namespace pe {
namespace {

using namespace rt;

struct ExpectedCall {
  const char* Name;
  const EFI_GUID* Guid;
};

// Checks the calls' names and protocols in order, and that every OpenProtocol
// and CloseProtocol names the image handle as its agent, with no controller.
void ExpectCalls(const sim::Firmware& Fw, const std::vector<ExpectedCall>& Expected) {
  const std::vector<sim::Call>& Log = Fw.CallLog();
  ASSERT_EQ(Log.size(), Expected.size()) << Fw.DumpCallLog();
  for (size_t Index = 0; Index < Log.size(); ++Index) {
    SCOPED_TRACE("call " + std::to_string(Index) + ": " + sim::Describe(Log[Index]));
    EXPECT_EQ(Log[Index].Name, Expected[Index].Name);
    ASSERT_TRUE(Log[Index].HasGuid);
    EXPECT_EQ(sim::GuidName(Log[Index].Guid), sim::GuidName(*Expected[Index].Guid));
    if (Log[Index].Name == "OpenProtocol" || Log[Index].Name == "CloseProtocol") {
      EXPECT_EQ(Log[Index].Agent, Fw.ImageHandle());
      EXPECT_EQ(Log[Index].Controller, nullptr);
    }
    if (Log[Index].Name == "OpenProtocol") {
      EXPECT_EQ(Log[Index].Attributes, EFI_OPEN_PROTOCOL_GET_PROTOCOL);
    }
    if (Log[Index].Name == "LocateHandle") {
      EXPECT_EQ(Log[Index].Arg, UINT64(ByProtocol));
    }
  }
}

// Discovery finds nothing and says so only to the constructor list, which goes
// on; the module entry finds no argument source and ends the image with
// EFI_UNSUPPORTED; the destructor list has nothing to close.
TEST(BuiltIa32Image, WithNoShellAtAllEndsWithUnsupportedAndLeavesNothingBehind) {
  sim::Firmware Fw;
  EFI_STATUS Status = EFI_SUCCESS;
  ASSERT_TRUE(RunBuiltIa32Image(Fw, Status));
  EXPECT_EQ(Status, EFI_UNSUPPORTED) << sim::StatusName(Status);
  ExpectCalls(Fw, {
                      // the constructor list: discovery of both shell generations
                      {"OpenProtocol", &EFI_SHELL_PROTOCOL_GUID},
                      {"LocateProtocol", &EFI_SHELL_PROTOCOL_GUID},
                      {"OpenProtocol", &EFI_SHELL_PARAMETERS_PROTOCOL_GUID},
                      {"OpenProtocol", &EFI_SHELL_ENVIRONMENT2_GUID},
                      {"LocateHandle", &EFI_SHELL_ENVIRONMENT2_GUID},
                      {"OpenProtocol", &EFI_SHELL_INTERFACE_GUID},
                      // the module entry: the two argument sources
                      {"OpenProtocol", &EFI_SHELL_PARAMETERS_PROTOCOL_GUID},
                      {"OpenProtocol", &EFI_SHELL_INTERFACE_GUID},
                  });
  for (const sim::Call& Entry : Fw.Calls("OpenProtocol")) {
    EXPECT_EQ(Entry.Target, Fw.ImageHandle()) << sim::Describe(Entry);
  }
  EXPECT_EQ(Fw.Outstanding().Blocks, 0u);
  EXPECT_EQ(Fw.Problems(), "");
  EXPECT_TRUE(Fw.ConOut().Text.empty());
}

// A lone legacy environment is no usable shell either, but discovery opened it:
// the destructor list, which runs after the module entry has failed, closes it.
TEST(BuiltIa32Image, ClosesWhatDiscoveryOpenedAfterTheModuleEntryFailed) {
  sim::Firmware Fw;
  Fw.InstallLegacyEnvironment(Fw.ImageHandle());
  EFI_STATUS Status = EFI_SUCCESS;
  ASSERT_TRUE(RunBuiltIa32Image(Fw, Status));
  EXPECT_EQ(Status, EFI_UNSUPPORTED) << sim::StatusName(Status);
  ExpectCalls(Fw, {
                      {"OpenProtocol", &EFI_SHELL_PROTOCOL_GUID},
                      {"LocateProtocol", &EFI_SHELL_PROTOCOL_GUID},
                      {"OpenProtocol", &EFI_SHELL_PARAMETERS_PROTOCOL_GUID},
                      {"OpenProtocol", &EFI_SHELL_ENVIRONMENT2_GUID},
                      {"OpenProtocol", &EFI_SHELL_INTERFACE_GUID},
                      {"OpenProtocol", &EFI_SHELL_PARAMETERS_PROTOCOL_GUID},
                      {"OpenProtocol", &EFI_SHELL_INTERFACE_GUID},
                      // the destructor list
                      {"CloseProtocol", &EFI_SHELL_ENVIRONMENT2_GUID},
                  });
  const sim::Call& Close = Fw.CallLog().back();
  EXPECT_EQ(Close.Target, Fw.ImageHandle());
  EXPECT_EQ(Close.Status, EFI_SUCCESS) << sim::Describe(Close);
  EXPECT_EQ(Fw.OpenCount(Fw.ImageHandle(), EFI_SHELL_ENVIRONMENT2_GUID), 0u);
  EXPECT_EQ(Fw.Outstanding().Blocks, 0u);
  EXPECT_EQ(Fw.Problems(), "");
}

}  // namespace
}  // namespace pe

// A simulated firmware with one volume and a shell of either generation, the
// shell discovered as the image's constructor would, and a fresh runtime block
// with the stream records as they are at load. Every case ends with no file
// handle left open and no pool block leaked.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "simfw/simfw.h"

#include "host_compat.h"

#include "libc/descriptors.h"
#include "libc/errno.h"
#include "libc/runtime_block.h"
#include "libc/streams.h"
#include "shell/file_ops.h"
#include "shell/shell_context.h"
#include "time/local_zone.h"

namespace rt {
namespace testing_support {

enum class ShellKind { Current, Legacy };

inline std::string ShellKindName(const ::testing::TestParamInfo<ShellKind>& Info) {
  return Info.param == ShellKind::Current ? "CurrentShell" : "LegacyShell";
}

// errno before a call that must leave it alone on success.
inline constexpr int UntouchedErrno = -12345;

class LibcFixture {
 protected:
  void StartFirmware(ShellKind Kind) {
    Kind_ = Kind;
    Fw.Attach();
    Vol = &Fw.AddVolume();
    Fw.SetCurrentDirectory("FS0:\\");
    if (Kind == ShellKind::Current) {
      Fw.StartCurrentShell();
    } else {
      Fw.StartLegacyShell();
    }
    ShellConstructor(Fw.ImageHandle(), Fw.SystemTable());
    ASSERT_TRUE(CreateRuntimeBlock());
    reset_streams_for_testing();
    // The zone record of an earlier case lived in that case's firmware.
    reset_time_state_for_tests();
    // The time-zone record is allocated once and never freed.
    Fw.AllowLeaksOfType(EfiLoaderData);
  }

  // The case must have closed what it opened.
  void StopFirmware() {
    EXPECT_EQ(Fw.OpenFileHandles(), 0u) << Fw.DumpCallLog();
    ReleaseRuntimeBlock();
    ReleaseShell(Fw.ImageHandle());
    EXPECT_EQ(Fw.Problems(), "");
  }

  bool Legacy() const { return Kind_ == ShellKind::Legacy; }

  // The file-handle call that the descriptor layer's close reaches.
  std::string CloseCallName() const { return Legacy() ? "File.Close" : "Shell.CloseFile"; }
  // The call that receives the name of a file opened by name.
  std::string NameCallName() const {
    return Legacy() ? "ShellEnv.NameToPath" : "Shell.OpenFileByName";
  }
  size_t ShellNameCalls() const {
    return Fw.CallCount("Shell.OpenFileByName") + Fw.CallCount("Shell.CreateFile") +
           Fw.CallCount("ShellEnv.NameToPath");
  }

  size_t SlotsInUse() const {
    size_t Count = 0;
    for (const DescriptorSlot& Slot : runtime_block->descriptors) {
      if (Slot.type_and_mode != 0) ++Count;
    }
    return Count;
  }

  sim::Firmware Fw;
  sim::Volume* Vol = nullptr;

 private:
  ShellKind Kind_ = ShellKind::Current;
};

// Cases that run under both shell generations.
class LibcTest : public LibcFixture, public ::testing::TestWithParam<ShellKind> {
 protected:
  void SetUp() override { StartFirmware(GetParam()); }
  void TearDown() override { StopFirmware(); }
};

// Cases under both shell generations on both FAT drivers, which commit data
// differently (OVMF's at a flush or close, U-Boot's at every write).
using ShellAndDriver = std::tuple<ShellKind, sim::FatDriver>;

inline std::string ShellAndDriverName(const ::testing::TestParamInfo<ShellAndDriver>& Info) {
  return std::string(std::get<0>(Info.param) == ShellKind::Current ? "CurrentShell"
                                                                   : "LegacyShell") +
         (std::get<1>(Info.param) == sim::FatDriver::UBoot ? "UBootFat" : "OvmfFat");
}

class ShellAndDriverTest : public LibcFixture, public ::testing::TestWithParam<ShellAndDriver> {
 protected:
  void SetUp() override {
    StartFirmware(std::get<0>(GetParam()));
    Vol->Options().Driver = std::get<1>(GetParam());
  }
  void TearDown() override { StopFirmware(); }

  bool UBoot() const { return std::get<1>(GetParam()) == sim::FatDriver::UBoot; }
};

// Cases about what only the current shell does.
class CurrentShellLibcTest : public LibcFixture, public ::testing::Test {
 protected:
  void SetUp() override { StartFirmware(ShellKind::Current); }
  void TearDown() override { StopFirmware(); }
};

// Both shells on both FAT drivers again, for the unistd.h calls: a suite of
// their own.
class ShellAndDriverLibcTest : public ShellAndDriverTest {};

inline auto AllShellsAndDrivers() {
  return ::testing::Combine(::testing::Values(ShellKind::Current, ShellKind::Legacy),
                            ::testing::Values(sim::FatDriver::Ovmf, sim::FatDriver::UBoot));
}

}  // namespace testing_support
}  // namespace rt

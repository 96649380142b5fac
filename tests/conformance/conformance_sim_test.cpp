// The built IA32 conformance application under the simulated current shell and
// the simulated legacy shell, on a volume laid out as the emulator tests lay
// out theirs and answering as OVMF's FAT driver does, and under the legacy
// shell on one answering as U-Boot's does: each report must agree with the
// reference for that firmware, as the reports of the real firmware must
// (run-conformance, compare-reports).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/image/built_image.h"
#include "tests/simfw/simfw.h"

namespace {

using namespace rt;

// UCS-2 as UTF-8, carriage returns dropped, as run-conformance reads the
// captures of the real firmware.
std::string Utf8(const std::u16string& Text) {
  std::string Out;
  for (char16_t Unit : Text) {
    if (Unit == u'\r') continue;
    if (Unit < 0x80) {
      Out += char(Unit);
    } else if (Unit < 0x800) {
      Out += char(0xC0 | (Unit >> 6));
      Out += char(0x80 | (Unit & 0x3F));
    } else {
      Out += char(0xE0 | (Unit >> 12));
      Out += char(0x80 | ((Unit >> 6) & 0x3F));
      Out += char(0x80 | (Unit & 0x3F));
    }
  }
  return Out;
}

// One run's part of the report: ConOut, then StdErr's lines marked.
std::string RunReport(sim::Firmware& Fw) {
  std::string Report = Utf8(Fw.ConOut().Text);
  if (!Report.empty() && Report.back() != '\n') Report += '\n';
  std::istringstream Errors(Utf8(Fw.StdErr().Text));
  for (std::string Line; std::getline(Errors, Line);) Report += "stderr| " + Line + "\n";
  return Report;
}

// The machine's clock in UTC, as QEMU gives it to the firmware.
EFI_TIME Now() {
  std::time_t Seconds = std::time(nullptr);
  std::tm Broken = {};
  gmtime_r(&Seconds, &Broken);
  EFI_TIME Time = {};
  Time.Year = UINT16(Broken.tm_year + 1900);
  Time.Month = UINT8(Broken.tm_mon + 1);
  Time.Day = UINT8(Broken.tm_mday);
  Time.Hour = UINT8(Broken.tm_hour);
  Time.Minute = UINT8(Broken.tm_min);
  Time.Second = UINT8(Broken.tm_sec);
  Time.TimeZone = EFI_UNSPECIFIED_TIMEZONE;
  return Time;
}

enum class Generation { Current, Legacy };

// The file data that the small disk holds before it is full.
constexpr size_t SmallDiskBytes = 200 * 1024;

struct ShellRun {
  const char* Name;
  Generation Shell;
  sim::FatDriver Driver;
  const char* Firmware;  // the family whose lines of the reference hold
};

class ConformanceUnderSimulatedShell : public ::testing::TestWithParam<ShellRun> {};

TEST_P(ConformanceUnderSimulatedShell, AgreesWithTheReference) {
  const ShellRun& Param = GetParam();
  sim::Firmware Fw;
  // The emulator's disk: FAT with 2 KiB clusters, names of at most 255 units.
  sim::VolumeOptions Options;
  Options.ClusterSize = 2048;
  Options.NameLimit = 255;
  Options.Driver = Param.Driver;
  Options.NameLimitStatus =
      Param.Driver == sim::FatDriver::UBoot ? EFI_NOT_FOUND : EFI_INVALID_PARAMETER;
  // Files put on the disk just before the run carry the time of the run.
  Fw.SetClock(Now());
  sim::Volume& Disk = Fw.AddVolume(Options);
  // mtools makes the directory with the archive bit.
  Disk.AddDirectory("conform", EFI_FILE_ARCHIVE);
  Disk.AddFile("conform\\conformance.efi", "the image");
  // Names made before the run by another system (run-conformance).
  for (const char* Name : {"Donn\xE9" "es utiles.txt", ".dotfile", "Donn\xE9" "es utiles\\in.txt",
                           ".hidden\\in.txt", "plain\\in.txt"}) {
    Disk.AddFile(std::string("host\\") + Name, "host");
  }
  // run-conformance's further disks: a small one that fills (fs1:) and
  // write-protected media (fs2:) holding ro.txt.
  sim::VolumeOptions Small = Options;
  Small.Capacity = SmallDiskBytes;
  sim::Volume& FillDisk = Fw.AddVolume(Small);
  sim::VolumeOptions Protected = Options;
  sim::Volume& ReadOnlyDisk = Fw.AddVolume(Protected);
  ReadOnlyDisk.AddFile("ro.txt", "read-only");
  ReadOnlyDisk.Options().ReadOnly = true;
  if (Param.Driver == sim::FatDriver::UBoot) {
    // U-Boot's consoles too: TestString accepts every character there.
    Fw.ConOut().TestAcceptsEverything = Fw.StdErr().TestAcceptsEverything = true;
  }
  Fw.SetCurrentDirectory("FS0:\\conform");
  if (Param.Shell == Generation::Current) {
    Fw.StartCurrentShell();
  } else {
    Fw.StartLegacyShell();
  }
  // The time-zone record is never freed, by design.
  Fw.AllowLeaksOfType(EfiLoaderData);

  std::string Report;
  // The runs of run-conformance: every check; the checks that depend on "TZ";
  // the console's answers, reported on StdErr while ConOut is what is measured.
  for (const char* Part : {"all", "tz", "glyphs"}) {
    const std::string Which = Part;
    if (Which == "all") {
      Fw.SetArguments({u"conformance.efi"});
    } else {
      if (Which == "tz") Fw.SetEnv(u"TZ", u"" RT_CONFORMANCE_TZ);
      Fw.SetArguments({u"conformance.efi", sim::Widen(Which)});
    }
    Fw.ConOut().Clear();
    Fw.StdErr().Clear();
    EFI_STATUS Status = EFI_DEVICE_ERROR;
    ASSERT_TRUE(pe::RunBuiltIa32Image(Fw, Status, "conformance-ia32.efi"));
    EXPECT_EQ(Status, EFI_SUCCESS) << sim::StatusName(Status);
    if (Which == "glyphs") Fw.ConOut().Clear();
    Report += RunReport(Fw);
    EXPECT_EQ(Fw.Problems(), "") << "after the " << Part << " run";
  }
  EXPECT_EQ(Disk.List("conform"), std::vector<std::u16string>{u"conformance.efi"})
      << "the application leaves its directory as it found it";
  // What run-conformance reads back off the real disks with mtools.
  EXPECT_EQ(Disk.ContentsOnDisk("kept-stream.txt"), std::optional<std::string>("seventeen bytes!\n"));
  EXPECT_EQ(Disk.ContentsOnDisk("kept-fd.txt"), std::optional<std::string>("twenty-three bytes kept"));
  EXPECT_EQ(Disk.ContentsOnDisk("kept-printf.txt"), std::optional<std::string>("printf bytes 42"));
  const std::string Count = Disk.ContentsOnDisk("fill-count.txt").value_or("0");
  std::string Fill;
  for (size_t Index = 0; Index < std::stoul(Count); ++Index) Fill += char(Index % 251);
  EXPECT_GT(Fill.size(), SmallDiskBytes - 4096);
  EXPECT_EQ(FillDisk.ContentsOnDisk("fill.bin"), std::optional<std::string>(Fill));
  EXPECT_EQ(ReadOnlyDisk.ContentsOnDisk("ro.txt"), std::optional<std::string>("read-only"));

  const std::string Path = std::string(RT_CONFORMANCE_REPORTS) + "/" + Param.Name + ".txt";
  std::ofstream(Path) << Report;
  const std::string Command = std::string("python3 ") + RT_CONFORMANCE_COMPARE + " --reference " +
                              RT_CONFORMANCE_REFERENCE + " --firmware " + Param.Firmware + " " +
                              Path;
  EXPECT_EQ(std::system(Command.c_str()), 0) << Command << "\n" << Report;
}

INSTANTIATE_TEST_SUITE_P(
    Shells, ConformanceUnderSimulatedShell,
    ::testing::Values(ShellRun{"sim-current", Generation::Current, sim::FatDriver::Ovmf, "ovmf"},
                      ShellRun{"sim-legacy", Generation::Legacy, sim::FatDriver::Ovmf, "ovmf"},
                      ShellRun{"sim-legacy-u-boot", Generation::Legacy, sim::FatDriver::UBoot,
                               "u-boot"}),
    [](const auto& Info) {
      std::string Name = Info.param.Shell == Generation::Current ? "Current" : "Legacy";
      return Info.param.Driver == sim::FatDriver::UBoot ? Name + "OnUBootFat" : Name;
    });

}  // namespace
